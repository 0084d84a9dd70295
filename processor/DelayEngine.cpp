#include "processor/DelayRules.h"
#include "processor/NimbrelProcessor.h"

namespace
{
    /** Filter cutoffs, their ramps and the saturation glide move once per chunk of this many samples. */
    constexpr int chunkLength = 16;

    constexpr float twoPi = 6.2831855f;
    constexpr float slowRightRatio = 0.85f;
    constexpr float fastRateLeftHz = 5.3f;
    constexpr float fastRateRightHz = 6.7f;
    constexpr float fastDepthRatio = 0.08f;
    constexpr float fastDepthMaxMs = 0.12f;
    constexpr float minLineDelaySamples = 2.0f;

    constexpr double mixRampSeconds = 0.02;
    constexpr double delayRampSeconds = 0.08;
    constexpr double bypassRampSeconds = 0.01;
    constexpr double makeupRampSeconds = 0.01;
    constexpr double cutoffRampSeconds = 0.03;
    constexpr double saturationGlideSeconds = 0.005;

    enum class Mode
    {
        stereo,
        pingPong,
        cross,
        midSide
    };

    /** Everything the engine reads from the parameters once per block. */
    struct BlockSettings
    {
        Mode mode;
        float saturationTarget;
        float slowIncrementL, slowIncrementR, fastIncrementL, fastIncrementR;
        bool externalDetector;
        float attackCoeff, releaseCoeff, sensitivityDb;
        float sampleRate;
    };

    /** The channels of one block: the main bus in place, the side-chain when there is one. */
    struct BlockChannels
    {
        float* left = nullptr;
        float* right = nullptr;
        const float* sidechainL = nullptr;
        const float* sidechainR = nullptr;
    };

    struct BlockPeaks
    {
        float input = 0.0f;
        float output = 0.0f;
        float duck = 0.0f;
    };

    Mode modeFromIndex (int index)
    {
        switch (index)
        {
            case 1:
                return Mode::pingPong;
            case 2:
                return Mode::cross;
            case 3:
                return Mode::midSide;
            default:
                return Mode::stereo;
        }
    }

    bool isOn (const std::atomic<float>* parameter)
    {
        return parameter->load() >= 0.5f;
    }

    float cutoffFromParam (const std::atomic<float>* parameter, double sampleRate, bool lowCut)
    {
        const auto hz = parameter->load();
        return lowCut ? DelayRules::lowCutCutoffHz (hz, sampleRate) : DelayRules::toneCutoffHz (hz, sampleRate);
    }

    float outputGainFromParam (const NimbrelProcessor& p)
    {
        return DelayRules::outputGain (p.outputDbParam->load());
    }

    float bypassTarget (const NimbrelProcessor& p)
    {
        return isOn (p.bypassParam) ? 1.0f : 0.0f;
    }

    void prepareSmoother (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother, double sampleRate,
                          double rampSeconds, float value)
    {
        smoother.reset (sampleRate, rampSeconds);
        smoother.setCurrentAndTargetValue (value);
    }

    void prepareSmoother (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>& smoother,
                          double sampleRate, double rampSeconds, float value)
    {
        smoother.reset (sampleRate, rampSeconds);
        smoother.setCurrentAndTargetValue (value);
    }

    BlockSettings readBlockSettings (const NimbrelProcessor& p)
    {
        const auto rate = p.currentSampleRate;
        const auto k = twoPi / static_cast<float> (rate);
        const auto slowL = k * p.modRateParam->load();

        BlockSettings s {};
        s.mode = modeFromIndex (static_cast<int> (p.modeParam->load()));
        s.saturationTarget = std::clamp (p.saturationParam->load(), 0.0f, 1.0f);
        s.slowIncrementL = slowL;
        s.slowIncrementR = slowL * slowRightRatio;
        s.fastIncrementL = k * fastRateLeftHz;
        s.fastIncrementR = k * fastRateRightHz;
        s.externalDetector = std::clamp (static_cast<int> (p.duckSourceParam->load()), 0, 1) == 1;
        s.attackCoeff = DelayRules::onePoleCoefficient (rate, std::max (p.duckAttackParam->load(), 0.1f) * 0.001);
        s.releaseCoeff = DelayRules::onePoleCoefficient (rate, std::max (p.duckReleaseParam->load(), 10.0f) * 0.001);
        s.sensitivityDb = p.duckSensParam->load();
        s.sampleRate = static_cast<float> (rate);
        return s;
    }

