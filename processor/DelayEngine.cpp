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
    constexpr float shortestAttackMs = 0.1f;
    constexpr float shortestReleaseMs = 10.0f;

    // Room for the longest delay (2 s) plus the interpolation's neighbours.
    constexpr double lineCapacitySeconds = 2.0;
    constexpr int lineCapacityMarginSamples = 16;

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
        s.attackCoeff = DelayRules::onePoleCoefficient (rate, std::max (p.duckAttackParam->load(), shortestAttackMs) * 0.001);
        s.releaseCoeff = DelayRules::onePoleCoefficient (rate, std::max (p.duckReleaseParam->load(), shortestReleaseMs) * 0.001);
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

    /** One smoother's values for a chunk. A smoother at rest fills them once and leaves them for later chunks. */
    struct SmoothedChunk
    {
        Chunk values;
        bool steady = false;
        float steadyValue = 0.0f;

        /** Takes the next values, one step per sample, as getNextValue gives them. */
        template <typename Smoother>
        void take (Smoother& smoother, int length)
        {
            if (smoother.isSmoothing())
            {
                steady = false;

                for (size_t j = 0; j < static_cast<size_t> (length); ++j)
                    values[j] = smoother.getNextValue();

                return;
            }

            const auto target = smoother.getTargetValue();

            if (steady && steadyValue == target)
                return;

            values.fill (target);
            steady = true;
            steadyValue = target;
        }

        float operator[] (size_t j) const
        {
            return values[j];
        }
    };

    /** Working storage of the chunk stages, on the stack of the block callback. */
    struct ChunkState
    {
        int length = 0;
        const float* inL = nullptr;
        const float* inR = nullptr;
        SmoothedChunk depth, baseDelay, bypass, feedback, ducking, makeup, mix, gain;
        Chunk delayL, delayR, wetL, wetR, detector, envelope, duck, outL, outR;
        std::array<float, 2 * chunkLength> writes; // left, then right
    };

    float advancePhase (float phase, float increment)
    {
        phase += increment;
        return phase >= twoPi ? phase - twoPi : phase;
    }

    /** One step of the ducking detector's envelope: quick to rise, slow to fall. */
    float followEnvelope (float envelope, float detector, const BlockSettings& s)
    {
        return envelope + (detector - envelope) * (detector > envelope ? s.attackCoeff : s.releaseCoeff);
    }

    float lineDelaySamples (float baseMs, float modMs, float sampleRate)
    {
        const auto ms = FastMath::min (FastMath::max (baseMs + modMs, DelayRules::minDelayMs), DelayRules::maxDelayMs);
        return FastMath::max (sampleRate * (ms * 0.001f), minLineDelaySamples);
    }

    /** The oscillators, then each line's delay in samples for every sample of the chunk. */
    void modulatedDelays (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        c.depth.take (p.modDepthSmoother, c.length);
        c.baseDelay.take (p.delayMsSmoother, c.length);

        // The four oscillators side by side, each sample's four phases together: slow left, fast left,
        // fast right, slow right.
        std::array<float, 4> phase { p.slowPhaseL, p.fastPhaseL, p.fastPhaseR, p.slowPhaseR };
        const std::array<float, 4> increment { s.slowIncrementL, s.fastIncrementL, s.fastIncrementR, s.slowIncrementR };
        std::array<float, 4 * chunkLength> sines;
        const auto count = 4 * static_cast<size_t> (c.length);

        for (size_t i = 0; i < count; i += 4)
        {
            for (size_t k = 0; k < 4; ++k)
            {
                phase[k] = advancePhase (phase[k], increment[k]);
                sines[i + k] = phase[k];
            }
        }

        p.slowPhaseL = phase[0];
        p.fastPhaseL = phase[1];
        p.fastPhaseR = phase[2];
        p.slowPhaseR = phase[3];

        for (size_t i = 0; i < count; ++i)
            sines[i] = FastMath::sinOfPhase (sines[i]);

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            const auto depth = c.depth[j];
            const auto fastDepth = FastMath::min (fastDepthRatio * depth, fastDepthMaxMs);
            const auto modL = sines[4 * j] * depth + sines[4 * j + 1] * fastDepth;
            const auto modR = sines[4 * j + 2] * fastDepth + sines[4 * j + 3] * depth;
            c.delayL[j] = lineDelaySamples (c.baseDelay[j], modL, s.sampleRate);
            c.delayR[j] = lineDelaySamples (c.baseDelay[j], modR, s.sampleRate);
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
    void runLinesBySample (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        auto envelope = p.duckEnvelope;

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
            envelope = followEnvelope (envelope, c.detector[j], s);
            c.envelope[j] = envelope;
        }

        p.duckEnvelope = envelope;
    }

    /** Reads both lines through their filters for every sample of the chunk, the two sides interleaved so
        their chains of state overlap; the detector envelope follows in the same loop. */
