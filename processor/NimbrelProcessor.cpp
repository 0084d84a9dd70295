/*
 * Sets up the plug-in's buses, parameters and starting preset, answers the host's fixed queries,
 * and defines the two functions that carry peak levels between threads. The constructor builds the
 * parameter tree from the shared table, caches a pointer to each raw value, and hooks the preset
 * manager before it loads the first preset. Preset changes reported through that hook go to
 * syncCurrentProgram, which keeps the program index in step with the preset's name.
 */
#include "processor/NimbrelProcessor.h"

#include "editor/NimbrelEditor.h"

#include "presets/FactoryPresets.h"

namespace
{
    using RawValuePointer = std::atomic<float>* NimbrelProcessor::*;

    // In the order of parameterTable, so each pointer is fetched with its own row's ID.
    // clang-format off
    constexpr std::array<RawValuePointer, parameterTable.size()> rawValuePointers {
        &NimbrelProcessor::bypassParam,      &NimbrelProcessor::syncParam,
        &NimbrelProcessor::divisionParam,    &NimbrelProcessor::timeMsParam,
        &NimbrelProcessor::modeParam,        &NimbrelProcessor::feedbackParam,
        &NimbrelProcessor::toneParam,        &NimbrelProcessor::hpfParam,
        &NimbrelProcessor::modDepthParam,    &NimbrelProcessor::modRateParam,
        &NimbrelProcessor::saturationParam,  &NimbrelProcessor::duckingParam,
        &NimbrelProcessor::mixParam,         &NimbrelProcessor::outputDbParam,
        &NimbrelProcessor::duckSourceParam,  &NimbrelProcessor::duckAttackParam,
        &NimbrelProcessor::duckReleaseParam, &NimbrelProcessor::duckSensParam,
    };
    // clang-format on

    bool isMonoOrStereo (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    }

    juce::AudioChannelSet busOrDisabled (const juce::Array<juce::AudioChannelSet>& buses, int index)
    {
        // The size is tested first because getReference does not cope with a bad index. An absent
        // bus comes back as disabled, which isMonoOrStereo rejects.
        return index < buses.size() ? buses.getReference (index) : juce::AudioChannelSet::disabled();
    }
} // namespace

void raisePeak (std::atomic<float>& peak, float blockPeak) noexcept
{
    auto current = peak.load();

    // A failed exchange reloads current with the stored value, so the loop ends once another write
    // has made the peak at least blockPeak. With 0.5 stored, 0.3 writes nothing and 0.8 replaces
    // it.
    while (blockPeak > current && ! peak.compare_exchange_weak (current, blockPeak))
    {
    }
}

float takePeak (std::atomic<float>& peak) noexcept
{
    // Reading and clearing are one atomic step, so a peak raised by the audio thread in between
    // cannot be lost.
    return peak.exchange (0.0f);
}

juce::AudioProcessor::BusesProperties NimbrelProcessor::makeBuses()
{
    const auto stereo = juce::AudioChannelSet::stereo();

    // The sidechain must stay the second input, since isBusesLayoutSupported looks for it at index
    // 1. It is off until the host enables it.
    return BusesProperties()
        .withInput ("Input", stereo, true)
        .withOutput ("Output", stereo, true)
        .withInput ("Sidechain", stereo, false);
}

NimbrelProcessor::NimbrelProcessor()
    : AudioProcessor (makeBuses()),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout()),
      presetManager (valueTreeState)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        this->*rawValuePointers[i] = valueTreeState.getRawParameterValue (parameterTable[i].id);

    presetManager.onPresetChanged = [this] (const juce::String&, bool) { syncCurrentProgram(); };

    const auto initialPreset = findFactoryPreset ("Init (Dotted 1/8)");

    // A negative index means that no factory preset has this name; the parameters then keep the
    // table's defaults and currentProgram stays 0.
    if (initialPreset >= 0)
    {
        presetManager.loadFactoryPreset (initialPreset);
        currentProgram = initialPreset;
    }
}

const juce::String NimbrelProcessor::getName() const
{
    return "Nimbrel";
}

void NimbrelProcessor::releaseResources()
{
}

bool NimbrelProcessor::acceptsMidi() const
{
    return false;
}

bool NimbrelProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorParameter* NimbrelProcessor::getBypassParameter() const
{
    return valueTreeState.getParameter (ParamID::bypass);
}

juce::AudioProcessorEditor* NimbrelProcessor::createEditor()
{
    return new NimbrelEditor (*this);
}

bool NimbrelProcessor::hasEditor() const
{
    return true;
}

bool NimbrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = busOrDisabled (layouts.outputBuses, 0);

    if (! isMonoOrStereo (mainOutput))
        return false;

    // Mono to mono and stereo to stereo pass; mono in with stereo out is refused.
    if (busOrDisabled (layouts.inputBuses, 0) != mainOutput)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto sidechain = layouts.inputBuses.getReference (1);
        return sidechain.isDisabled() || isMonoOrStereo (sidechain);
    }

    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NimbrelProcessor();
}