    void setBlockTargets (NimbrelProcessor& p)
    {
        const auto rate = p.currentSampleRate;
        const auto delayMs = p.computeDelayTimeMs();

        p.delayMsSmoother.setTargetValue (delayMs);
        p.displayedDelayMs.store (delayMs, std::memory_order_relaxed);
        p.bypassSmoother.setTargetValue (bypassTarget (p));
        p.mixSmoother.setTargetValue (p.mixParam->load() * DelayRules::percent);
        p.outputGainSmoother.setTargetValue (outputGainFromParam (p));
        p.feedbackSmoother.setTargetValue (p.feedbackParam->load() * DelayRules::percent);
        p.toneSmoother.setTargetValue (cutoffFromParam (p.toneParam, rate, false));
        p.hpfSmoother.setTargetValue (cutoffFromParam (p.hpfParam, rate, true));
        p.modDepthSmoother.setTargetValue (p.modDepthParam->load());
        p.duckingSmoother.setTargetValue (p.duckingParam->load());
    }

    /** A bus's channels in the host's buffer, or none when the buffer does not hold them all. */
    int usableBusChannels (const juce::AudioProcessor& p, const juce::AudioBuffer<float>& buffer, bool isInput, int bus)
    {
        const auto count = p.getChannelCountOfBus (isInput, bus);

        if (count <= 0 || p.getChannelIndexInProcessBlockBuffer (isInput, bus, 0) + count > buffer.getNumChannels())
            return 0;

        return count;
    }

    void findSidechain (const juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, BlockChannels& channels)
    {
        if (p.getBusCount (true) < 2 || ! p.getBus (true, 1)->isEnabled())
            return;

        const auto count = usableBusChannels (p, buffer, true, 1);

        if (count == 0)
            return;

        auto sidechain = p.getBusBuffer (buffer, true, 1);
        channels.sidechainL = sidechain.getReadPointer (0);
        channels.sidechainR = sidechain.getReadPointer (count > 1 ? 1 : 0);
    }

    void readHostTempo (NimbrelProcessor& p)
    {
        auto* playHead = p.getPlayHead();

        if (playHead == nullptr)
            return;

        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                p.hostBpm.store (*bpm, std::memory_order_relaxed);
    }

    void updateChunk (NimbrelProcessor& p, const BlockSettings& s, int length)
    {
        const auto hp = p.hpfSmoother.skip (length);
        const auto tone = p.toneSmoother.skip (length);

        p.highPassL.setCutoffFrequency (hp);
        p.highPassR.setCutoffFrequency (hp);
        p.lowPassL.setCutoffFrequency (tone);
        p.lowPassR.setCutoffFrequency (tone);

        p.smoothedSaturation += (s.saturationTarget - p.smoothedSaturation) * p.saturationSmoothingCoeff;
        p.saturationDrive = DelayRules::saturationDrive (p.smoothedSaturation);
        p.makeupTarget = DelayRules::makeupGain (p.smoothedSaturation);
        p.makeupSmoother.setTargetValue (p.makeupTarget);
    }

    float advancePhase (float phase, float increment)
    {
        phase += increment;
        return phase >= twoPi ? phase - twoPi : phase;
    }

    float lineDelaySamples (float baseMs, float modMs, float sampleRate)
    {
        const auto ms = std::clamp (baseMs + modMs, DelayRules::minDelayMs, DelayRules::maxDelayMs);
        return std::max (sampleRate * (ms * 0.001f), minLineDelaySamples);
    }

    struct StereoPair
    {
        float left;
        float right;
    };

    StereoPair routeWrites (Mode mode, float inL, float inR, float wetL, float wetR, float fb)
    {
        switch (mode)
        {
            case Mode::pingPong:
                return { (inR + inL) * 0.5f + fb * wetR, fb * wetL };
            case Mode::cross:
                return { inL + fb * wetR, inR + fb * wetL };
            case Mode::midSide:
            {
                const auto mid = (wetR + wetL) * 0.5f * fb + (inR + inL) * 0.5f;
                const auto side = (wetL - wetR) * 0.5f * fb + (inL - inR) * 0.5f;
                return { side + mid, mid - side };
            }
            case Mode::stereo:
            default:
                return { inL + fb * wetL, inR + fb * wetR };
        }
    }

