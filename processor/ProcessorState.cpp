// NimbrelProcessor's programs (the factory presets) and its saved state.

#include "processor/NimbrelProcessor.h"

#include "presets/FactoryPresets.h"
#include "presets/StateDocument.h"

namespace
{
    int clampedProgram (int index, int count)
    {
        return juce::jlimit (0, count - 1, index);
    }

    // The value-tree state leaves a parameter alone when the restored plain value equals the one
    // it holds, so a normalised value that the host set between two steps (a bool at 0.7) would
    // outlive the restore, and JUCE's VST3 client hands the host that value after the restore.
    // The client ignores value changes during a restore and reads every value once it is done.
    void putParametersOnRestoredValues (juce::AudioProcessorValueTreeState& state)
    {
        for (const auto& definition : parameterTable)
        {
            auto* parameter = state.getParameter (definition.id);
            const auto restored = parameter->convertTo0to1 (state.getRawParameterValue (definition.id)->load());

            if (parameter->getValue() != restored)
                parameter->setValueNotifyingHost (restored);
        }
    }
} // namespace

int NimbrelProcessor::getNumPrograms()
{
    return juce::jmax (1, (int) getFactoryPresets().size());
}

int NimbrelProcessor::getCurrentProgram()
{
    return currentProgram;
}

void NimbrelProcessor::setCurrentProgram (int index)
{
    const auto count = (int) getFactoryPresets().size();

    if (count == 0)
        return;

    currentProgram = clampedProgram (index, count);
    presetManager.loadFactoryPreset (currentProgram);
}

const juce::String NimbrelProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();

    if (presets.empty())
        return {};

    return juce::CharPointer_UTF8 (presets[(size_t) clampedProgram (index, (int) presets.size())].name);
}

void NimbrelProcessor::changeProgramName (int, const juce::String&)
{
}

void NimbrelProcessor::syncCurrentProgram()
{
    const auto index = findFactoryPreset (presetManager.getCurrentPresetName());

    if (index < 0 || index == currentProgram)
        return;

    currentProgram = index;

    // The host's own program change sets the index before the preset is applied, so only other
    // changes arrive here with a new index; a host shows the new program only when told.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void NimbrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void NimbrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes)
        return;

    // A saved state is always valid UTF-8; anything else is a broken block, not a state (and
    // JUCE's parser reads past the end of it).
    const auto* text = static_cast<const char*> (data) + headerBytes;

    if (! juce::CharPointer_UTF8::isValidString (text, sizeInBytes - headerBytes))
        return;

    const auto xmlText = juce::String::fromUTF8 (text, sizeInBytes - headerBytes);

    if (StateDocument::hasRefusedText (xmlText))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    const auto stateType = valueTreeState.state.getType();

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString())
        || StateDocument::hasDuplicateAttributes (*xml))
        return;

    // A tag in other letter case is accepted, but the tree keeps its own type so that user
    // presets, whose type must match exactly, still load afterwards.
    juce::ValueTree restored (stateType);
    restored.copyPropertiesAndChildrenFrom (StateDocument::treeFromXml (*xml), nullptr);
    StateDocument::sanitiseParameters (restored);
    valueTreeState.replaceState (restored);
    putParametersOnRestoredValues (valueTreeState);
    presetManager.notePresetChanged();
}
