// NimbrelProcessor's audio side: preparation, block processing, the tail, the delay time it follows, and
// the choice of the instruction set the engine runs in.

#include "processor/DelayEngineTypes.h"
#include "processor/DelayRules.h"
#include "processor/EngineInstructionSetOverride.h"
#include "processor/FastMath.h"
#include "processor/NimbrelProcessor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace
{
    using namespace DelayEngine;

    // Floors in milliseconds, applied before the conversion to seconds, so that a time of 0 never
    // reaches the division in onePoleCoefficient. At 48 kHz, 0.1 ms is 4.8 samples and gives a
    // coefficient of about 0.19.
    constexpr float shortestAttackMs = 0.1f;
    constexpr float shortestReleaseMs = 10.0f;

    // Room for the longest delay (2 s) plus the interpolation's neighbours.
    constexpr double lineCapacitySeconds = 2.0;
    // lineCapacitySeconds has to cover DelayRules::maxDelayMs (2000 ms); raising that limit alone
    // would ask the lines for more than they hold.
    constexpr int lineCapacityMarginSamples = 16;

    // Shared by the mix, output gain, feedback, modulation depth and ducking smoothers, so
    // changing it changes how fast all five settle.
    constexpr double mixRampSeconds = 0.02;
    constexpr double delayRampSeconds = 0.08;
    constexpr double bypassRampSeconds = 0.01;
    constexpr double makeupRampSeconds = 0.01;
    constexpr double cutoffRampSeconds = 0.03;
    // The time constant of an exponential glide, not the length of a ramp: after 5 ms about 63 %
    // of a change is done.
    constexpr double saturationGlideSeconds = 0.005;

    // Index 0 and anything outside 1 to 3 fall to stereo, so an unexpected value still selects a
    // valid mode.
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

    // The flag picks the lower limit, 20 Hz for the low cut and 200 Hz for the tone; both share
    // the upper limit of 0.45 times the rate. At 44.1 kHz a tone of 20000 Hz therefore becomes
    // 19845 Hz.
    float cutoffFromParam (const std::atomic<float>* parameter, double sampleRate, bool lowCut)
    {
        const auto hz = parameter->load();
        return lowCut ? DelayRules::lowCutCutoffHz (hz, sampleRate) : DelayRules::toneCutoffHz (hz, sampleRate);
    }

    float outputGainFromParam (const NimbrelProcessor& p)
    {
        return DelayRules::outputGain (p.outputDbParam->load());
    }

    // A target for bypassSmoother, where 1 is fully bypassed, so switching moves over the ramp
    // instead of jumping.
    float bypassTarget (const NimbrelProcessor& p)
    {
        return isOn (p.bypassParam) ? 1.0f : 0.0f;
    }

    template <typename Smoother>
    void prepareSmoother (Smoother& smoother, double sampleRate, double rampSeconds, float value)
    {
        smoother.reset (sampleRate, rampSeconds);
        // Current and target are set together, after the reset, so the first block starts at the
        // parameter's value instead of gliding there from an old one.
        smoother.setCurrentAndTargetValue (value);
    }

    // Needs prepareToPlay to have run, because the stored sample rate is a divisor here. The
    // result is a snapshot: a parameter that moves during the block is seen by the next one.
    BlockSettings readBlockSettings (const NimbrelProcessor& p)
    {
        const auto rate = p.currentSampleRate;
        // Radians per sample for 1 Hz, about 0.000131 at 48 kHz; multiplying by a rate in Hz gives
        // an oscillator's phase step.
        const auto k = twoPi / static_cast<float> (rate);
        const auto slowL = k * p.modRateParam->load();

        BlockSettings s {};
        s.mode = modeFromIndex (static_cast<int> (p.modeParam->load()));
        s.saturationTarget = std::clamp (p.saturationParam->load(), 0.0f, 1.0f);
        s.slowIncrementL = slowL;
        s.slowIncrementR = slowL * slowRightRatio;
        s.fastIncrementL = k * fastRateLeftHz;
        s.fastIncrementR = k * fastRateRightHz;
        // The cast drops the fraction before the clamp, so 0.9 still means the internal detector.
        // This is only the user's choice: the side-chain pointers in BlockChannels can be null
        // while it is true.
        s.externalDetector = std::clamp (static_cast<int> (p.duckSourceParam->load()), 0, 1) == 1;
        s.attackCoeff = DelayRules::onePoleCoefficient (rate, std::max (p.duckAttackParam->load(), shortestAttackMs) * 0.001);
        s.releaseCoeff = DelayRules::onePoleCoefficient (rate, std::max (p.duckReleaseParam->load(), shortestReleaseMs) * 0.001);
        s.sensitivityDb = p.duckSensParam->load();
        s.sampleRate = static_cast<float> (rate);
        return s;
    }

    // Moves only the smoothers' targets, never their current values, so a parameter change is
    // heard as a ramp. Call it after readHostTempo, or a synchronised delay follows the previous
    // block's tempo.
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

        // With a stereo main input and a stereo side-chain, the side-chain starts at index 2 and
        // needs 4 channels; a buffer of 3 yields 0, so no pointer is taken past its end.
        if (count <= 0 || p.getChannelIndexInProcessBlockBuffer (isInput, bus, 0) + count > buffer.getNumChannels())
            return 0;

        return count;
    }

    // Leaves both side-chain pointers null on each early return; a non-null sidechainL is what
    // processBlock takes as "present".
    void findSidechain (const juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, BlockChannels& channels)
    {
        // The count is tested first because getBus returns null for a bus that does not exist.
        if (p.getBusCount (true) < 2 || ! p.getBus (true, 1)->isEnabled())
            return;

        const auto count = usableBusChannels (p, buffer, true, 1);

        if (count == 0)
            return;

        // The bus buffer only refers to the host's channels, so the pointers taken from it outlive
        // this local object.
        auto sidechain = p.getBusBuffer (buffer, true, 1);
        channels.sidechainL = sidechain.getReadPointer (0);
        // A mono side-chain feeds both sides from its one channel.
        channels.sidechainR = sidechain.getReadPointer (count > 1 ? 1 : 0);
    }

    // Without a play head, a position or a tempo, hostBpm keeps its last value, so a synchronised
    // delay does not jump when the host stops reporting one. The tempo is stored unchecked;
    // DelayRules::delayTimeMs handles odd values.
    void readHostTempo (NimbrelProcessor& p)
    {
        auto* playHead = p.getPlayHead();

        if (playHead == nullptr)
            return;

        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                p.hostBpm.store (*bpm, std::memory_order_relaxed);
    }

    // The chunk stages, compiled once for every x86-64 CPU and once more for CPUs with AVX2. Neither set fuses
    // a multiply and an add (no FMA): both round alike, so both give the same samples.
    namespace baseline
    {
#include "processor/DelayEngineChunks.inc"
    } // namespace baseline

