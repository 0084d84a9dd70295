/*
 * Checks what a host sees when it saves the processor's state and hands it back. The helpers turn
 * a saved block into its XML text and back, or wrap text that no parser would take, so that a test
 * can edit one detail, restore the result and compare. A refused block must leave the state
 * untouched; an accepted one is judged by parameter values, preset name, program index or the
 * bytes of the next save. Those byte comparisons rest on two saves of one state being identical,
 * which has a test of its own.
 */
#include "HostNotifications.h"
#include "SmallStack.h"
#include "TestParameters.h"
#include "processor/NimbrelProcessor.h"

#include <gtest/gtest.h>

using TestParameters::rawValue;

namespace
{
    using Values = std::array<float, parameterTable.size()>;

    // Plain values in the order of parameterTable, so two processors compare with a single ==.
    Values rawValues (NimbrelProcessor& processor)
    {
        Values values {};

        for (size_t i = 0; i < parameterTable.size(); ++i)
            values[i] = processor.valueTreeState.getRawParameterValue (parameterTable[i].id)->load();

        return values;
    }

    // Values on the host's scale from 0 to 1. They show a stepped parameter that rests between two
    // steps, which rawValues hides because the plain value is the same there.
    Values normalisedValues (NimbrelProcessor& processor)
    {
        Values values {};

        for (size_t i = 0; i < parameterTable.size(); ++i)
            values[i] = processor.valueTreeState.getParameter (parameterTable[i].id)->getValue();

        return values;
    }

    juce::MemoryBlock save (NimbrelProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (NimbrelProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Every parameter away from its default, bypass on, and a user preset current.
    void moveEverything (NimbrelProcessor& processor)
    {
        // Defaults below 0.5 go to 0.83 and the others to 0.17, so a parameter moves by at least
        // 0.33 whatever its default. A toggle that is off by default thus turns on.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.83f : 0.17f);

        // Quotes, angle brackets and the ampersand need escaping in XML, so the name tests that on
        // the way out and back.
        processor.presetManager.setCurrentPreset ("My \"Lead\" <&>", true);
    }

    // The text lies between an 8-byte header (4 of magic, 4 of length) and one closing byte, hence
    // the 9. A block of 109 bytes holds 100 bytes of text.
    juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    // Takes well-formed XML, as the parse result is dereferenced without a check. Use rawBlock for
    // broken text.
    juce::MemoryBlock blockOf (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        return block;
    }

    // A block as the host would hand it back, around any text, well-formed or not.
    juce::MemoryBlock rawBlock (const juce::String& text)
    {
        // The field counts UTF-8 bytes, not characters, and leaves out the closing byte appended
        // last.
        const auto n = (juce::uint32) text.getNumBytesAsUTF8();
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        block.append (&n, 4);
        block.append (text.toRawUTF8(), n);
        block.append ("", 1);
        return block;
    }

    // Overwrites bytes 4 to 7 and leaves the rest alone. The block comes by value, so the caller's
    // copy keeps its real length. It must have at least 8 bytes.
    juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 n)
    {
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        // Lowest byte first: 592 is 0x250 and is written as 0x50, 0x02, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (n >> (8 * i));

        return block;
    }

    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (const auto v : values)
        {
            const auto byte = (juce::uint8) v;
            block.append (&byte, 1);
        }

        return block;
    }

    // A saved state of a processor on program 7 ("Pluck Tight") with bypass on.
    struct Reference
    {
        Reference()
            : values (prepare (processor))
        {
        }

        static Values prepare (NimbrelProcessor& p)
        {
            p.setCurrentProgram (7);
            p.getParameters()[0]->setValueNotifyingHost (1.0f);
            return rawValues (p);
        }

        // The order of these members matters. The processor must exist before values runs prepare
        // on it, and block must be saved after that, or it would hold the initial state.
        NimbrelProcessor processor;
        Values values;
        juce::MemoryBlock block { save (processor) };
        juce::String text { textOf (block) };
    };
} // namespace

// The target is a new processor, so what it shows after the restore can have come from nowhere but
// the block.
TEST (State, RoundTripGivesBackEveryValueAndThePreset)
{
    NimbrelProcessor source;
    moveEverything (source);
    const auto block = save (source);

    NimbrelProcessor target;
    restore (target, block);

    EXPECT_EQ (rawValues (target), rawValues (source));
    NimbrelProcessor fresh;
    // Guards the comparison above: if moveEverything changed nothing, source and target would
    // match even without a restore.
    EXPECT_NE (rawValues (target), rawValues (fresh));
    EXPECT_EQ (target.presetManager.getCurrentPresetName(), "My \"Lead\" <&>");
    EXPECT_TRUE ((bool) target.valueTreeState.state.getProperty ("isUserPreset"));
    EXPECT_EQ (save (target), block);
}

