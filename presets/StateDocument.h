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

    /** Whether a text holds UTF-8 that JUCE decodes but would write back differently (an
        over-long sequence): a document holding one would save a state that no longer reads. */
    bool hasNonCanonicalUtf8 (const juce::String& text);

    /** Whether an XML text holds a processing instruction after its root element has begun.
        JUCE's parser loops forever on one that is followed by text inside an element, and our
        documents never hold one. */
    bool hasInnerProcessingInstruction (const juce::String& xmlText);

    /** Whether an XML text breaks any of the three rules above; such a text is never parsed. */
    bool hasRefusedText (const juce::String& xmlText);

    /** Whether an element, or one inside it, has two attributes of the same name, which
        well-formed XML forbids: a tree built from it keeps both, restores the first and saves
        the last. */
    bool hasDuplicateAttributes (const juce::XmlElement& element);

    /** Gives every parameter exactly one "PARAM" child whose "value" is finite, inside its range
        and on its step grid (the default when it was missing or not finite), so that a restored
        state never leaves a parameter at whatever value it had before, never hands the audio a
        NaN, and saves what the parameters hold. */
    void sanitiseParameters (juce::ValueTree& state);

    /** The tree of an XML element, leaving out the text elements that a tree cannot hold. */
    juce::ValueTree treeFromXml (juce::XmlElement& xml);
} // namespace StateDocument