#if defined(__GNUC__)
    [[gnu::flatten]] // the lines' and filters' per-sample calls, inlined into the loop
#endif
    void readLines (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        auto envelope = p.duckEnvelope;

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            p.delayLineL.setDelay (c.delayL[j]);
            p.delayLineR.setDelay (c.delayR[j]);
            const auto rL = p.delayLineL.popSample (0);
            const auto rR = p.delayLineR.popSample (0);
            c.wetL[j] = p.lowPassL.processSample (0, p.highPassL.processSample (0, rL));
            c.wetR[j] = p.lowPassR.processSample (0, p.highPassR.processSample (0, rR));

            // The envelope's chain of samples runs alongside the lines' own.
            envelope = followEnvelope (envelope, c.detector[j], s);
            c.envelope[j] = envelope;
        }

        p.duckEnvelope = envelope;
    }

#if defined(__GNUC__)
    [[gnu::flatten]] // the lines' and filters' per-sample calls, inlined into the loop
#endif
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
    void runLinesByChunk (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        readLines (p, s, c);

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
        using Vector = juce::FloatVectorOperations;
        const auto shortest = std::min (Vector::findMinimum (c.delayL.data(), c.length), Vector::findMinimum (c.delayR.data(), c.length));
        const auto frozen = c.bypass.steady ? c.bypass.steadyValue >= 1.0f : Vector::findMaximum (c.bypass.values.data(), c.length) >= 1.0f;
        return ! frozen && shortest >= static_cast<float> (chunkLength + 1);
    }

    template <Mode mode>
    void runLines (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        if (linesRunByChunk (c))
            runLinesByChunk<mode> (p, s, c);
        else
            runLinesBySample<mode> (p, s, c);
    }

    void runLines (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c)
    {
        switch (s.mode)
        {
            case Mode::pingPong:
                return runLines<Mode::pingPong> (p, s, c);
            case Mode::cross:
                return runLines<Mode::cross> (p, s, c);
            case Mode::midSide:
                return runLines<Mode::midSide> (p, s, c);
            case Mode::stereo:
            default:
                return runLines<Mode::stereo> (p, s, c);
        }
    }

    /** What the ducking detector hears for each sample: the input or the side-chain, the louder side. */
    void detectorInput (const BlockSettings& s, const BlockChannels& ch, int offset, ChunkState& c)
    {
        const auto length = static_cast<size_t> (c.length);

        if (! s.externalDetector)
            for (size_t j = 0; j < length; ++j)
                c.detector[j] = FastMath::max (std::abs (c.inR[j]), std::abs (c.inL[j]));
        else if (ch.sidechainL != nullptr)
            for (size_t j = 0; j < length; ++j)
                c.detector[j] = FastMath::max (std::abs (ch.sidechainR[static_cast<size_t> (offset) + j]),
                                               std::abs (ch.sidechainL[static_cast<size_t> (offset) + j]));
        else
            c.detector.fill (0.0f);
    }

    /** How far the envelope ducks the wet signal, per sample. */
    void duckingAmounts (NimbrelProcessor& p, const BlockSettings& s, ChunkState& c, float& duckPeak)
    {
        // Ducking off and at rest: the amount cannot matter.
        if (! p.duckingSmoother.isSmoothing() && p.duckingSmoother.getTargetValue() == 0.0f)
        {
            c.duck.fill (0.0f);
            return;
        }

        c.ducking.take (p.duckingSmoother, c.length);

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
            c.duck[j] = c.ducking[j] * DelayRules::duckAmount (c.envelope[j], s.sensitivityDb);

        duckPeak = std::max (duckPeak, juce::FloatVectorOperations::findMaximum (c.duck.data(), c.length));
    }

    /** Makeup, the mix law, output gain and the bypass crossfade, written to the host's channels. */
    void writeOutputs (NimbrelProcessor& p, const BlockChannels& ch, int offset, ChunkState& c)
    {
        c.makeup.take (p.makeupSmoother, c.length);
        c.mix.take (p.mixSmoother, c.length);
        c.gain.take (p.outputGainSmoother, c.length);

        for (size_t j = 0; j < static_cast<size_t> (c.length); ++j)
        {
            const auto keep = 1.0f - c.duck[j];
            const auto woL = keep * c.wetL[j] * c.makeup[j];
            const auto woR = keep * c.wetR[j] * c.makeup[j];
            const auto law = DelayRules::mixLaw (c.mix[j]);
            const auto bp = c.bypass[j];
            c.outL[j] = (law.dry * c.inL[j] + law.wet * woL) * c.gain[j] * (1.0f - bp) + bp * c.inL[j];
            c.outR[j] = (law.dry * c.inR[j] + law.wet * woR) * c.gain[j] * (1.0f - bp) + bp * c.inR[j];
        }

        // Written only now: the input is read in place until the chunk's last stage.
        std::copy_n (c.outL.begin(), c.length, ch.left + offset);

        if (ch.right != nullptr)
            std::copy_n (c.outR.begin(), c.length, ch.right + offset);
    }

    /** The block in chunks of 16 samples, the grid counted from the block's first sample. */
    void runEngine (NimbrelProcessor& p, const BlockSettings& s, const BlockChannels& ch, int numSamples, float& duckPeak)
    {
        ChunkState c;

        for (int offset = 0; offset < numSamples; offset += chunkLength)
        {
            c.length = std::min (chunkLength, numSamples - offset);
            c.inL = ch.left + offset;
            c.inR = (ch.right != nullptr ? ch.right : ch.left) + offset;

            updateChunk (p, s, c.length);
            modulatedDelays (p, s, c);
            c.bypass.take (p.bypassSmoother, c.length);
            c.feedback.take (p.feedbackSmoother, c.length);
            detectorInput (s, ch, offset, c);
            runLines (p, s, c);
            duckingAmounts (p, s, c, duckPeak);
            writeOutputs (p, ch, offset, c);
        }
    }

    /** Largest |sample| of the main bus's channels. */
    float mainBusPeak (const juce::AudioBuffer<float>& buffer, int numChannels)
    {
        auto largest = 0.0f;

        for (int channel = 0; channel < numChannels; ++channel)
            largest = std::max (largest, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        return largest;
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

    const juce::dsp::ProcessSpec setup { sampleRate, static_cast<juce::uint32> (std::max (maximumExpectedSamplesPerBlock, 1)), 1 };
    const auto capacity = static_cast<int> (std::ceil (lineCapacitySeconds * sampleRate)) + lineCapacityMarginSamples;

    for (auto* line : { &delayLineL, &delayLineR })
    {
        line->setMaximumDelayInSamples (capacity);
        line->prepare (setup);
        line->reset();
    }

    const auto lowCut = cutoffFromParam (hpfParam, sampleRate, true);
    const auto tone = cutoffFromParam (toneParam, sampleRate, false);

    for (auto* filter : { &highPassL, &highPassR, &lowPassL, &lowPassR })
        filter->prepare (setup);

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

    const auto blockInputPeak = mainBusPeak (buffer, mainChannels);
    auto blockDuckPeak = 0.0f;
    runEngine (*this, settings, channels, numSamples, blockDuckPeak);

    raisePeak (inputPeak, blockInputPeak);
    raisePeak (outputPeak, mainBusPeak (buffer, mainChannels));
    raisePeak (duckPeak, blockDuckPeak);
}

double NimbrelProcessor::getTailLengthSeconds() const
{
    return DelayRules::tailLengthSeconds (isOn (bypassParam), feedbackParam->load(), computeDelayTimeMs());
}
