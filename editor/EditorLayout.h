#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where one knob's caption and slider stand. */
struct KnobBounds
{
    juce::Rectangle<int> caption;
    juce::Rectangle<int> slider;
};

/** Every bound of the editor for one size; the editor's resized applies it and paint reads the
    header, footer and panel rectangles from it. */
struct EditorLayout
{
    juce::Rectangle<int> header, footer;
    std::array<juce::Rectangle<int>, 3> panels;

    juce::Rectangle<int> prevButton, presetBox, nextButton, saveButton, deleteButton, resetButton;

    juce::Rectangle<int> syncButton, modeBox;
    KnobBounds timeKnob, divisionKnob, feedbackKnob, mixKnob;
    KnobBounds toneKnob, lowCutKnob, saturationKnob, modDepthKnob, modRateKnob;
    juce::Rectangle<int> duckSourceLabel, duckSourceBox, sidechainLabel;
    KnobBounds duckAmountKnob, duckAttackKnob, duckReleaseKnob, duckSensKnob;

    juce::Rectangle<int> inputMeter, outputMeter;
    KnobBounds outputKnob;
    juce::Rectangle<int> duckMeter;
    juce::Rectangle<int> logoButton;
};

/** Lays the editor out for width x height; the logo button's width follows the logo's aspect ratio
    (a fixed width when the logo is missing). */
EditorLayout computeEditorLayout (int width, int height, const juce::Image& bypassLogo);
