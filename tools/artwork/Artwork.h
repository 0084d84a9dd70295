#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's five pictures, each drawn from scratch and deterministically. */
namespace Artwork
{
    /** 1344 x 768, opaque: dark brushed metal with a soft sheen at the top centre. */
    juce::Image drawBackground();

    /** 150 x 19200: 128 frames of the knob turning clockwise from 7 to 5 o'clock. */
    juce::Image drawKnobStrip();

    /** 220 x 28160: 128 frames of the VU meter, needle from far left to far right. */
    juce::Image drawVuStrip();

    /** 700 x 108: the maker's metallic wordmark. */
    juce::Image drawHeaderLogo();

    /** 320 x 251: the maker's emblem, gold letter forms through a silver ring. */
    juce::Image drawBypassLogo();

    /** The one typeface of the artwork's lettering. */
    static constexpr const char* typefaceName = "DejaVu Sans";

    static constexpr int knobFrameSize = 150;
    static constexpr int vuFrameSize = 220;
    static constexpr int stripFrames = 128;
} // namespace Artwork
