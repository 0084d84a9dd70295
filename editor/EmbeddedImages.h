#pragma once

#include <juce_graphics/juce_graphics.h>

/** The images compiled into the module. The three large ones are decoded anew on every call; the
    two logos come through JUCE's image cache. A missing or broken image is an empty juce::Image. */
namespace EmbeddedImages
{
    juce::Image decodeBackground();
    juce::Image decodeKnobStrip();
    juce::Image decodeVuStrip();
    juce::Image cachedHeaderLogo();
    juce::Image cachedBypassLogo();
} // namespace EmbeddedImages
