#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One factory preset: a value for each parameter but "bypass", in plain units. */
struct FactoryPreset
{
    const char* name;
    bool sync;
    int division;
    float timeMs;
    int mode;
    float feedback;
    float tone;
    float hpf;
    float modDepth;
    float modRate;
    float saturation;
    float ducking;
    float mix;
    float outputDb;
    int duckSource;
    float duckAttack;
    float duckRelease;
    float duckSens;
};

/** The 24 factory presets in program order; built once, on first use, from any thread. */
const std::vector<FactoryPreset>& getFactoryPresets();

/** Index of the first factory preset whose name equals name exactly, or -1. */
int findFactoryPreset (const juce::String& name);