    float saturate (float x, float drive, float amount)
    {
        return x + (std::tanh (drive * x) / drive - x) * amount;
    }

    float detectorLevelDb (float envelope)
    {
        if (envelope <= 0.0f)
            return DelayRules::detectorFloorDb;

        return 20.0f * std::log10 (envelope);
    }

    void runEngine (NimbrelProcessor& p, const BlockSettings& s, const BlockChannels& ch, int numSamples,
                    BlockPeaks& peaks)
    {
        for (int j = 0; j < numSamples; ++j)
        {
            if (j % chunkLength == 0)
                updateChunk (p, s, std::min (chunkLength, numSamples - j));

            const auto inL = ch.left[j];
            const auto inR = ch.right != nullptr ? ch.right[j] : inL;
            peaks.input = std::max (peaks.input, std::abs (inL));

            if (ch.right != nullptr)
                peaks.input = std::max (peaks.input, std::abs (inR));

            p.slowPhaseL = advancePhase (p.slowPhaseL, s.slowIncrementL);
            p.slowPhaseR = advancePhase (p.slowPhaseR, s.slowIncrementR);
            p.fastPhaseL = advancePhase (p.fastPhaseL, s.fastIncrementL);
            p.fastPhaseR = advancePhase (p.fastPhaseR, s.fastIncrementR);

            const auto depth = p.modDepthSmoother.getNextValue();
            const auto fastDepth = std::min (fastDepthRatio * depth, fastDepthMaxMs);
            const auto modL = std::sin (p.slowPhaseL) * depth + std::sin (p.fastPhaseL) * fastDepth;
            const auto modR = std::sin (p.fastPhaseR) * fastDepth + std::sin (p.slowPhaseR) * depth;

            const auto base = p.delayMsSmoother.getNextValue();
            p.delayLineL.setDelay (lineDelaySamples (base, modL, s.sampleRate));
            p.delayLineR.setDelay (lineDelaySamples (base, modR, s.sampleRate));

            // The lines hold still only at full bypass: stopping the wet signal while it is still heard would click.
            const auto bp = p.bypassSmoother.getNextValue();
            const auto frozen = bp >= 1.0f;
            auto wetL = 0.0f;
            auto wetR = 0.0f;

            if (! frozen)
            {
                const auto rL = p.delayLineL.popSample (0);
                const auto rR = p.delayLineR.popSample (0);
                wetL = p.lowPassL.processSample (0, p.highPassL.processSample (0, rL));
                wetR = p.lowPassR.processSample (0, p.highPassR.processSample (0, rR));
            }

            const auto fb = p.feedbackSmoother.getNextValue();
            auto write = routeWrites (s.mode, inL, inR, wetL, wetR, fb);

            if (p.smoothedSaturation > DelayRules::saturationOff)
            {
                write.left = saturate (write.left, p.saturationDrive, p.smoothedSaturation);
                write.right = saturate (write.right, p.saturationDrive, p.smoothedSaturation);
            }

            if (! frozen)
            {
                p.delayLineL.pushSample (0, write.left);
                p.delayLineR.pushSample (0, write.right);
            }

            float detector = 0.0f;

            if (! s.externalDetector)
                detector = std::max (std::abs (inR), std::abs (inL));
            else if (ch.sidechainL != nullptr)
                detector = std::max (std::abs (ch.sidechainR[j]), std::abs (ch.sidechainL[j]));

            const auto coeff = detector > p.duckEnvelope ? s.attackCoeff : s.releaseCoeff;
            p.duckEnvelope += (detector - p.duckEnvelope) * coeff;

            const auto amount = DelayRules::duckAmount (detectorLevelDb (p.duckEnvelope), s.sensitivityDb);
            const auto duck = p.duckingSmoother.getNextValue() * amount;
            peaks.duck = std::max (peaks.duck, duck);
            const auto keep = 1.0f - duck;

            const auto mk = p.makeupSmoother.getNextValue();
            const auto woL = keep * wetL * mk;
            const auto woR = keep * wetR * mk;

            const auto mix = DelayRules::mixLaw (p.mixSmoother.getNextValue());
            const auto gain = p.outputGainSmoother.getNextValue();
            const auto outL = (mix.dry * inL + mix.wet * woL) * gain * (1.0f - bp) + bp * inL;
            const auto outR = (mix.dry * inR + mix.wet * woR) * gain * (1.0f - bp) + bp * inR;

            ch.left[j] = outL;
            peaks.output = std::max (peaks.output, std::abs (outL));

            if (ch.right != nullptr)
            {
                ch.right[j] = outR;
                peaks.output = std::max (peaks.output, std::abs (outR));
            }
        }
    }
} // namespace