TEST (State, TwoSavesGiveIdenticalBytes)
{
    NimbrelProcessor processor;
    moveEverything (processor);
    EXPECT_EQ (save (processor), save (processor));
}

TEST (State, ByteLayout)
{
    NimbrelProcessor processor;
    const auto block = save (processor);
    const auto* data = static_cast<const juce::uint8*> (block.getData());

    // Stops here on a short block, as the reads below index into the header and the last byte.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (data[0], 0x56);
    EXPECT_EQ (data[1], 0x43);
    EXPECT_EQ (data[2], 0x32);
    EXPECT_EQ (data[3], 0x21);
    // The length leaves out the 8 header bytes and the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (data[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));
    // A new processor has a factory preset current, so the flag is 0. The order of the two
    // attributes is part of the layout.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                  "<PARAMS presetName=\"Init (Dotted 1/8)\" isUserPreset=\"0\"><PARAM id=\""))
        << text;
    EXPECT_TRUE (text.endsWith ("\"/></PARAMS>")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM child per parameter, so adding or removing a parameter changes this number.
    EXPECT_EQ (xml->getNumChildElements(), 18);
    EXPECT_EQ (xml->getNumAttributes(), 2);

    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
    }
}

TEST (State, MalformedOrForeignBlocksLeaveTheStateAsItWas)
{
    const Reference reference;
    auto truncated = reference.block;
    // Half the block goes, but the length field still states the full size, so the XML breaks off
    // in the middle.
    truncated.setSize (truncated.getSize() / 2);
    juce::MemoryBlock garbage;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (7);

    for (int i = 0; i < 600; ++i)
    {
        const auto byte = (juce::uint8) random.nextInt (256);
        garbage.append (&byte, 1);
    }

    // With the right magic here and a length of 592 (600 less the 8 header bytes) in the row
    // below, the noise gets past the header and has to be refused as text.
    garbage.copyFrom ("VC2!", 0, 4);

    struct Row
    {
        const char* label;
        juce::MemoryBlock block;
    };

    // As a signed int, 0xfffffff0 is -16 and 0x80000000 is the smallest value there is. Rows made
    // by blockOf are sound XML with a wrong root, while rawBlock carries text that is not one
    // whole document.
    const std::vector<Row> rows {
        { "empty", {} },
        { "eight bytes", bytes ({ 0x56, 0x43, 0x32, 0x21, 10, 0, 0, 0 }) },
        { "wrong magic", [&] { auto b = reference.block; static_cast<char*> (b.getData())[0] = 'X'; return b; }() },
        { "n of 0", withLength (reference.block, 0) },
        { "negative n", withLength (reference.block, 0xfffffff0u) },
        { "n of INT_MIN", withLength (reference.block, 0x80000000u) },
        { "truncated XML", truncated },
        { "binary garbage", withLength (garbage, 592) },
        { "not XML at all", rawBlock ("hi") },
        { "truncated text", rawBlock (reference.text.dropLastCharacters (20)) },
        { "unclosed root", rawBlock (reference.text.replace ("</PARAMS>", "")) },
        { "wrong root tag", blockOf (reference.text.replace ("PARAMS", "STATE")) },
        { "root tag with a letter more", blockOf (reference.text.replace ("PARAMS", "PARAMSX")) },
        { "two roots", rawBlock (reference.text + "<PARAMS/>") },
        { "invalid UTF-8 in a value", [&] {
             auto b = reference.block;
             // Skips the 8 header bytes and the 12 characters of presetName=" to reach the first
             // letter of the name. 0xc3 opens a two-byte UTF-8 sequence and 0x28 cannot continue
             // one.
             const auto at = 8 + reference.text.indexOf ("presetName=\"") + 12;
             static_cast<juce::uint8*> (b.getData())[at] = 0xc3;
             static_cast<juce::uint8*> (b.getData())[at + 1] = 0x28;
             return b;
         }() },
    };

    NimbrelProcessor processor;
    // The same steps as Reference::prepare, so a processor that ignores a block still saves
    // exactly reference.block. One processor serves the whole table, so damage done by one row
    // also shows in the rows after it.
    processor.setCurrentProgram (7);
    processor.getParameters()[0]->setValueNotifyingHost (1.0f);

    for (const auto& row : rows)
    {
        restore (processor, row.block);
        EXPECT_EQ (save (processor), reference.block) << row.label;
        // The index is not part of the saved text, so the byte comparison would miss a change to
        // it.
        EXPECT_EQ (processor.getCurrentProgram(), 7) << row.label;
    }

    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (reference.block.getData(), -5);
    EXPECT_EQ (save (processor), reference.block);
}