#if NIMBREL_AVX2_ENGINE
#pragma GCC push_options
#pragma GCC target("avx2")
    namespace avx2
    {
#include "processor/DelayEngineChunks.inc"
    } // namespace avx2
#pragma GCC pop_options
#endif

    using EngineFunction = void (*) (NimbrelProcessor&, const BlockSettings&, const BlockChannels&, int, float&);

    EngineInstructionSet fastestEngineInstructionSet() noexcept
    {
        return canRunEngineInstructionSet (EngineInstructionSet::avx2) ? EngineInstructionSet::avx2 : EngineInstructionSet::baseline;
    }

    // Chosen when the module loads, so no block ever waits on the choice.
    std::atomic<EngineInstructionSet> selectedInstructionSet { fastestEngineInstructionSet() };

    // Does not ask whether the CPU can run the set; callers rely on selectedInstructionSet holding
    // only sets that passed canRunEngineInstructionSet.
    EngineFunction engineFor (EngineInstructionSet set) noexcept
    {
#if NIMBREL_AVX2_ENGINE
        if (set == EngineInstructionSet::avx2)
            return avx2::runEngine;
#endif

        juce::ignoreUnused (set);
        return baseline::runEngine;
    }

    // A float's bits without the sign order as integers the way the magnitudes do; from infinity's on they
    // are the values that are not finite.
    constexpr std::int32_t magnitudeMask = 0x7fffffff;
    constexpr std::int32_t infinityBits = 0x7f800000;

    // For example -1.0f is 0xbf800000, and the mask leaves 0x3f800000, the bits of 1.0f.
    std::int32_t magnitudeBits (float sample)
    {
        return static_cast<std::int32_t> (FastMath::toBits (sample)) & magnitudeMask;
    }

    float magnitudeFromBits (std::int32_t bits)
    {
        return FastMath::fromBits (static_cast<std::uint32_t> (bits));
    }

    /** The bits of the largest |sample| of the main bus's channels, in integers so the pass vectorises. */
    std::int32_t largestMagnitudeBits (const juce::AudioBuffer<float>& buffer, int numChannels)
    {
        // Zero is also the bit pattern of 0.0f, so no channels or no samples read as silence. An
        // integer maximum cannot lose a NaN, whose bits lie above infinity's, whereas float
        // comparisons with a NaN are false.
        std::int32_t largest = 0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                largest = std::max (largest, magnitudeBits (samples[i]));
        }

        return largest;
    }

    /** Silence in place of every sample that is not finite, so none reaches a line, a filter or the detector. */
    void silenceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (magnitudeBits (samples[i]) >= infinityBits)
                    samples[i] = 0.0f;
        }
    }

    /** Largest |sample| of the main input; a sample that is not finite is first made silence. */
    float mainInputPeak (juce::AudioBuffer<float>& buffer, int numChannels)
    {
        // The usual block costs one read-only pass; the writing pass and the second measurement
        // run only when the first finds a value that is not finite.
        auto largest = largestMagnitudeBits (buffer, numChannels);

        if (largest >= infinityBits)
        {
            silenceNonFinite (buffer, numChannels);
            // The first maximum belonged to a sample that is now silent, so the peak is measured
            // again.
            largest = largestMagnitudeBits (buffer, numChannels);
        }

        return magnitudeFromBits (largest);
    }
} // namespace

