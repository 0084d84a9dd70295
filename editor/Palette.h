#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours: every drawing colour is one of these (or black / transparent black),
    possibly with another alpha byte. */
// clang-format off
inline const juce::Colour kAccent     { 0xfff2b705 };
inline const juce::Colour kBackground { 0xff0b0b0f };
inline const juce::Colour kLightGrey  { 0xffd9d9d9 };
inline const juce::Colour kText       { 0xffeaeaea };
inline const juce::Colour kDimText    { 0xffb8b8b8 };
inline const juce::Colour kPanel      { 0xff111111 };
inline const juce::Colour kHighlight  { 0xffffe600 };
inline const juce::Colour kWarningRed { 0xffcc2222 };
// clang-format on

/** A palette colour with its alpha byte replaced, red, green and blue kept. */
inline juce::Colour atAlpha (juce::Colour colour, juce::uint8 alpha)
{
    return colour.withAlpha (alpha);
}

/** Every editor font comes from here: the default typeface at the given height, bold or plain,
    with extra spacing between characters in proportion to the height. */
juce::Font makeFont (float height, bool bold, float extraKerning);
