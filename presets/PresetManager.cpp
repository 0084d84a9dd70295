#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"
#include "presets/StateDocument.h"
#include "processor/Parameters.h"

namespace
{
    const juce::Identifier presetNameProperty { "presetName" };
    const juce::Identifier isUserPresetProperty { "isUserPreset" };

    constexpr const char* presetExtension = ".kpset";
    constexpr const char* defaultPresetName = "Init";
    constexpr const char* customPresetName = "Custom";

    // A preset of 18 parameters is under 2 kB; anything far larger is not one and is not read
    // into memory.
    constexpr juce::int64 maxPresetFileBytes = 1 << 20;

    bool isControlCharacter (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c < 0xa0);
    }

    bool hasControlCharacter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (isControlCharacter (p.getAndAdvance()))
                return true;

        return false;
    }

    // Windows opens a device, not a file, for these stems whatever the extension.
    bool isWindowsDeviceName (const juce::String& fileName)
    {
        static const juce::StringArray devices = [] {
            juce::StringArray names { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };

            for (const auto* port : { "COM", "LPT" })
            {
                for (int digit = 0; digit <= 9; ++digit)
                    names.add (port + juce::String (digit));

                // Windows also takes the superscript digits one to three as port numbers.
                for (const auto* superscript : { "\xc2\xb9", "\xc2\xb2", "\xc2\xb3" })
                    names.add (port + juce::String (juce::CharPointer_UTF8 (superscript)));
            }

            return names;
        }();

        const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd();
        return devices.contains (stem, true);
    }

    // The file name (without extension) for a preset name, or empty when the name cannot be one.
    juce::String legalPresetFileName (const juce::String& name)
    {
        if (hasControlCharacter (name))
            return {};

        const auto legal = juce::File::createLegalFileName (name);

        if (legal.isEmpty() || legal.containsOnly (".") || isWindowsDeviceName (legal))
            return {};

        return legal;
    }

    bool writeTextReplacing (const juce::File& target, const juce::String& text)
    {
        // A folder in the way is never replaced: Wine's ReplaceFile takes its contents with it.
        if (target.isDirectory())
            return false;

        // The temporary name does not end in the preset extension, so a write cut short by a
        // crash never shows up as a preset.
        const juce::TemporaryFile temporary (target, target.getParentDirectory()
                                                         .getNonexistentChildFile ("." + target.getFileName(), ".tmp", false));
        const auto numBytes = text.getNumBytesAsUTF8();

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return false;

            out.write (text.toRawUTF8(), numBytes);
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // A write cut short by a full disk sets no error status, so the size has the last word
        // before the old file is given up.
        return temporary.getFile().getSize() == (juce::int64) numBytes
               && temporary.overwriteTargetFileWithTemporary();
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : valueTreeState (&state)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Without an application-data folder the names would be joined onto the file-system root.
    if (base == juce::File())
        return;

    presetsFolder = base.getChildFile ("Kestrune").getChildFile ("Nimbrel").getChildFile ("Presets");
    presetsFolder.createDirectory();
}

juce::String PresetManager::getCurrentPresetName() const
{
    return valueTreeState->state.getProperty (presetNameProperty, defaultPresetName).toString();
}

void PresetManager::setCurrentPreset (const juce::String& name, bool isUser)
{
    // Hosts change programs on their own main thread, while JUCE's message thread (on Linux its
    // own one, until an editor opens) flushes parameter values into the same tree; two threads
    // writing one tree corrupt its listener lists.
    const juce::MessageManagerLock messageThreadLock;
    auto& state = valueTreeState->state;
    state.setProperty (presetNameProperty, name, nullptr);
    state.setProperty (isUserPresetProperty, isUser, nullptr);
    notePresetChanged();

    if (onPresetChanged)
        onPresetChanged (getCurrentPresetName(), (bool) state.getProperty (isUserPresetProperty, false));
}

