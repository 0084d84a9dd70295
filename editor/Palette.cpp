/*
 * Sets the weight at construction, then returns a copy carrying the kerning.
 */
#include "editor/Palette.h"

juce::Font makeFont (float height, bool bold, float extraKerning)
{
    const juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);
    return font.withExtraKerningFactor (extraKerning);
}
