/*
 * Screens preset text and repairs the parameter values of a state tree. PresetManager::parsePreset
 * calls hasRefusedText on the raw text before the XML parser sees it, then hasDuplicateAttributes
 * on the parsed elements, and last treeFromXml. sanitiseParameters comes later, on the tree that
 * loadUserPreset is about to hand to replaceState. The functions keep no state between calls.
 */
#include "presets/StateDocument.h"

#include "processor/Parameters.h"

#include <cmath>

namespace
{
    const juce::Identifier parameterType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    using Reader = juce::String::CharPointerType;

    void skipPast (Reader& p, const char* terminator)
    {
        // With no terminator the reader goes to the end of the text, which also ends the caller's
        // scan.
        const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));
        p += found < 0 ? (int) p.length() : found + (int) std::strlen (terminator);
    }

    // Reads a start tag up to its closing '>', minding quoted attribute values; tells whether
    // the tag closes itself.
    bool readStartTag (Reader& p)
    {
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                // Only the quote character that opened the value closes it, so in <a b="x>'y"/>
                // the inner '>' and the apostrophe are both passed over.
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                return previous == '/';
            }

            previous = c;
        }

        return false;
    }

    void removeTextElements (juce::XmlElement& xml)
    {
        xml.deleteAllTextElements();

        for (auto* child : xml.getChildIterator())
            removeTextElements (*child);
    }

    // The value-tree state binds a parameter to the last child with its ID, so only the one that
    // is checked may stay.
    void removeOtherChildrenWithId (juce::ValueTree& state, const juce::ValueTree& kept, const char* id)
    {
        // Runs backwards so that a removal does not shift the indices still to be visited. Trees
        // compare by identity, so even a child with the same content as kept goes.
        for (auto i = state.getNumChildren(); --i >= 0;)
        {
            const auto child = state.getChild (i);

            if (child != kept && child.getProperty (idProperty).toString() == id)
                state.removeChild (i, nullptr);
        }
    }
} // namespace

namespace StateDocument
{
    bool nestsTooDeeply (const juce::String& xmlText)
    {
        // Counts elements open at once: <a><b/></a> goes to 1 at a, stays there for the
        // self-closing b and returns to 0. The order of the tests below matters, because
        // readStartTag moves the reader and must run only on a real start tag.
        int depth = 0;

        for (auto p = xmlText.getCharPointer(); ! p.isEmpty();)
        {
            if (p.getAndAdvance() != '<')
                continue;

            if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
                skipPast (p, "-->");
            else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
                skipPast (p, "]]>");
            else if (*p == '/')
                --depth;
            else if (*p != '?' && *p != '!' && ! readStartTag (p) && ++depth > maxNesting)
                return true;
        }

        return false;
    }

    bool hasNonCanonicalUtf8 (const juce::String& text)
    {
        // Decoding and encoding again yields the shortest form of each character, so a '<' spelled
        // in two bytes comes back as one and the bytes differ.
        return juce::String (text.toUTF32()).toStdString() != text.toStdString();
    }

    bool hasInnerProcessingInstruction (const juce::String& xmlText)
    {
        // The first '<' not followed by '?' or '!' is taken as the root's start. An <?xml ...?>
        // line before it passes, while "<?" anywhere after it is refused, even inside a comment or
        // a quoted value.
        for (auto start = xmlText.indexOfChar ('<'); start >= 0; start = xmlText.indexOfChar (start + 1, '<'))
        {
            const auto next = xmlText[start + 1];

            if (next != '?' && next != '!')
                return xmlText.indexOf (start, "<?") >= 0;
        }

        return false;
    }

    bool hasRefusedText (const juce::String& xmlText)
    {
        return hasNonCanonicalUtf8 (xmlText) || nestsTooDeeply (xmlText) || hasInnerProcessingInstruction (xmlText);
    }

    bool hasDuplicateAttributes (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            // The comparison is case-sensitive, so "id" and "ID" may stand together.
            if (names.contains (element.getAttributeName (i)))
                return true;

            names.add (element.getAttributeName (i));
        }

        for (const auto* child : element.getChildIterator())
            if (hasDuplicateAttributes (*child))
                return true;

        return false;
    }

    // Children whose ID is not in the parameter table are left as they are.
    void sanitiseParameters (juce::ValueTree& state)
    {
        for (const auto& definition : parameterTable)
        {
            auto child = state.getChildWithProperty (idProperty, definition.id);

            if (! child.isValid())
            {
                // Gets no value here; the check below sees that it is missing and fills in the
                // default.
                child = juce::ValueTree (parameterType);
                child.setProperty (idProperty, definition.id, nullptr);
                state.appendChild (child, nullptr);
            }

            removeOtherChildrenWithId (state, child, definition.id);

            // A "nan" would pass the range limits untouched and reach the audio as NaN.
            if (! child.hasProperty (valueProperty) || ! std::isfinite ((double) child.getProperty (valueProperty)))
                child.setProperty (valueProperty, definition.defaultValue, nullptr);

            // The parameter holds the value limited to its range and on its step grid; the tree
            // must hold the same, or the next save and restore would give another value.
            const juce::NormalisableRange<float> range (definition.start, definition.end, definition.interval, definition.skew);
            // With a range of 0 to 1 in steps of 0.1, 0.26 would become 0.3 and 1.7 would become
            // 1.
            child.setProperty (valueProperty, range.snapToLegalValue ((float) (double) child.getProperty (valueProperty)), nullptr);
        }
    }

    juce::ValueTree treeFromXml (juce::XmlElement& xml)
    {
        // Value trees have no counterpart to XML text, so it is stripped first, from the caller's
        // own document.
        removeTextElements (xml);
        return juce::ValueTree::fromXml (xml);
    }
} // namespace StateDocument
