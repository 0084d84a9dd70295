/*
 * Builds and takes apart the state blocks that the stress test feeds to the plug-in. One half
 * works on the plug-in's own block, a header followed by XML text and a zero byte, and derives
 * damaged or odd variants from a good one. The other half lifts that block out of the XML envelope
 * a host saves and puts another in its place. The blocks passed in are never altered, so one good
 * block can serve for many variants. Random variants draw from the caller's generator, so a fixed
 * seed repeats them.
 */
#include "StateBlocks.h"

#include "processor/Parameters.h"

#include <cmath>
#include <cstring>

namespace
{
    const juce::Identifier componentTag { "IComponent" };
    constexpr size_t headerSize = 8; // magic number and text length
    constexpr size_t lengthOffset = 4;

    juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
    {
        // Asking for more bytes than the block holds gives the whole block, so nothing past its
        // end is read.
        return { block.getData(), juce::jmin (count, block.getSize()) };
    }

    juce::MemoryBlock withLengthField (const juce::MemoryBlock& block, juce::uint32 length)
    {
        auto copy = block;
        // The field is little-endian on every machine: a length of 11 is stored as the bytes 0b 00
        // 00 00 at offsets 4 to 7.
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        copy.copyFrom (&littleEndian, (int) lengthOffset, sizeof (littleEndian));
        return copy;
    }

    // Flips a single bit of the magic number and leaves length and text intact, so only the magic
    // number gives a reader grounds to refuse the block. The block must not be empty.
    juce::MemoryBlock withFirstByteChanged (const juce::MemoryBlock& block)
    {
        auto copy = block;
        copy[0] = (char) (copy[0] ^ 0x20);
        return copy;
    }

    juce::MemoryBlock randomBytes (juce::Random& random, int size)
    {
        juce::MemoryBlock block ((size_t) size);

        for (auto& byte : block)
            byte = (char) random.nextInt (256);

        return block;
    }

    // Keeps the good magic number and writes a length that fits the new text, so the text is the
    // only thing wrong. The length leaves out the header and the final zero: "not a state" has 11
    // bytes, the block becomes 8 + 11 + 1 = 20 bytes, and the field gets 20 - 8 - 1 = 11.
    juce::MemoryBlock headerWithText (const juce::MemoryBlock& good, const juce::String& text)
    {
        auto block = firstBytes (good, headerSize);
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return withLengthField (block, (juce::uint32) (block.getSize() - headerSize - 1));
    }

    /** Parses good, lets edit change the XML, and writes it back as a block. */
    template <typename Edit>
    juce::MemoryBlock editedXml (const juce::MemoryBlock& good, Edit&& edit)
    {
        // good has to be a block that parses, because edit receives the tree by reference.
        auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
        jassert (xml != nullptr);
        edit (*xml);

        juce::MemoryBlock block;
        // Writing the tree back creates a new header with a matching length, so these variants
        // differ in content and not in framing.
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // The value goes in as text, which lets words such as "loud" stand where a number belongs.
    // Only direct children of the root are changed.
    juce::MemoryBlock withEveryValue (const juce::MemoryBlock& good, const juce::String& value)
    {
        return editedXml (good, [&value] (juce::XmlElement& root) {
            for (auto* param : root.getChildIterator())
                param->setAttribute ("value", value);
        });
    }

    // Adds one "extra" child to the root and 300 more inside it, each within the last, so the
    // chain is 301 elements deep. The existing parameters stay as they were.
    juce::MemoryBlock withDeepNesting (const juce::MemoryBlock& good)
    {
        return editedXml (good, [] (juce::XmlElement& root) {
            constexpr int depth = 300;
            auto* node = root.createNewChildElement ("extra");

            for (int level = 0; level < depth; ++level)
                node = node->createNewChildElement ("extra");
        });
    }

    juce::MemoryBlock withDuplicatedParams (const juce::MemoryBlock& good)
    {
        return editedXml (good, [] (juce::XmlElement& root) {
            juce::Array<juce::XmlElement*> originals;

            // The children are collected before any copy is added; adding while iterating would
            // make the loop visit its own copies and never reach an end.
            for (auto* param : root.getChildIterator())
                originals.add (param);

            for (auto* original : originals)
            {
                // The root takes ownership of the copy. Copies land behind all originals with the
                // same attributes except the value, so a reader that stops at the first match sees
                // the original and one that reads on sees -5.
                auto* copy = new juce::XmlElement (*original);
                copy->setAttribute ("value", "-5");
                root.addChildElement (copy);
            }
        });
    }
} // namespace

namespace
{
    // Returns an empty block when the host state does not parse or has no such child.
    juce::MemoryBlock componentStreamOf (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* child = xml->getChildByName (componentTag))
                component.fromBase64Encoding (child->getAllSubText());

        return component;
    }

