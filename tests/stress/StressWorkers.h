#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/** Collects faults seen on any thread; keeps the first few so a broken run stays readable. */
class FaultLog
{
public:
    void add (const juce::String& fault);
    juce::StringArray getFaults() const;

private:
    static constexpr int maxKept = 20;

    mutable std::mutex mutex;
    juce::StringArray faults;
};

/** Runs step over and over on a thread of its own until stopped or destroyed. */
class BackgroundLoop
{
public:
    explicit BackgroundLoop (std::function<void()> step);
    ~BackgroundLoop();

    void stop();

private:
    std::atomic<bool> running { true };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (BackgroundLoop)
};

/** Reports a tempo to the plug-in that the audio thread changes from block to block, and sometimes none. */
class ChangingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    juce::Optional<double> bpm;
};

/** The host's audio thread: blocks of varying size and content, every output sample checked. */
class AudioWorker
{
public:
    AudioWorker (juce::AudioPluginInstance& plugin, int maxBlockSize, FaultLog& faults, juce::int64 seed);
    ~AudioWorker();

    void processOneBlock();
    juce::int64 getBlocksProcessed() const noexcept { return blocksProcessed.load(); }

    /** No output sample may exceed this (the derivation is beside its definition). */
    static float outputBound();

private:
    enum class Signal
    {
        noise,
        square,
        silence,
        impulse
    };

    int chooseBlockSize();
    void chooseTempo();
    void fillChannel (float* samples, int numSamples, Signal signal);
    void checkOutput (const juce::AudioBuffer<float>& block);

    juce::AudioPluginInstance& plugin;
    const int maxBlockSize;
    FaultLog& faults;
    juce::Random random;
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    ChangingPlayHead playHead;
    int squarePeriod = 100;
    juce::int64 samplePosition = 0;
    std::atomic<juce::int64> blocksProcessed { 0 };

    JUCE_DECLARE_NON_COPYABLE (AudioWorker)
};
