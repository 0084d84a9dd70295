#include "processor/NimbrelProcessor.h"

int NimbrelProcessor::getNumPrograms()
{
    return 1;
}

int NimbrelProcessor::getCurrentProgram()
{
    return currentProgram;
}

void NimbrelProcessor::setCurrentProgram (int)
{
}

const juce::String NimbrelProcessor::getProgramName (int)
{
    return {};
}

void NimbrelProcessor::changeProgramName (int, const juce::String&)
{
}

void NimbrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void NimbrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    const auto stateType = valueTreeState.state.getType();

    if (xml == nullptr || ! xml->hasTagName (stateType.toString()))
        return;

    // A tag in other letter case is accepted, but the tree keeps its own type so that user
    // presets, whose type must match exactly, still load afterwards.
    juce::ValueTree restored (stateType);
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    valueTreeState.replaceState (restored);
}