TEST (State, AcceptedBlocksRestoreByTheirContent)
{
    const Reference reference;
    const auto& text = reference.text;

    struct Row
    {
        const char* label;
        juce::String text;
        std::vector<std::pair<const char*, float>> expected;
    };

    // The replacements search for the exact values of program 7, such as feedback at 25.0. A
    // missing or valueless feedback gives its default of 35, 500 is clamped to 95 and -3 to 1.
    // Text without digits reads as 0, while NaN and the overflowing 1e999 fall back to the
    // default.
    const std::vector<Row> rows {
        { "lacks feedback", text.replace ("<PARAM id=\"feedback\" value=\"25.0\"/>", ""), { { ParamID::feedback, 35.0f }, { ParamID::tone, 9000.0f } } },
        { "feedback without a value", text.replace ("<PARAM id=\"feedback\" value=\"25.0\"/>", "<PARAM id=\"feedback\"/>"), { { ParamID::feedback, 35.0f } } },
        { "no PARAM children", "<PARAMS presetName=\"Bare\"/>", { { ParamID::feedback, 35.0f }, { ParamID::tone, 6000.0f }, { ParamID::bypass, 0.0f } } },
        { "values out of range", text.replace ("value=\"25.0\"", "value=\"500\"").replace ("value=\"187.5\"", "value=\"-3\""), { { ParamID::feedback, 95.0f }, { ParamID::timeMs, 1.0f } } },
        { "values that are no numbers", text.replace ("value=\"25.0\"", "value=\"abc\"").replace ("value=\"9000.0\"", "value=\"nan\"").replace ("value=\"250.0\"", "value=\"1e999\""), { { ParamID::feedback, 0.0f }, { ParamID::tone, 6000.0f }, { ParamID::hpf, 120.0f } } },
        { "NaN in a choice and a toggle", text.replace ("id=\"mode\" value=\"1.0\"", "id=\"mode\" value=\"nan\"").replace ("id=\"sync\" value=\"1.0\"", "id=\"sync\" value=\"-nan\""), { { ParamID::mode, 1.0f }, { ParamID::sync, 1.0f } } },
        { "unknown extra children", text.replace ("</PARAMS>", "<EXTRA a=\"1\"/><PARAM id=\"unknown\" value=\"3\"/></PARAMS>"), { { ParamID::feedback, 25.0f } } },
    };

    for (const auto& row : rows)
    {
        NimbrelProcessor processor;
        // Another program than the 7 in the block, so the last check can tell whether the restore
        // moved the index.
        processor.setCurrentProgram (3);
        restore (processor, blockOf (row.text));

        for (const auto& [id, value] : row.expected)
            EXPECT_FLOAT_EQ (rawValue (processor, id), value) << row.label << ": " << id;

        // Looks at the whole table, not just the expected ids, so a NaN or infinity cannot slip
        // into another parameter.
        for (const auto value : rawValues (processor))
            EXPECT_TRUE (std::isfinite (value)) << row.label;

        EXPECT_EQ (processor.getCurrentProgram(), 3) << row.label;
    }
}

// An element and a root attribute that the parameters do not use must both pass through the state
// into the next save.
TEST (State, RestoreKeepsUnknownContentForTheNextSave)
{
    const Reference reference;
    NimbrelProcessor processor;
    restore (processor, blockOf (reference.text.replace ("</PARAMS>", "<EXTRA a=\"1\"/></PARAMS>")
                                     .replace ("isUserPreset=\"0\"", "isUserPreset=\"0\" colour=\"red\"")));

    const auto saved = textOf (save (processor));
    EXPECT_TRUE (saved.contains ("<EXTRA a=\"1\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("colour=\"red\"")) << saved;
}

TEST (State, LengthFieldBeyondTheDataTakesTheBytesPresent)
{
    const Reference reference;
    NimbrelProcessor processor;

    // The field claims 1009 bytes more than the text has. This is accepted, unlike a zero or
    // negative length, and the text is read up to the real end.
    restore (processor, withLength (reference.block, (juce::uint32) reference.block.getSize() + 1000));

    EXPECT_EQ (save (processor), reference.block);
}

TEST (State, RootTagInOtherLetterCaseKeepsTheStateType)
{
    const Reference reference;

    for (const auto* tag : { "params", "Params", "pArAmS" })
    {
        NimbrelProcessor processor;
        restore (processor, blockOf (reference.text.replace ("PARAMS", tag)));

        EXPECT_EQ (rawValues (processor), reference.values) << tag;
        // The state keeps its own type and does not take over the tag of the block. Otherwise the
        // next save would write the other spelling.
        EXPECT_EQ (processor.valueTreeState.state.getType().toString(), "PARAMS") << tag;
        EXPECT_EQ (save (processor), reference.block) << tag;
    }
}

