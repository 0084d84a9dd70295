#pragma once

#include "presets/PresetManager.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** Raises a published peak to blockPeak unless it already holds more (lock-free, audio thread). */
void raisePeak (std::atomic<float>& peak, float blockPeak) noexcept;

/** Takes the largest peak published since the last call and resets it to 0 (editor thread). */
float takePeak (std::atomic<float>& peak) noexcept;

/** The plug-in's processor. Its members are defined in
    - NimbrelProcessor.cpp: construction, buses, the editor and the host's queries
    - DelayEngine.cpp: preparation, block processing, the tail and the delay time
    - ProcessorState.cpp: programs and the saved state */
class NimbrelProcessor : public juce::AudioProcessor
{
public:
    NimbrelProcessor();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Moves currentProgram to the factory preset that bears the current preset's name, if any. */
    void syncCurrentProgram();

    juce::AudioProcessorValueTreeState valueTreeState;
    PresetManager presetManager;

    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> displayedDelayMs { 0.0f };
    std::atomic<float> duckPeak { 0.0f };
    std::atomic<bool> sidechainPresent { false };

    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* syncParam = nullptr;
    std::atomic<float>* divisionParam = nullptr;
    std::atomic<float>* timeMsParam = nullptr;
    std::atomic<float>* modeParam = nullptr;
    std::atomic<float>* feedbackParam = nullptr;
    std::atomic<float>* toneParam = nullptr;
    std::atomic<float>* hpfParam = nullptr;
    std::atomic<float>* modDepthParam = nullptr;
    std::atomic<float>* modRateParam = nullptr;
    std::atomic<float>* saturationParam = nullptr;
    std::atomic<float>* duckingParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* outputDbParam = nullptr;
    std::atomic<float>* duckSourceParam = nullptr;
    std::atomic<float>* duckAttackParam = nullptr;
    std::atomic<float>* duckReleaseParam = nullptr;
    std::atomic<float>* duckSensParam = nullptr;

    double currentSampleRate = 44100.0;
    std::atomic<double> hostBpm { 138.0 };

    /** The delay time the engine aims at, before smoothing and modulation (1 to 2000 ms). */
    float computeDelayTimeMs() const;

    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    using Filter = juce::dsp::StateVariableTPTFilter<float>;
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using CutoffSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    DelayLine delayLineL;
    DelayLine delayLineR;
    Filter highPassL;
    Filter highPassR;
    Filter lowPassL;
    Filter lowPassR;

    float slowPhaseL = 0.0f;
    float slowPhaseR = 0.0f;
    float fastPhaseL = 0.0f;
    float fastPhaseR = 0.0f;
    float duckEnvelope = 0.0f;
    float smoothedSaturation = 0.0f;
    float saturationDrive = 1.0f;
    float makeupTarget = 1.0f;
    float saturationSmoothingCoeff = 0.2f;

    LinearSmoother mixSmoother;
    LinearSmoother outputGainSmoother;
    LinearSmoother feedbackSmoother;
    LinearSmoother modDepthSmoother;
    LinearSmoother duckingSmoother;
    LinearSmoother delayMsSmoother;
    LinearSmoother bypassSmoother;
    LinearSmoother makeupSmoother;
    CutoffSmoother toneSmoother;
    CutoffSmoother hpfSmoother;

    int currentProgram = 0;

private:
    static BusesProperties makeBuses();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelProcessor)
};