// Reads only parameters and the stored tempo, so preparation, each block and the tail length share
// one rule. Synchronised at 120 bpm, division index 4 (0.75 beats) gives 60000 / 120 * 0.75 = 375
// ms.
float NimbrelProcessor::computeDelayTimeMs() const
{
    return DelayRules::delayTimeMs (isOn (syncParam), divisionParam->load(), timeMsParam->load(),
                                    hostBpm.load (std::memory_order_relaxed));
}

// Puts the lines, filters, smoothers, oscillators and envelope into a fixed starting state taken
// from the current parameters, so nothing from earlier playback carries over.
void NimbrelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    // One channel per line and filter, as left and right have their own objects; the block size is
    // raised to at least 1 in case the host passes 0.
    const juce::dsp::ProcessSpec setup { sampleRate, static_cast<juce::uint32> (std::max (maximumExpectedSamplesPerBlock, 1)), 1 };
    // At 44.1 kHz this is 88200 + 16 = 88216 samples; rounding up keeps the full two seconds at
    // fractional rates.
    const auto capacity = static_cast<int> (std::ceil (lineCapacitySeconds * sampleRate)) + lineCapacityMarginSamples;

    for (auto* line : { &delayLineL, &delayLineR })
    {
        line->setMaximumDelayInSamples (capacity);
        line->prepare (setup);
        line->reset();
    }

    // Both cutoffs are worked out once and used again for their smoothers below, so filter and
    // smoother start at the same frequency.
    const auto lowCut = cutoffFromParam (hpfParam, sampleRate, true);
    const auto tone = cutoffFromParam (toneParam, sampleRate, false);

    for (auto* filter : { &highPassL, &highPassR, &lowPassL, &lowPassR })
        filter->prepare (setup);

    highPassL.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPassR.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPassL.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowPassR.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    // Set after prepare, since the filter's coefficients depend on the sample rate as well as the
    // cutoff.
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
    // Published now, so that an editor shows the real time before the first block.
    const auto delayMs = computeDelayTimeMs();
    displayedDelayMs.store (delayMs, std::memory_order_relaxed);
    prepareSmoother (delayMsSmoother, sampleRate, delayRampSeconds, delayMs);
    prepareSmoother (bypassSmoother, sampleRate, bypassRampSeconds, bypassTarget (*this));

    const auto saturation = saturationParam->load();
    // Glide, drive and makeup all start from the same amount so that they agree. A saturation of
    // 0.5 gives a drive of 4 and a makeup gain of about 1.23.
    smoothedSaturation = saturation;
    saturationDrive = DelayRules::saturationDrive (saturation);
    makeupTarget = DelayRules::makeupGain (saturation);
    prepareSmoother (makeupSmoother, sampleRate, makeupRampSeconds, makeupTarget);

    // The share of the remaining distance covered in one sample's time, about 0.0042 at 48 kHz.
    saturationSmoothingCoeff = 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * static_cast<float> (saturationGlideSeconds)));

    slowPhaseL = 0.0f;
    // The right oscillator starts a quarter cycle ahead, so the sides differ from the first
    // sample; fixed phases also make each run start alike.
    slowPhaseR = juce::MathConstants<float>::halfPi;
    fastPhaseL = 0.0f;
    fastPhaseR = 1.1f;
    duckEnvelope = 0.0f;
}

