#include "StressWorkers.h"

#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>

namespace
{
    const ParameterDefinition& definitionOf (const char* id)
    {
        return *std::find_if (parameterTable.begin(), parameterTable.end(),
                              [id] (const ParameterDefinition& definition) { return juce::String (definition.id) == id; });
    }

    constexpr float maxInputLevel = 1.0f;
    constexpr float maxMakeupGain = 3.0f; // the makeup rule's upper limit
    constexpr float overshootAllowance = 4.0f;
} // namespace

void FaultLog::add (const juce::String& fault)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (faults.size() < maxKept)
        faults.add (fault);
}

juce::StringArray FaultLog::getFaults() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return faults;
}

BackgroundLoop::BackgroundLoop (std::function<void()> step)
    : thread ([this, step] {
          while (running.load())
              step();
      })
{
}

BackgroundLoop::~BackgroundLoop()
{
    stop();
}

void BackgroundLoop::stop()
{
    running = false;

    if (thread.joinable())
        thread.join();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ChangingPlayHead::getPosition() const
{
    PositionInfo position;
    position.setBpm (bpm);
    return position;
}

AudioWorker::AudioWorker (juce::AudioPluginInstance& pluginIn, int maxBlockSizeIn, FaultLog& faultsIn, juce::int64 seed)
    : plugin (pluginIn),
      maxBlockSize (maxBlockSizeIn),
      faults (faultsIn),
      random (seed),
      storage (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), maxBlockSizeIn)
{
    plugin.setPlayHead (&playHead);
}

AudioWorker::~AudioWorker()
{
    plugin.setPlayHead (nullptr);
}

// Why no output sample can exceed this bound: the input never exceeds 1. Saturation never raises a
// sample, and the interpolating read and the tone and low-cut filters have no gain above 1 at any
// frequency, so what circulates in a line is at most the input summed over the geometric series of
// the largest feedback, 1 / (1 - 0.95) = 20; the overshoot allowance of 4 covers the peaks of
// square waves whose harmonics line up with the delay. The wet path then adds at most the makeup
// limit of 3, the mix law gives dry and wet at most 1 each, the output gain is at most +12 dB, and
// the bypass crossfade adds at most the untouched input. A runaway loop passes this within a few
// repeats, while every correct output stays below it.
float AudioWorker::outputBound()
{
    const auto maxFeedback = definitionOf (ParamID::feedback).end * 0.01f;
    const auto maxOutputGain = juce::Decibels::decibelsToGain (definitionOf (ParamID::outputDb).end);
    const auto maxLineLevel = overshootAllowance * maxInputLevel / (1.0f - maxFeedback);

    return maxOutputGain * (maxInputLevel + maxMakeupGain * maxLineLevel) + maxInputLevel;
}

void AudioWorker::processOneBlock()
{
    const auto numSamples = chooseBlockSize();
    juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), storage.getNumChannels(), numSamples);

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        fillChannel (block.getWritePointer (channel), numSamples, (Signal) random.nextInt (4));

    chooseTempo();
    midi.clear();
    plugin.processBlock (block, midi);

    samplePosition += numSamples;
    ++blocksProcessed;
    checkOutput (block);
}

int AudioWorker::chooseBlockSize()
{
    // Hosts mostly send full blocks, with odd sizes around loop points and automation splits.
    return random.nextBool() ? maxBlockSize : 1 + random.nextInt (maxBlockSize);
}

void AudioWorker::chooseTempo()
{
    constexpr int blocksPerTempoChange = 64;

    if (random.nextInt (blocksPerTempoChange) != 0)
        return;

    static constexpr double tempi[] { -120.0, 0.0, 1.0, 30.0, 120.0, 138.0, 300.0, 999.0 };
    const auto choice = random.nextInt ((int) std::size (tempi) + 1);
    playHead.bpm = choice < (int) std::size (tempi) ? juce::makeOptional (tempi[choice]) : juce::nullopt;
}

void AudioWorker::fillChannel (float* samples, int numSamples, Signal signal)
{
    constexpr int longestSquarePeriod = 4000;

    if (signal == Signal::square && random.nextInt (16) == 0)
        squarePeriod = 2 + random.nextInt (longestSquarePeriod);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto position = samplePosition + i;

        switch (signal)
        {
            case Signal::noise:
                samples[i] = maxInputLevel * (2.0f * random.nextFloat() - 1.0f);
                break;
            case Signal::square:
                samples[i] = (position / (squarePeriod / 2)) % 2 == 0 ? maxInputLevel : -maxInputLevel;
                break;
            case Signal::silence:
                samples[i] = 0.0f;
                break;
            case Signal::impulse:
                samples[i] = i == 0 ? maxInputLevel : 0.0f;
                break;
        }
    }
}

void AudioWorker::checkOutput (const juce::AudioBuffer<float>& block)
{
    static const auto bound = outputBound();

    for (int channel = 0; channel < plugin.getMainBusNumOutputChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer (channel);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]) || std::abs (samples[i]) > bound)
            {
                faults.add ("output sample " + juce::String (samples[i]) + " (bound " + juce::String (bound)
                            + ") at block " + juce::String (blocksProcessed.load()) + ", channel "
                            + juce::String (channel) + ", sample " + juce::String (i) + " of "
                            + juce::String (block.getNumSamples()));
                return;
            }
        }
    }
}
