#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One of the editor's rotary controls: the slider, its caption and the attachment that binds it
    to a parameter. The attachment is declared last so that it is destroyed first. */
struct Knob
{
    juce::Slider slider;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** The texts of the knobs' value boxes. */
namespace ValueText
{
    /** "+" above 0.05, one decimal, " dB". */
    juce::String signedDecibels (double value);

    /** One decimal, " %". */
    juce::String percent (double value);

    /** A 0..1 value as a percentage in default notation. */
    juce::String unitPercent (double value);

    /** The note division name of a choice index, clamped to the list. */
    juce::String division (double value);

    /** Hz with one decimal, kHz with one decimal from 1000 up. */
    juce::String tone (double value);

    juce::String lowCut (double value);
    juce::String modDepth (double value);
    juce::String modRate (double value);

    /** One decimal below 10 ms, default notation from there up. */
    juce::String attack (double value);

    juce::String release (double value);

    /** With sync on, the tempo-derived time in default notation; otherwise the knob's own value. */
    juce::String time (double value, bool syncOn, float displayedDelayMs);
} // namespace ValueText