TEST (State, RestoreLeavesTheProgramIndexAlone)
{
    NimbrelProcessor source;
    source.setCurrentProgram (16);
    const auto block = save (source);

    NimbrelProcessor target;
    target.setCurrentProgram (4);
    restore (target, block);

    // The name comes from the block (program 16) but the index stays at the target's 4, so the two
    // may disagree after a restore.
    EXPECT_EQ (target.presetManager.getCurrentPresetName(), "Dub Wide");
    EXPECT_EQ (target.getCurrentProgram(), 4);
}

// A host may leave a stepped parameter between two steps; the restore puts it back on the saved
// step even when its plain value stays the same, without a gesture and without touching the program.
TEST (State, RestoreGivesEveryParameterItsSavedNormalisedValue)
{
    struct Row
    {
        const char* id;
        float saved; // on a step
        float sameStep; // between steps, with the saved plain value
        float otherStep; // another plain value
    };

    // Division moves in sevenths: 0.45 * 7 = 3.15 still reads as step 3, while 0.9 * 7 = 6.3 reads
    // as step 6. Feedback spans 0 to 95, and 50.02 still reads as 50.
    const std::vector<Row> rows {
        { ParamID::sync, 1.0f, 0.767231f, 0.2f },
        { ParamID::division, 3.0f / 7.0f, 0.45f, 0.9f },
        { ParamID::feedback, 50.0f / 95.0f, 50.02f / 95.0f, 20.0f / 95.0f },
    };

    for (const auto& row : rows)
    {
        for (const auto changed : { row.sameStep, row.otherStep })
        {
            NimbrelProcessor processor;
            processor.setCurrentProgram (5);
            auto* parameter = processor.valueTreeState.getParameter (row.id);
            parameter->setValueNotifyingHost (row.saved);
            const auto saved = normalisedValues (processor);
            const auto block = save (processor);
            parameter->setValueNotifyingHost (changed);

            int presetCallbacks = 0;
            processor.presetManager.onPresetChanged = [&presetCallbacks] (const juce::String&, bool) { ++presetCallbacks; };
            // Set up after the parameter was moved, so the counters see the restore alone.
            const HostNotifications host (processor);
            restore (processor, block);

            const auto restored = normalisedValues (processor);

            // The other parameters are compared too. The tolerance is far below the smallest
            // offset in the rows, 0.02 / 95 or about 0.0002, so a value left between steps fails.
            for (size_t i = 0; i < parameterTable.size(); ++i)
                EXPECT_NEAR (restored[i], saved[i], 1.0e-6f) << row.id << " set to " << changed << ": " << parameterTable[i].id;

            EXPECT_EQ (host.gestures, 0) << row.id;
            EXPECT_EQ (host.programChanges, 0) << row.id;
            EXPECT_EQ (presetCallbacks, 0) << row.id;
            EXPECT_EQ (processor.getCurrentProgram(), 5) << row.id;
        }
    }
}

// The fallback is the fixed name Init, not the name of program 2, which was current before.
TEST (State, BlockWithoutPresetNameReadsInit)
{
    const Reference reference;
    NimbrelProcessor processor;
    processor.setCurrentProgram (2);

    restore (processor, blockOf (reference.text.replace ("presetName=\"Pluck Tight\"", "")));

    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Init");
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST (State, DeeplyNestedBlockIsIgnoredWithoutExhaustingTheStack)
{
    const Reference reference;
    const auto depth = 100000;
    const auto nested = reference.text.replace ("</PARAMS>", juce::String::repeatedString ("<a>", depth)
                                                                 + juce::String::repeatedString ("</a>", depth) + "</PARAMS>");
    NimbrelProcessor processor;
    processor.setCurrentProgram (7);
    processor.getParameters()[0]->setValueNotifyingHost (1.0f);

    // rawBlock is needed here because blockOf would parse the nested text itself, on the test's
    // own stack. Capturing by reference works as the call waits for the thread to end.
    runOnSmallStack ([&] { restore (processor, rawBlock (nested)); });

    EXPECT_EQ (save (processor), reference.block);
}

TEST (State, ModestNestingOfUnknownContentIsKept)
{
    const Reference reference;
    NimbrelProcessor processor;

    // Four levels below the root are within what a restore accepts, so the depth rule must not
    // refuse unknown content merely for being nested.
    restore (processor, blockOf (reference.text.replace ("</PARAMS>", "<a><b><c><d/></c></b></a></PARAMS>")));

    EXPECT_TRUE (textOf (save (processor)).contains ("<a><b><c><d/></c></b></a>"));
    EXPECT_EQ (rawValues (processor), reference.values);
}