    // JUCE's VST3 client stores its own data behind our block: zero padding, its private data, their
    // size as 64 bits and a closing marker. Only our block is ours to take apart.
    size_t trailerSize (const juce::MemoryBlock& stream)
    {
        static constexpr const char marker[] = "JUCEPrivateData";
        constexpr auto markerSize = sizeof (marker) - 1;
        constexpr auto sizeFieldSize = sizeof (juce::int64);
        const auto size = stream.getSize();

        // The smallest trailer is 8 bytes of padding, no private data, an 8-byte size and the
        // 15-character marker, 31 bytes in all. A shorter stream, or one without the marker at its
        // end, counts as having no trailer.
        if (size < markerSize + 2 * sizeFieldSize
            || std::memcmp (stream.begin() + size - markerSize, marker, markerSize) != 0)
            return 0;

        const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (stream.begin() + size - markerSize - sizeFieldSize);
        // With 40 bytes of private data the trailer is 15 + 16 + 40 = 71 bytes. The limit keeps
        // the result within the stream even if the size field is too large, so callers can
        // subtract it from the stream size.
        return juce::jmin (size, markerSize + 2 * sizeFieldSize + privateSize);
    }
} // namespace

juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    const auto stream = componentStreamOf (hostState);
    return { stream.getData(), stream.getSize() - trailerSize (stream) };
}

// componentState must come without a trailer, as componentStateOf returns it, because the trailer
// of the old stream is appended here.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    jassert (xml != nullptr);

    const auto oldStream = componentStreamOf (hostState);
    const auto trailer = trailerSize (oldStream);
    auto stream = componentState;
    stream.append (oldStream.begin() + oldStream.getSize() - trailer, trailer);

    // The old child is deleted first, since lookups by name return the first match and would
    // otherwise still find the old block.
    if (auto* old = xml->getChildByName (componentTag))
        xml->removeChildElement (old, true);

    xml->createNewChildElement (componentTag)->addTextElement (stream.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// good must be a complete, readable block: several cases parse it, and size - 1 would wrap around
// for an empty one.
std::vector<StateBlockCase> makeStateBlockCases (const juce::MemoryBlock& good, juce::Random& random)
{
    const auto size = good.getSize();

    // The last field is mustBeIgnored. The cases that set it have no readable text or the wrong
    // root. A missing final zero is not among them, because the length field does not count that
    // byte and the text is still whole.
    return {
        { "the 8-byte header alone", firstBytes (good, headerSize), true },
        { "header and one byte of text", firstBytes (good, headerSize + 1), true },
        { "cut in half", firstBytes (good, size / 2), true },
        { "another magic number", withFirstByteChanged (good), true },
        { "text length 0", withLengthField (good, 0), true },
        { "negative text length", withLengthField (good, 0x80000000u), true },
        { "text that is not XML", headerWithText (good, "not a state"), true },
        { "another root tag", editedXml (good, [] (juce::XmlElement& root) { root.setTagName ("PARAMSX"); }), true },
        { "random bytes", randomBytes (random, 1 + random.nextInt (4096)), true },
        { "no final zero byte", firstBytes (good, size - 1), false },
        { "text length beyond the block", withLengthField (good, 0x7fffffffu), false },
        { "root tag in lower case", editedXml (good, [] (juce::XmlElement& root) { root.setTagName ("params"); }), false },
        { "values nan", withEveryValue (good, "nan"), false },
        { "values inf", withEveryValue (good, "inf"), false },
        { "values -inf", withEveryValue (good, "-inf"), false },
        { "values far above range", withEveryValue (good, "1e30"), false },
        { "values far below range", withEveryValue (good, "-1e30"), false },
        { "values that are words", withEveryValue (good, "loud"), false },
        { "no parameters", editedXml (good, [] (juce::XmlElement& root) { root.deleteAllChildElements(); }), false },
        { "every parameter twice", withDuplicatedParams (good), false },
        { "deeply nested extra children", withDeepNesting (good), false },
        { "very long preset name",
          editedXml (good, [] (juce::XmlElement& root) { root.setAttribute ("presetName", juce::String::repeatedString ("x", 100000)); }),
          false },
    };
}

// Overwrites one to eight bytes at random places. A place can be hit twice and a new byte can
// equal the old one, so the result may differ in fewer bytes than were drawn. good must not be
// empty.
juce::MemoryBlock corruptBlock (const juce::MemoryBlock& good, juce::Random& random)
{
    auto copy = good;
    const auto flips = 1 + random.nextInt (8);

    for (int i = 0; i < flips; ++i)
        copy[(size_t) random.nextInt ((int) copy.getSize())] = (char) random.nextInt (256);

    return copy;
}

// Checks in the order of parameterTable and stops at the first problem, so the text names one
// parameter even if several are bad.
juce::String findMissingOrNonFiniteValue (const juce::MemoryBlock& componentState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());

    if (xml == nullptr)
        return "the saved block cannot be read";

    for (const auto& definition : parameterTable)
    {
        const auto* param = xml->getChildByAttribute ("id", definition.id);

        if (param == nullptr || ! param->hasAttribute ("value"))
            return juce::String (definition.id) + " is missing";

        // Only finiteness is tested here, not the range: a stored 1e30 passes.
        if (! std::isfinite (param->getDoubleAttribute ("value")))
            return juce::String (definition.id) + " = " + param->getStringAttribute ("value");
    }

    return {};
}