// Works in place: targets and tempo are settled first, then the input is cleared of non-finite
// values and measured, then the engine overwrites it and the result is measured.
void NimbrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying feedback and filter states drift into denormal values, which are slow on many CPUs;
    // they are flushed to zero until this returns.
    juce::ScopedNoDenormals noDenormals;

    // The main bus starts at channel 0 of the host's buffer; a buffer shorter than the bus loses the missing side.
    const auto mainChannels = std::min (getMainBusNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    // An empty block leaves targets, peaks and the side-chain flag as they were.
    if (mainChannels <= 0 || numSamples == 0)
        return;

    BlockChannels channels;
    channels.left = buffer.getWritePointer (0);
    // Null marks a mono block.
    channels.right = mainChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    findSidechain (*this, buffer, channels);
    sidechainPresent.store (channels.sidechainL != nullptr, std::memory_order_relaxed);
    readHostTempo (*this);

    const auto settings = readBlockSettings (*this);
    setBlockTargets (*this);

    // Has to come before the engine, which writes over the input and would feed a NaN back through
    // the delay lines.
    const auto blockInputPeak = mainInputPeak (buffer, mainChannels);
    auto blockDuckPeak = 0.0f;
    // The set is loaded once per block, so a change of choice takes effect between blocks. The
    // engine reports its ducking peak through the last argument.
    engineFor (selectedInstructionSet.load (std::memory_order_relaxed)) (*this, settings, channels, numSamples, blockDuckPeak);

    raisePeak (inputPeak, blockInputPeak);
    raisePeak (outputPeak, magnitudeFromBits (largestMagnitudeBits (buffer, mainChannels)));
    raisePeak (duckPeak, blockDuckPeak);
}

// Uses the parameters rather than the smoothed values. With 50 % feedback and 500 ms, the echoes
// need about 9.97 repeats to fall by 60 dB, which gives roughly 5.03 s.
double NimbrelProcessor::getTailLengthSeconds() const
{
    return DelayRules::tailLengthSeconds (isOn (bypassParam), feedbackParam->load(), computeDelayTimeMs());
}

bool canRunEngineInstructionSet (EngineInstructionSet set) noexcept
{
    if (set == EngineInstructionSet::baseline)
        return true;

#if NIMBREL_AVX2_ENGINE
    // The check also asks whether the system saves the AVX registers on a task switch.
    __builtin_cpu_init();
    // The explicit initialisation before this query matters because selectedInstructionSet calls
    // here while the module is still loading.
    return set == EngineInstructionSet::avx2 && __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

EngineInstructionSet engineInstructionSet() noexcept
{
    return selectedInstructionSet.load (std::memory_order_relaxed);
}

bool useEngineInstructionSet (EngineInstructionSet set) noexcept
{
    // Refused before the store, because engineFor would otherwise run AVX2 code on a CPU that
    // stops at its first such instruction.
    if (! canRunEngineInstructionSet (set))
        return false;

    // Relaxed order is enough: the value stands alone and publishes no other data.
    selectedInstructionSet.store (set, std::memory_order_relaxed);
    return true;
}

const char* engineInstructionSetName (EngineInstructionSet set) noexcept
{
    return set == EngineInstructionSet::avx2 ? "avx2" : "baseline";
}
