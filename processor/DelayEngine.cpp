#include "processor/DelayRules.h"
#include "processor/FastMath.h"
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

    template <typename Smoother>
    void prepareSmoother (Smoother& smoother, double sampleRate, double rampSeconds, float value)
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

    /** Sets both filters of a pair; the same cutoff again would only recompute the same coefficients. */
    void setPairCutoff (NimbrelProcessor::Filter& left, NimbrelProcessor::Filter& right, float hz)
    {
        if (left.getCutoffFrequency() != hz)
            left.setCutoffFrequency (hz);

        if (right.getCutoffFrequency() != hz)
            right.setCutoffFrequency (hz);
    }

    void updateChunk (NimbrelProcessor& p, const BlockSettings& s, int length)
    {
        setPairCutoff (p.highPassL, p.highPassR, p.hpfSmoother.skip (length));
        setPairCutoff (p.lowPassL, p.lowPassR, p.toneSmoother.skip (length));

        const auto previous = p.smoothedSaturation;
        p.smoothedSaturation += (s.saturationTarget - p.smoothedSaturation) * p.saturationSmoothingCoeff;

        if (p.smoothedSaturation != previous)
        {
            p.saturationDrive = DelayRules::saturationDrive (p.smoothedSaturation);
            p.makeupTarget = DelayRules::makeupGain (p.smoothedSaturation);
        }

        p.makeupSmoother.setTargetValue (p.makeupTarget);
    }

    using Chunk = std::array<float, chunkLength>;

    /** The smoother's next values for one chunk, one step per sample; one at rest gives its target throughout. */
    template <typename Smoother>
    void nextValues (Smoother& smoother, Chunk& values, int length)
    {
        if (! smoother.isSmoothing())
        {
            std::fill_n (values.begin(), length, smoother.getTargetValue());
            return;
        }

        for (int j = 0; j < length; ++j)
            values[static_cast<size_t> (j)] = smoother.getNextValue();
    }

    float advancePhase (float phase, float increment)
    {
        phase += increment;
        return phase >= twoPi ? phase - twoPi : phase;
    }

    float lineDelaySamples (float baseMs, float modMs, float sampleRate)
    {
        const auto ms = FastMath::min (FastMath::max (baseMs + modMs, DelayRules::minDelayMs), DelayRules::maxDelayMs);
        return FastMath::max (sampleRate * (ms * 0.001f), minLineDelaySamples);
    }

    /** Largest |x| over a chunk, compared as bits: for floats without their sign the order is the same. */
    std::int32_t peakBits (const float* x, int length, std::int32_t largest)
    {
        for (int j = 0; j < length; ++j)
        {
            const auto bits = static_cast<std::int32_t> (FastMath::toBits (x[j]) & 0x7fffffffu);
            largest = bits > largest ? bits : largest;
        }

        return largest;
    }

    float raised (float peak, const float* x, int length)
    {
        return FastMath::fromBits (static_cast<std::uint32_t> (peakBits (x, length, static_cast<std::int32_t> (FastMath::toBits (peak)))));
    }

    /** What one chunk carries from stage to stage. */
    struct ChunkState
    {
        int length = 0;
        Chunk inL {}, inR {}, delayL {}, delayR {}, bypass {}, feedback {}, wetL {}, wetR {}, duck {};
        std::array<float, 2 * chunkLength> writes {}; // left, then right
    };

    /** The oscillators, then each line's delay in samples for every sample of the chunk. */
    void modulatedDelays (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        Chunk depth, base;
        nextValues (p.modDepthSmoother, depth, c.length);
        nextValues (p.delayMsSmoother, base, c.length);

        // Four rows of phases: slow left, fast left, fast right, slow right.
        std::array<float, 4 * chunkLength> phases {};
        auto slowL = p.slowPhaseL, fastL = p.fastPhaseL, fastR = p.fastPhaseR, slowR = p.slowPhaseR;

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            slowL = advancePhase (slowL, s.slowIncrementL);
            slowR = advancePhase (slowR, s.slowIncrementR);
            fastL = advancePhase (fastL, s.fastIncrementL);
            fastR = advancePhase (fastR, s.fastIncrementR);
            phases[j] = slowL;
            phases[j + chunkLength] = fastL;
            phases[j + 2 * chunkLength] = fastR;
            phases[j + 3 * chunkLength] = slowR;
        }

        p.slowPhaseL = slowL;
        p.slowPhaseR = slowR;
        p.fastPhaseL = fastL;
        p.fastPhaseR = fastR;

        std::array<float, 4 * chunkLength> sines;

        for (size_t i = 0; i < sines.size(); ++i)
            sines[i] = FastMath::sinOfPhase (phases[i]);

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            const auto fastDepth = FastMath::min (fastDepthRatio * depth[j], fastDepthMaxMs);
            const auto modL = sines[j] * depth[j] + sines[j + chunkLength] * fastDepth;
            const auto modR = sines[j + 2 * chunkLength] * fastDepth + sines[j + 3 * chunkLength] * depth[j];
            c.delayL[j] = lineDelaySamples (base[j], modL, s.sampleRate);
            c.delayR[j] = lineDelaySamples (base[j], modR, s.sampleRate);
        }
    }

    struct StereoPair
    {
        float left;
        float right;
    };

    template <Mode mode>
    StereoPair routeWrites (float inL, float inR, float wetL, float wetR, float fb)
    {
        if constexpr (mode == Mode::pingPong)
            return { (inR + inL) * 0.5f + fb * wetR, fb * wetL };
        else if constexpr (mode == Mode::cross)
            return { inL + fb * wetR, inR + fb * wetL };
        else if constexpr (mode == Mode::midSide)
        {
            const auto mid = (wetR + wetL) * 0.5f * fb + (inR + inL) * 0.5f;
            const auto side = (wetL - wetR) * 0.5f * fb + (inL - inR) * 0.5f;
            return { side + mid, mid - side };
        }
        else
            return { inL + fb * wetL, inR + fb * wetR };
    }

    float saturate (float x, float drive, float amount)
    {
        return x + (FastMath::tanh (drive * x) / drive - x) * amount;
    }

    /** The saturation stage, when it is on, over the chunk's values for both lines. */
    void saturateWrites (const NimbrelProcessor& p, float* writes, int count)
    {
        if (p.smoothedSaturation <= DelayRules::saturationOff)
            return;

        const auto drive = p.saturationDrive;
        const auto amount = p.smoothedSaturation;

        for (int i = 0; i < count; ++i)
            writes[i] = saturate (writes[i], drive, amount);
    }

    /** The feedback loop, sample by sample: read, filter, route, saturate, write. Needed while the lines freeze
        or resume within the chunk, or when a line is shorter than the chunk and reads what the chunk wrote. */
    template <Mode mode>
    void runLinesBySample (NimbrelProcessor& p, ChunkState& c)
    {
        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            // The lines hold still only at full bypass: stopping the wet signal while it is still heard would click.
            const auto frozen = c.bypass[j] >= 1.0f;
            auto wetL = 0.0f;
            auto wetR = 0.0f;

            if (! frozen)
            {
                p.delayLineL.setDelay (c.delayL[j]);
                p.delayLineR.setDelay (c.delayR[j]);
                const auto rL = p.delayLineL.popSample (0);
                const auto rR = p.delayLineR.popSample (0);
                wetL = p.lowPassL.processSample (0, p.highPassL.processSample (0, rL));
                wetR = p.lowPassR.processSample (0, p.highPassR.processSample (0, rR));
            }

            auto write = routeWrites<mode> (c.inL[j], c.inR[j], wetL, wetR, c.feedback[j]);
            std::array<float, 2> pair { write.left, write.right };
            saturateWrites (p, pair.data(), 2);

            if (! frozen)
            {
                p.delayLineL.pushSample (0, pair[0]);
                p.delayLineR.pushSample (0, pair[1]);
            }

            c.wetL[j] = wetL;
            c.wetR[j] = wetR;
        }
    }

    /** Reads both lines through their filters for every sample of the chunk, the two sides interleaved so
        their chains of state overlap. */
    void readLines (NimbrelProcessor& p, ChunkState& c)
    {
        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            p.delayLineL.setDelay (c.delayL[j]);
            p.delayLineR.setDelay (c.delayR[j]);
            const auto rL = p.delayLineL.popSample (0);
            const auto rR = p.delayLineR.popSample (0);
            c.wetL[j] = p.lowPassL.processSample (0, p.highPassL.processSample (0, rL));
            c.wetR[j] = p.lowPassR.processSample (0, p.highPassR.processSample (0, rR));
        }
    }

    void writeLines (NimbrelProcessor& p, const ChunkState& c)
    {
        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            p.delayLineL.pushSample (0, c.writes[j]);
            p.delayLineR.pushSample (0, c.writes[j + chunkLength]);
        }
    }

    /** The feedback loop a chunk at a time: every read of the chunk comes from before it, so all reads can go
        first and all writes last, with the same values as sample by sample. */
    template <Mode mode>
    void runLinesByChunk (NimbrelProcessor& p, ChunkState& c)
    {
        readLines (p, c);

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            const auto write = routeWrites<mode> (c.inL[j], c.inR[j], c.wetL[j], c.wetR[j], c.feedback[j]);
            c.writes[j] = write.left;
            c.writes[j + chunkLength] = write.right;
        }

        saturateWrites (p, c.writes.data(), static_cast<int> (c.writes.size()));
        writeLines (p, c);
    }

    /** Whether the whole chunk can run a chunk at a time: no line freezes, and none reads its own chunk
        (the interpolation's nearest point lies one sample closer than the delay). */
    bool linesRunByChunk (const ChunkState& c)
    {
        static constexpr auto shortest = static_cast<float> (chunkLength + 1);
        auto suitable = true;

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
            suitable = suitable & (c.delayL[j] >= shortest) & (c.delayR[j] >= shortest) & (c.bypass[j] < 1.0f);

        return suitable;
    }

    template <Mode mode>
    void runLines (NimbrelProcessor& p, ChunkState& c)
    {
        if (linesRunByChunk (c))
            runLinesByChunk<mode> (p, c);
        else
            runLinesBySample<mode> (p, c);
    }

    void runLines (NimbrelProcessor& p, Mode mode, ChunkState& c)
    {
        switch (mode)
        {
            case Mode::pingPong:
                return runLines<Mode::pingPong> (p, c);
            case Mode::cross:
                return runLines<Mode::cross> (p, c);
            case Mode::midSide:
                return runLines<Mode::midSide> (p, c);
            case Mode::stereo:
            default:
                return runLines<Mode::stereo> (p, c);
        }
    }

    /** The detector envelope and how far it ducks the wet signal, per sample. */
    void duckingAmounts (NimbrelProcessor& p, const BlockSettings& s, const BlockChannels& ch, int offset, ChunkState& c)
    {
        Chunk detector {};

        if (! s.externalDetector)
            for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
                detector[j] = FastMath::max (std::abs (c.inR[j]), std::abs (c.inL[j]));
        else if (ch.sidechainL != nullptr)
            for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
                detector[j] = FastMath::max (std::abs (ch.sidechainR[static_cast<size_t> (offset) + j]),
                                     std::abs (ch.sidechainL[static_cast<size_t> (offset) + j]));

        Chunk envelope {};
        auto env = p.duckEnvelope;

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            env += (detector[j] - env) * (detector[j] > env ? s.attackCoeff : s.releaseCoeff);
            envelope[j] = env;
        }

        p.duckEnvelope = env;

        // Ducking off and at rest: the amount cannot matter.
        if (! p.duckingSmoother.isSmoothing() && p.duckingSmoother.getTargetValue() == 0.0f)
        {
            c.duck.fill (0.0f);
            return;
        }

        Chunk ducking {};
        nextValues (p.duckingSmoother, ducking, c.length);

        for (size_t j = 0; j < chunkLength; ++j)
            c.duck[j] = ducking[j] * DelayRules::duckAmount (envelope[j], s.sensitivityDb);
    }

    /** Makeup, the mix law, output gain and the bypass crossfade, written to the host's channels. */
    void writeOutputs (NimbrelProcessor& p, const BlockChannels& ch, int offset, const ChunkState& c, BlockPeaks& peaks)
    {
        Chunk makeup, mix, gain;
        nextValues (p.makeupSmoother, makeup, c.length);
        nextValues (p.mixSmoother, mix, c.length);
        nextValues (p.outputGainSmoother, gain, c.length);

        Chunk outL, outR;

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            const auto keep = 1.0f - c.duck[j];
            const auto woL = keep * c.wetL[j] * makeup[j];
            const auto woR = keep * c.wetR[j] * makeup[j];

            const auto law = DelayRules::mixLaw (mix[j]);
            const auto bp = c.bypass[j];
            outL[j] = (law.dry * c.inL[j] + law.wet * woL) * gain[j] * (1.0f - bp) + bp * c.inL[j];
            outR[j] = (law.dry * c.inR[j] + law.wet * woR) * gain[j] * (1.0f - bp) + bp * c.inR[j];
        }

        peaks.duck = raised (peaks.duck, c.duck.data(), c.length);
        peaks.output = raised (peaks.output, outL.data(), c.length);
        std::copy_n (outL.begin(), c.length, ch.left + offset);

        if (ch.right != nullptr)
        {
            peaks.output = raised (peaks.output, outR.data(), c.length);
            std::copy_n (outR.begin(), c.length, ch.right + offset);
        }
    }

    void readInputs (const BlockChannels& ch, int offset, ChunkState& c, BlockPeaks& peaks)
    {
        std::copy_n (ch.left + offset, c.length, c.inL.begin());
        std::copy_n (ch.right != nullptr ? ch.right + offset : ch.left + offset, c.length, c.inR.begin());
        peaks.input = raised (raised (peaks.input, c.inL.data(), c.length), c.inR.data(), c.length);
    }

    /** The block in chunks of 16 samples, the grid counted from the block's first sample. */
    void runEngine (NimbrelProcessor& p, const BlockSettings& s, const BlockChannels& ch, int numSamples,
                    BlockPeaks& peaks)
    {
        for (int offset = 0; offset < numSamples; offset += chunkLength)
        {
            ChunkState c;
            c.length = std::min (chunkLength, numSamples - offset);

            updateChunk (p, s, c.length);
            readInputs (ch, offset, c, peaks);
            modulatedDelays (p, s, c);
            nextValues (p.bypassSmoother, c.bypass, c.length);
            nextValues (p.feedbackSmoother, c.feedback, c.length);
            runLines (p, s.mode, c);
            duckingAmounts (p, s, ch, offset, c);
            writeOutputs (p, ch, offset, c, peaks);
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