void PresetManager::loadFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();

    if (index < 0 || index >= (int) presets.size())
        return;

    const auto preset = presets[(size_t) index];

    setParameterValue (ParamID::sync, preset.sync ? 1.0f : 0.0f);
    setParameterValue (ParamID::division, (float) preset.division);
    setParameterValue (ParamID::timeMs, preset.timeMs);
    setParameterValue (ParamID::mode, (float) preset.mode);
    setParameterValue (ParamID::feedback, preset.feedback);
    setParameterValue (ParamID::tone, preset.tone);
    setParameterValue (ParamID::hpf, preset.hpf);
    setParameterValue (ParamID::modDepth, preset.modDepth);
    setParameterValue (ParamID::modRate, preset.modRate);
    setParameterValue (ParamID::saturation, preset.saturation);
    setParameterValue (ParamID::ducking, preset.ducking);
    setParameterValue (ParamID::mix, preset.mix);
    setParameterValue (ParamID::outputDb, preset.outputDb);
    setParameterValue (ParamID::duckSource, (float) preset.duckSource);
    setParameterValue (ParamID::duckAttack, preset.duckAttack);
    setParameterValue (ParamID::duckRelease, preset.duckRelease);
    setParameterValue (ParamID::duckSens, preset.duckSens);

    setCurrentPreset (juce::CharPointer_UTF8 (preset.name), false);
}

void PresetManager::setParameterValue (const juce::String& parameterID, float plainValue)
{
    auto* parameter = valueTreeState->getParameter (parameterID);

    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    juce::StringArray names;

    if (! presetsFolder.isDirectory())
        return names;

    for (const auto& file : presetsFolder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

bool PresetManager::userPresetExists (const juce::String& name) const
{
    return getPresetFile (name).existsAsFile();
}

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    const auto fileName = legalPresetFileName (name);

    if (fileName.isEmpty() || presetsFolder == juce::File())
        return {};

    // Joined by hand: getChildFile would take a name starting with '~' for a home folder.
    const juce::File file (presetsFolder.getFullPathName() + juce::File::getSeparatorString() + fileName + presetExtension);

    if (file.getParentDirectory() != presetsFolder)
        return {};

    return file;
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    if (name.isEmpty() || findFactoryPreset (name) >= 0)
        return false;

    const auto file = getPresetFile (name);

    if (file == juce::File())
        return false;

    auto copy = valueTreeState->copyState();
    copy.removeProperty (presetNameProperty, nullptr);
    copy.removeProperty (isUserPresetProperty, nullptr);

    const auto xml = copy.createXml();

    if (xml == nullptr || ! writeTextReplacing (file, xml->toString()))
        return false;

    setCurrentPreset (name, true);
    return true;
}

bool PresetManager::loadUserPreset (const juce::String& name)
{
    auto tree = readPresetFile (getPresetFile (name), valueTreeState->state.getType());

    if (! tree.isValid())
        return false;

    auto* bypass = valueTreeState->getParameter (ParamID::bypass);
    const auto* bypassValue = valueTreeState->getRawParameterValue (ParamID::bypass);
    const auto wasBypassed = bypassValue != nullptr && bypassValue->load() >= 0.5f;

    StateDocument::sanitiseParameters (tree);
    valueTreeState->replaceState (tree);

    if (bypass != nullptr)
        bypass->setValueNotifyingHost (wasBypassed ? 1.0f : 0.0f);

    setCurrentPreset (name, true);
    return true;
}

bool PresetManager::deleteUserPreset (const juce::String& name)
{
    if (! userPresetExists (name))
        return false;

    const auto deleted = getPresetFile (name).deleteFile();

    if (name == getCurrentPresetName())
        setCurrentPreset (customPresetName, false);

    return deleted;
}

juce::ValueTree PresetManager::readPresetFile (const juce::File& file, const juce::Identifier& stateType)
{
    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    return parsePreset (data.getData(), data.getSize(), stateType);
}

juce::ValueTree PresetManager::parsePreset (const void* data, size_t numBytes, const juce::Identifier& stateType)
{
    if (numBytes > (size_t) maxPresetFileBytes)
        return {};

    // Parsed from text with no input source, so the document cannot pull in other files.
    const auto text = juce::String::createStringFromData (data, (int) numBytes);

    if (StateDocument::hasRefusedText (text))
        return {};

    const auto xml = juce::XmlDocument::parse (text);

    if (xml == nullptr || StateDocument::hasDuplicateAttributes (*xml))
        return {};

    auto tree = StateDocument::treeFromXml (*xml);

    if (! tree.isValid() || tree.getType() != stateType)
        return {};

    return tree;
}
