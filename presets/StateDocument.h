#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Rules every state document passes before it replaces the live state, whether it comes from
    the host or from a preset file. */
namespace StateDocument
{
    /** The deepest element nesting accepted; the state itself is two levels deep. */
    inline constexpr int maxNesting = 64;

    /** Whether the elements in an XML text nest deeper than maxNesting. The parser recurses once
        per level, so a small document of nested tags could otherwise exhaust the stack. */
    bool nestsTooDeeply (const juce::String& xmlText);

    /** Gives every parameter whose "PARAM" child is missing, or holds no finite "value", its
        default, so that a restored state never leaves a parameter at whatever value it had
        before nor hands the audio a NaN. */
    void sanitiseParameters (juce::ValueTree& state);

    /** The tree of an XML element, leaving out the text elements that a tree cannot hold. */
    juce::ValueTree treeFromXml (juce::XmlElement& xml);
} // namespace StateDocument