float NimbrelProcessor::computeDelayTimeMs() const
{
    return DelayRules::delayTimeMs (isOn (syncParam), divisionParam->load(), timeMsParam->load(),
                                    hostBpm.load (std::memory_order_relaxed));
}

void NimbrelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (std::max (maximumExpectedSamplesPerBlock, 1)), 1 };
    const auto capacity = static_cast<int> (std::ceil (2.0 * sampleRate)) + 16;

    for (auto* line : { &delayLineL, &delayLineR })
    {
        line->setMaximumDelayInSamples (capacity);
        line->prepare (spec);
        line->reset();
    }

    const auto lowCut = cutoffFromParam (hpfParam, sampleRate, true);
    const auto tone = cutoffFromParam (toneParam, sampleRate, false);

    for (auto* filter : { &highPassL, &highPassR, &lowPassL, &lowPassR })
        filter->prepare (spec);

    highPassL.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPassR.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPassL.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowPassR.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    highPassL.setCutoffFrequency (lowCut);
    highPassR.setCutoffFrequency (lowCut);
    lowPassL.setCutoffFrequency (tone);
    lowPassR.setCutoffFrequency (tone);

    for (auto* filter : { &highPassL, &highPassR, &lowPassL, &lowPassR })
        filter->reset();

    prepareSmoother (mixSmoother, sampleRate, mixRampSeconds, mixParam->load() * DelayRules::percent);
    prepareSmoother (outputGainSmoother, sampleRate, mixRampSeconds, outputGainFromParam (*this));
    prepareSmoother (feedbackSmoother, sampleRate, mixRampSeconds, feedbackParam->load() * DelayRules::percent);
    prepareSmoother (toneSmoother, sampleRate, cutoffRampSeconds, tone);
    prepareSmoother (hpfSmoother, sampleRate, cutoffRampSeconds, lowCut);
    prepareSmoother (modDepthSmoother, sampleRate, mixRampSeconds, modDepthParam->load());
    prepareSmoother (duckingSmoother, sampleRate, mixRampSeconds, duckingParam->load());
    prepareSmoother (delayMsSmoother, sampleRate, delayRampSeconds, computeDelayTimeMs());
    prepareSmoother (bypassSmoother, sampleRate, bypassRampSeconds, bypassTarget (*this));

    const auto saturation = saturationParam->load();
    smoothedSaturation = saturation;
    saturationDrive = DelayRules::saturationDrive (saturation);
    makeupTarget = DelayRules::makeupGain (saturation);
    prepareSmoother (makeupSmoother, sampleRate, makeupRampSeconds, makeupTarget);

    saturationSmoothingCoeff = 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * static_cast<float> (saturationGlideSeconds)));

    slowPhaseL = 0.0f;
    slowPhaseR = juce::MathConstants<float>::halfPi;
    fastPhaseL = 0.0f;
    fastPhaseR = 1.1f;
    duckEnvelope = 0.0f;
}

void NimbrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The main bus starts at channel 0 of the host's buffer; a buffer shorter than the bus loses the missing side.
    const auto mainChannels = std::min (getMainBusNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    if (mainChannels <= 0 || numSamples == 0)
        return;

    BlockChannels channels;
    channels.left = buffer.getWritePointer (0);
    channels.right = mainChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    findSidechain (*this, buffer, channels);
    sidechainPresent.store (channels.sidechainL != nullptr, std::memory_order_relaxed);
    readHostTempo (*this);

    const auto settings = readBlockSettings (*this);
    setBlockTargets (*this);

    BlockPeaks peaks;
    runEngine (*this, settings, channels, numSamples, peaks);

    raisePeak (inputPeak, peaks.input);
    raisePeak (outputPeak, peaks.output);
    raisePeak (duckPeak, peaks.duck);
}

double NimbrelProcessor::getTailLengthSeconds() const
{
    return DelayRules::tailLengthSeconds (isOn (bypassParam), feedbackParam->load(), computeDelayTimeMs());
}
