#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Fills the whole clip region with the editor's base gradient, dark at the top. */
void drawBackgroundFallback (juce::Graphics& g, juce::Rectangle<int> bounds);

/** A horizontal rule from x1 to x2 at y, bright in the middle and fading to both ends. */
void drawHeaderGlow (juce::Graphics& g, float x1, float x2, float y);

/** One translucent rounded section panel with a light top-left edge. */
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** The editor's static background at twice its size: base gradient, stretched background image,
    vignette and frames (the gradient alone without a background image). Empty when the size is
    not positive or the image cannot be made. */
juce::Image renderBackgroundCache (int width, int height, const juce::Image& backgroundImage);

/** The header logo at the header's left, at most 150 wide. */
void drawHeaderLogo (juce::Graphics& g, const juce::Image& logo, juce::Rectangle<int> header);

/** Title and subtitle, right-aligned in the header. */
void drawHeaderTexts (juce::Graphics& g, juce::Rectangle<int> header);

/** The panel titles, top to bottom. */
void drawSectionTitles (juce::Graphics& g, const std::array<juce::Rectangle<int>, 3>& panels);

/** The product and maker credit at the footer's left. */
void drawFooterCredit (juce::Graphics& g, juce::Rectangle<int> footer);
