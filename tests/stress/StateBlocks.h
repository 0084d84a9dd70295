#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** A state block handed to the plug-in, with what the plug-in must do with it. */
struct StateBlockCase
{
    juce::String label;
    juce::MemoryBlock block;
    bool mustBeIgnored;
};

/** The plug-in's own block inside the state that JUCE's VST3 hosting returns (the "IComponent" part,
    without what JUCE's VST3 client appends to it). */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState);

/** hostState with the plug-in's own block replaced by componentState, as a host hands back a stored
    project; JUCE's own data behind the block stays as it was. */
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState);

/** Broken and unusual variants of a good block: truncations, bad headers, foreign roots, odd values. */
std::vector<StateBlockCase> makeStateBlockCases (const juce::MemoryBlock& good, juce::Random& random);

/** good with a few random bytes overwritten: the plug-in may take or ignore it, but must survive it. */
juce::MemoryBlock corruptBlock (const juce::MemoryBlock& good, juce::Random& random);

/** Describes the first of the 18 parameters whose value a saved block lacks or holds as a number that
    is not finite; empty when there is none. */
juce::String findMissingOrNonFiniteValue (const juce::MemoryBlock& componentState);
