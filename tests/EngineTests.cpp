/*
 * Renders generated signals through the real processor and compares what comes out with
 * predictions from the delay, gain and tail rules, which are themselves checked against fixed
 * numbers first. Engine tests couple settings, a processor and a play head in a rig; its render
 * call feeds the input in a repeating pattern of block sizes and hands each block's start to an
 * optional callback, through which parameters change mid-run. The output is then measured by
 * level, peak or echo position, or compared bit for bit with a second render. Several tests also
 * read the processor's smoothers, phases, filters and meters directly, so they depend on its
 * internals as well as its sound.
 */
#include "EngineTestRig.h"
#include "processor/DelayRules.h"
#include "processor/EngineInstructionSetOverride.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace EngineTestRig;

namespace
{
    // Taking the base by value leaves shared presets untouched. Changes go at the end, so a
    // parameter named in both lists occurs twice, with the override after the preset's entry.
    Values with (Values base, const Values& changes)
    {
        for (const auto& change : changes)
            base.push_back (change);

        return base;
    }

    /** The sample at which the echo of an input at sample 0 arrives for a delay in ms. */
    double echoSample (float delayMs, double sampleRate)
    {
        // Stays in float until the return and keeps the fraction: 375 ms at 44100 Hz gives
        // 16537.5, between two samples. Callers therefore compare positions with a tolerance.
        return static_cast<float> (sampleRate) * (delayMs * 0.001f);
    }

    /** Energy around an expected echo position, per side. */
    struct SideLevels
    {
        double left;
        double right;
    };

    // The window runs from centre - halfWidth up to centre + halfWidth. Callers pass the middle of
    // the expected echo and half its length, so the window covers the echo alone.
    SideLevels levelsAt (const Signal& s, int centre, int halfWidth)
    {
        return { rms (s.left, centre - halfWidth, centre + halfWidth), rms (s.right, centre - halfWidth, centre + halfWidth) };
    }

    constexpr double rate = 44100.0;

    /** Parameter changes applied by the first block that starts at or after each position. */
    using ChangeList = std::vector<std::pair<int, Values>>;

    // The list must be sorted by position, because one iterator walks through it alongside the
    // blocks and never goes back.
    Signal renderWithChanges (const Values& settings, const RigOptions& options, const Signal& input,
                              const std::vector<int>& blockPattern, const ChangeList& changes)
    {
        Rig rig (settings, options);
        auto applied = changes.begin();

        return rig.render (input, blockPattern, nullptr, [&] (int start) {
            // The iterator outlives each call, so a change is applied once, and one block start
            // can catch up on several. With blocks of 512, a change at 3000 takes effect at 3072.
            for (; applied != changes.end() && applied->first <= start; ++applied)
                apply (rig.processor, applied->second);
        });
    }

    /** Everything at once: every routing, modulation, saturation, ducking, glides and a bypass. */
    const ChangeList everyStageChanges {
        { 3000, { { ParamID::timeMs, 80.0f }, { ParamID::sync, 0.0f } } },
        { 9000, { { ParamID::mode, 2.0f }, { ParamID::feedback, 90.0f } } },
        { 20000, { { ParamID::tone, 900.0f }, { ParamID::saturation, 1.0f }, { ParamID::ducking, 0.8f } } },
        { 40000, { { ParamID::bypass, 1.0f } } },
        { 50000, { { ParamID::bypass, 0.0f }, { ParamID::mode, 3.0f }, { ParamID::hpf, 600.0f } } },
        { 60000, { { ParamID::mode, 1.0f } } },
        { 70000, { { ParamID::modDepth, 8.0f }, { ParamID::modRate, 2.0f }, { ParamID::mix, 100.0f } } },
    };

    /** Runs the engine in one instruction set while it lives, then in the one that ran before. */
    class ScopedInstructionSet
    {
    public:
        explicit ScopedInstructionSet (EngineInstructionSet set)
            : supported (useEngineInstructionSet (set))
        {
        }

        ~ScopedInstructionSet()
        {
            useEngineInstructionSet (previous);
        }

        // Tells whether the requested set could be selected. Check it before rendering, or the
        // result may come from a different set than the one asked for.
        const bool supported;

    private:
        const EngineInstructionSet previous = engineInstructionSet();
    };
} // namespace

// Checks the conversion from tempo and note division to milliseconds, the limits of 1 and 2000 ms,
// and what happens to unusable tempos and indices.
TEST (DelayRules, DelayTimeFormula)
{
    struct Case
    {
        const char* label;
        bool sync;
        float division;
        float timeMs;
        double bpm;
        float expectedMs;
    };

    // A quarter note lasts 60000 / bpm ms, and the division scales it: 1/8D is 0.75 of a quarter,
    // so 138 bpm gives 434.783 * 0.75 = 326.087 ms. The rows at 1 bpm would come to many seconds
    // and therefore end at the 2000 ms limit. Indices outside 0 to 7 take the nearest end: -3 acts
    // as 0 and 9 as 7.
    const std::vector<Case> cases {
        { "1/2 at 120", true, 0, 375, 120, 1000.0f },
        { "1/4 at 120", true, 1, 375, 120, 500.0f },
        { "1/4D at 120", true, 2, 375, 120, 750.0f },
        { "1/8 at 120", true, 3, 375, 120, 250.0f },
        { "1/8D at 120", true, 4, 375, 120, 375.0f },
        { "1/8T at 120", true, 5, 375, 120, 166.666667f },
        { "1/16 at 120", true, 6, 375, 120, 125.0f },
        { "1/16D at 120", true, 7, 375, 120, 187.5f },
        { "1/8D before any tempo", true, 4, 375, 138, 326.086957f },
        { "1/2 at 30 bpm is limited", true, 0, 375, 30, 2000.0f },
        { "tempo 0 counts as 1 bpm", true, 7, 375, 0, 2000.0f },
        { "negative tempo counts as 1 bpm", true, 6, 375, -20, 2000.0f },
        { "a tempo that is not a number counts as 1 bpm", true, 6, 375, std::nan (""), 2000.0f },
        { "division index below the list", true, -3, 375, 120, 1000.0f },
        { "division index above the list", true, 9, 375, 120, 187.5f },
        { "free time", false, 4, 1234.5f, 120, 1234.5f },
        { "free time is limited below", false, 4, 0.2f, 120, 1.0f },
        { "free time is limited above", false, 4, 2500.0f, 120, 2000.0f },
    };

    for (const auto& row : cases)
        EXPECT_NEAR (DelayRules::delayTimeMs (row.sync, row.division, row.timeMs, row.bpm), row.expectedMs, 1.0e-3) << row.label;
}

// Checks the limits on both filter cutoffs, the decibel conversion of the output gain and sample
// points of the saturation make-up gain.
TEST (DelayRules, CutoffGainAndMakeupRules)
{
    // The tone cutoff stops at 0.45 of the sample rate: 32000 * 0.45 = 14400 Hz, whatever higher
    // value is requested.
    EXPECT_EQ (DelayRules::toneCutoffHz (18000.0f, 32000.0), 14400.0f);
    EXPECT_EQ (DelayRules::toneCutoffHz (150.0f, 44100.0), 200.0f);
    EXPECT_EQ (DelayRules::toneCutoffHz (6000.0f, 44100.0), 6000.0f);
    EXPECT_EQ (DelayRules::lowCutCutoffHz (800.0f, 44100.0), 800.0f);
    EXPECT_EQ (DelayRules::lowCutCutoffHz (5.0f, 44100.0), 20.0f);
    // At a sample rate of 300 Hz, Nyquist is 150 Hz, below the usual 200 Hz floor of the tone
    // control. The limit tied to the sample rate has to win over that floor.
    EXPECT_LT (DelayRules::toneCutoffHz (150.0f, 300.0), 150.0f) << "never at or above Nyquist";

    EXPECT_FLOAT_EQ (DelayRules::outputGain (0.0f), 1.0f);
    // Decibels convert as 10^(dB / 20), so -6 dB is 0.501187 and +12 dB is 3.981072.
    EXPECT_NEAR (DelayRules::outputGain (-6.0f), 0.501187f, 1.0e-6);
    EXPECT_NEAR (DelayRules::outputGain (12.0f), 3.981072f, 1.0e-5);
    // The plain formula would give 0.000001 here. The exact comparison demands true silence at
    // this setting.
    EXPECT_EQ (DelayRules::outputGain (-120.0f), 0.0f);

    // Pairs of saturation amount and expected gain. The second row sits just above zero to show
    // that the curve joins 1.0 without a step when saturation is first turned up.
    const std::vector<std::pair<float, float>> makeups { { 0.0f, 1.0f }, { 0.0001f, 1.0f }, { 0.25f, 1.0514f }, { 0.5f, 1.2252f }, { 0.75f, 1.6042f }, { 1.0f, 2.4868f } };

    for (const auto& [amount, expected] : makeups)
        EXPECT_NEAR (DelayRules::makeupGain (amount), expected, 1.0e-4) << amount;
}

// The tail is the time the repeats need to fall by 60 dB, plus 0.05 s, with a cap at 60 s.
TEST (DelayRules, TailLength)
{
    struct Case
    {
        const char* label;
        bool bypassed;
        float feedback;
        float delayMs;
        double expected;
    };

    // The number of repeats is log(0.001) / log(feedback). For 35 % that is 6.58, times 0.326087 s
    // plus 0.05 s makes 2.1956 s. At 95 % it is about 134.7 repeats, or 269 s at 2000 ms, which
    // the cap cuts to 60. Feedback under 1 % and bypass leave just the 0.05 s.
    const std::vector<Case> cases {
        { "defaults", false, 35.0f, 326.086957f, 2.1956 },
        { "feedback below 1 %", false, 0.9f, 500.0f, 0.05 },
        { "feedback 0", false, 0.0f, 2000.0f, 0.05 },
        { "95 % at 2000 ms is capped", false, 95.0f, 2000.0f, 60.0 },
        { "bypassed", true, 95.0f, 2000.0f, 0.05 },
        { "1 % at 1 ms is at least the ramps", false, 1.0f, 1.0f, 0.0515 },
    };

    for (const auto& row : cases)
        EXPECT_NEAR (DelayRules::tailLengthSeconds (row.bypassed, row.feedback, row.delayMs), row.expected, 1.0e-4) << row.label;
}

// The tail length is asked for on a second thread while this one renders, and it must stay finite
// throughout and end up using the tempo the play head reported.
TEST (Engine, TailLengthFollowsTheParametersFromAnyThread)
{
    Rig rig (with (cleanEcho, { { ParamID::sync, 1.0f }, { ParamID::division, 4.0f }, { ParamID::feedback, 35.0f } }));
    EXPECT_NEAR (rig.processor.getTailLengthSeconds(), 2.1956, 1.0e-4);

    setParameter (rig.processor, ParamID::bypass, 1.0f);
    EXPECT_EQ (rig.processor.getTailLengthSeconds(), 0.05);
    setParameter (rig.processor, ParamID::bypass, 0.0f);

    // Both flags are atomic because two threads touch them. The thread holds references to them
    // and to the rig, so it must be joined before this scope ends. Use no ASSERT between its start
    // and the join: the early return would destroy a joinable thread, which terminates the
    // program.
    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::thread asker ([&] {
        while (running)
            if (! std::isfinite (rig.processor.getTailLengthSeconds()))
                allFinite = false;
    });

    // Set before the render, so the new tempo reaches the processor through the blocks while the
    // other thread keeps asking.
    rig.playHead.bpm = 60.0;
    rig.render (noise (samplesOf (0.5, rate), 0.5f, samplesOf (0.5, rate)), { 64 });
    running = false;
    asker.join();

    EXPECT_TRUE (allFinite);
    // At 60 bpm a quarter lasts 1 s and 1/8D lasts 0.75 s, so 6.58 repeats plus 0.05 s come to
    // about 4.985 s.
    EXPECT_NEAR (rig.processor.getTailLengthSeconds(), std::log (0.001) / std::log (0.35) * 0.75 + 0.05, 1.0e-4)
        << "the tempo the host reported while playing";
}

// Sends an impulse through free and synced delays at two sample rates and looks for the echo where
// the delay rule puts it.
TEST (Engine, EchoArrivesWhereTheDelayTimePredicts)
{
    struct Case
    {
        bool sync;
        float division;
        double bpm;
        float timeMs;
    };

    // Free times at both limits and in between, then two synced rows with unusable tempos. Those
    // count as 1 bpm and so end at the 2000 ms limit.
    std::vector<Case> cases { { false, 0, 120, 1.0f }, { false, 0, 120, 375.0f }, { false, 0, 120, 2000.0f }, { true, 7, 0, 375.0f }, { true, 5, -10, 375.0f } };

    // Adds all eight divisions at two tempos. 97 bpm yields delays that are not round numbers of
    // milliseconds, for example about 618.6 ms for a quarter.
    for (int division = 0; division < 8; ++division)
        for (const auto bpm : { 120.0, 97.0 })
            cases.push_back ({ true, static_cast<float> (division), bpm, 375.0f });

    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        for (const auto& row : cases)
        {
            RigOptions options;
            options.sampleRate = sampleRate;
            options.bpm = row.bpm;
            Rig rig (with (cleanEcho, { { ParamID::sync, row.sync ? 1.0f : 0.0f }, { ParamID::division, row.division }, { ParamID::timeMs, row.timeMs } }),
                     options);

            // The tempo arrives with the first block; the delay then glides there, so ask for it from a settled state.
            rig.render (silence (64));
            // Must come after the block that delivered the tempo. Without it the impulse would
            // enter while the delay still moves and its echo would land off the predicted sample.
            rig.processor.prepareToPlay (sampleRate, 512);

            const auto expectedMs = DelayRules::delayTimeMs (row.sync, row.division, row.timeMs, row.bpm);
            const auto expected = echoSample (expectedMs, sampleRate);
            // The 64 extra samples leave room for the echo and its interpolated neighbours behind
            // the predicted position.
            const auto out = rig.render (impulse (static_cast<int> (expected) + 64, 1.0f, 1.0f));
            const auto label = juce::String (sampleRate) + " Hz, sync " + juce::String (row.sync ? 1 : 0) + ", division "
                               + juce::String (row.division) + ", " + juce::String (row.bpm) + " bpm, "
                               + juce::String (row.timeMs) + " ms";

            EXPECT_EQ (rig.processor.computeDelayTimeMs(), expectedMs) << label;
            EXPECT_FLOAT_EQ (rig.processor.displayedDelayMs.load(), expectedMs) << label;
            // The search starts at sample 1 to skip the impulse itself. Two samples of tolerance
            // cover fractional delays, whose energy is spread over neighbouring samples.
            EXPECT_NEAR (loudestSample (out.left, 1, out.size()), expected, 2.0) << label;
            EXPECT_NEAR (loudestSample (out.right, 1, out.size()), expected, 2.0) << label;
            // Stops three samples short of the prediction so that the interpolated onset of the
            // echo does not count as an early one.
            EXPECT_LT (peak (out.left, 1, static_cast<int> (expected) - 3), 1.0e-3f) << label << ": nothing before the echo";
            EXPECT_TRUE (isClean (out)) << label;
        }
    }
}

TEST (Engine, ModulationPhasesStepOncePerSampleAndWrapAt2Pi)
{
    // Each oscillator adds its step every sample and wraps at 2 pi; over a few seconds each wraps many times.
    const auto modRate = 2.0f;
    // The uneven blocks include a single sample, so a phase that advanced per block or per chunk
    // instead of per sample would drift from the expected count.
    Rig rig ({ { ParamID::modDepth, 5.0f }, { ParamID::modRate, modRate } });
    const auto length = samplesOf (3.0, rate);
    rig.render (noise (length, 0.5f, length), { 100, 16, 1, 333 });

    const auto twoPi = 6.2831855f;
    // Kept in float and multiplied in the same order as the expected steps below. The comparison
    // is exact, so changing the precision or the order of these products can change the last bit.
    const auto perSample = twoPi / static_cast<float> (rate);
    struct Oscillator
    {
        const char* name;
        float start;
        float step;
        float actual;
    };

    // The slow pair follows the rate parameter, the right one at 0.85 of it and a quarter turn
    // ahead. The fast pair runs at fixed 5.3 and 6.7 Hz. Different starts and speeds keep the two
    // sides from moving together.
    const std::vector<Oscillator> oscillators {
        { "slow left", 0.0f, perSample * modRate, rig.processor.slowPhaseL },
        { "slow right", juce::MathConstants<float>::halfPi, perSample * modRate * 0.85f, rig.processor.slowPhaseR },
        { "fast left", 0.0f, perSample * 5.3f, rig.processor.fastPhaseL },
        { "fast right", 1.1f, perSample * 6.7f, rig.processor.fastPhaseR },
    };

    for (const auto& oscillator : oscillators)
    {
        auto phase = oscillator.start;

        for (int i = 0; i < length; ++i)
        {
            phase += oscillator.step;
            // One subtraction is enough because a step is far smaller than a full turn. At 2 Hz
            // the slow left phase wraps about six times in the three seconds.
            phase = phase >= twoPi ? phase - twoPi : phase;
        }

        // Adding single steps instead of multiplying by the length reproduces the accumulated
        // float rounding, which is what makes an exact match possible.
        EXPECT_EQ (oscillator.actual, phase) << oscillator.name;
    }
}

// Changes the delay from 300 to 400 ms under a steady tone and checks the displayed value, the
// smoothness of the echo and the end of the glide.
TEST (Engine, DelayTimeChangeGlides)
{
    Rig rig (with (cleanEcho, { { ParamID::timeMs, 300.0f } }));
    const auto tone = sine (samplesOf (1.5, rate), 440.0, rate, 0.5f);
    const auto change = samplesOf (0.5, rate);
    // The steepest step a sine can take between samples is its amplitude times its phase step: 0.5
    // * 0.0627 = 0.0313.
    const auto toneStep = 0.5f * static_cast<float> (juce::MathConstants<double>::twoPi * 440.0 / rate);

    // Blocks start at multiples of 512, so the change lands at sample 22528, the first start not
    // before 22050. Later blocks just set the same value again.
    const auto out = rig.render (tone, { 512 }, nullptr, [&] (int start) {
        if (start >= change)
            setParameter (rig.processor, ParamID::timeMs, 400.0f);
    });

    EXPECT_FLOAT_EQ (rig.processor.displayedDelayMs.load(), 400.0f) << "the display follows at once";
    // Measured from 0.31 s on, past the onset of the first echo at 0.3 s, which is not part of the
    // glide.
    EXPECT_LT (largestStep (out.left, samplesOf (0.31, rate), out.size()), toneStep * 1.5f) << "the echo bends, it never jumps";
    EXPECT_NEAR (rig.processor.delayMsSmoother.getCurrentValue(), 400.0f, 1.0e-3f);
    EXPECT_TRUE (isClean (out));
}

// Feeds a burst to one side and checks on which side the first and the second echo sound in each
// routing.
TEST (Engine, RoutingSendsEachEchoToItsSide)
{
    struct Case
    {
        const char* mode;
        float modeIndex;
        bool firstLeft, firstRight, secondLeft, secondRight;
    };

    // Stereo and Mid/Side keep a left-only input on the left. Ping-Pong and Cross move the second
    // echo to the right, so with this input they show the same pattern.
    const std::vector<Case> cases {
        { "Stereo", 0, true, false, true, false },
        { "Ping-Pong", 1, true, false, false, true },
        { "Cross", 2, true, false, false, true },
        { "Mid/Side", 3, true, false, true, false },
    };

    // Room for the burst and three repeats. The 20 ms burst is much shorter than the 100 ms delay,
    // so neighbouring echoes never overlap.
    const auto delay = samplesOf (0.1, rate);
    const auto burst = sine (4 * delay, 1000.0, rate, 0.5f, 0, samplesOf (0.02, rate), true);

    for (const auto& row : cases)
    {
        Rig rig (with (cleanEcho, { { ParamID::mode, row.modeIndex }, { ParamID::timeMs, 100.0f }, { ParamID::feedback, 50.0f } }));
        const auto out = rig.render (burst);
        const auto half = samplesOf (0.01, rate);
        // An echo of the 882-sample burst starts at the delay, so a centre 441 samples later with
        // the same half width spans it exactly, here from 4410 to 5292.
        const auto first = levelsAt (out, delay + half, half);
        const auto second = levelsAt (out, 2 * delay + half, half);
        const auto burstLevel = rms (burst.left, 0, 2 * half);
        // A tenth of the burst level leaves room for quieter echoes. Ping-Pong feeds on the mono
        // sum, which halves a one-sided burst, and 50 % feedback halves it again, so its second
        // echo is at about a quarter.
        const auto sounds = [&] (double level) { return level > 0.1 * burstLevel; };

        EXPECT_EQ (sounds (first.left), row.firstLeft) << row.mode;
        EXPECT_EQ (sounds (first.right), row.firstRight) << row.mode;
        EXPECT_EQ (sounds (second.left), row.secondLeft) << row.mode;
        EXPECT_EQ (sounds (second.right), row.secondRight) << row.mode;
        // The quieter side has to be far below the threshold used above, which rules out faint
        // leakage between the sides.
        EXPECT_LT (std::min (first.left, first.right), 1.0e-4 * burstLevel) << row.mode << ": the silent side stays silent";
        EXPECT_LT (std::min (second.left, second.right), 1.0e-4 * burstLevel) << row.mode;
        EXPECT_TRUE (isClean (out)) << row.mode;
    }
}

// Measures four successive echoes and checks that each is the previous one times the feedback, in
// each routing.
TEST (Engine, FeedbackSetsTheDecayPerRepeat)
{
    const auto delay = samplesOf (0.1, rate);
    const auto half = samplesOf (0.01, rate);
    const auto burst = sine (6 * delay, 1000.0, rate, 0.5f, 0, 2 * half);
    const auto burstLevel = rms (burst.left, 0, 2 * half);

    for (const auto mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        for (const auto feedback : { 0.0f, 50.0f, 95.0f })
        {
            Rig rig (with (cleanEcho, { { ParamID::mode, mode }, { ParamID::timeMs, 100.0f }, { ParamID::feedback, feedback } }));
            const auto out = rig.render (burst);
            const auto label = juce::String ("mode ") + juce::String (mode) + ", feedback " + juce::String (feedback);

            // Ping-Pong starts from the mono sum, so its first echo is the burst itself on the left only.
            std::vector<double> echoes;

            for (int n = 1; n <= 4; ++n)
            {
                const auto levels = levelsAt (out, n * delay + half, half);
                // Adding the energy of both sides makes the measure independent of where a routing
                // puts the echo, so one formula serves all modes.
                echoes.push_back (std::sqrt (levels.left * levels.left + levels.right * levels.right));
            }

            // Equal levels on two sides combine to sqrt(2) times one side. Ping-Pong's first echo
            // sounds on one side only and has no such factor.
            const auto firstExpected = mode == 1.0f ? burstLevel : burstLevel * std::sqrt (2.0);

            // Index 0 is the first echo, which feedback has not touched yet: pow(x, 0) is 1 even
            // for 0 % feedback. At 95 % the expected ratios are 1, 0.95, 0.9025 and 0.857.
            for (size_t n = 0; n < echoes.size(); ++n)
                EXPECT_NEAR (echoes[n] / firstExpected, std::pow (feedback * 0.01, static_cast<double> (n)), 0.01)
                    << label << ", repeat " << n;

            EXPECT_TRUE (isClean (out)) << label;
        }
    }
}

// Drives the feedback loop with full-scale noise for eight seconds at the highest feedback used
// here, with and without saturation, and checks that the level stops growing.
TEST (Engine, HighFeedbackStaysBounded)
{
    for (const auto saturation : { 0.0f, 1.0f })
    {
        for (const auto mode : { 0.0f, 1.0f, 2.0f, 3.0f })
        {
            Rig rig (with (cleanEcho, { { ParamID::mode, mode }, { ParamID::timeMs, 50.0f }, { ParamID::feedback, 95.0f }, { ParamID::saturation, saturation }, { ParamID::modDepth, 8.0f } }));
            const auto length = samplesOf (8.0, rate);
            const auto out = rig.render (noise (length, 1.0f, length));
            const auto label = juce::String ("saturation ") + juce::String (saturation) + ", mode " + juce::String (mode);
            // After 4 s the noise has gone round 80 times at 50 ms, and 0.95^80 is about 0.016, so
            // the build-up is practically complete before this first measurement.
            const auto middle = rms (out.left, samplesOf (4.0, rate), samplesOf (5.0, rate));
            const auto end = rms (out.left, samplesOf (7.0, rate), length);

            EXPECT_TRUE (isClean (out)) << label;
            EXPECT_LT (end, middle * 1.2) << label << ": the level has settled";
            // Input peaks of 1 repeated at 95 % add up to at most 1 / (1 - 0.95) = 20. The make-up
            // gain scales that limit: about 49.7 at full saturation.
            EXPECT_LT (peak (out.left, 0, length), 20.0f * DelayRules::makeupGain (saturation)) << label;
        }
    }
}

// Sends steady tones through the echo to check that each filter passes one side of its cutoff and
// removes the other.
TEST (Engine, FiltersShapeTheEcho)
{
    struct Case
    {
        const char* label;
        float hpf;
        float tone;
        double hz;
        bool passes;
    };

    // Each pair moves one cutoff and parks the other at the far end of its range, so a failing row
    // points at a single filter.
    const std::vector<Case> cases {
        { "above the low-cut", 400.0f, 18000.0f, 4000.0, true },
        { "below the low-cut", 400.0f, 18000.0f, 40.0, false },
        { "below the tone", 20.0f, 1000.0f, 100.0, true },
        { "above the tone", 20.0f, 1000.0f, 8000.0, false },
    };

    for (const auto& row : cases)
    {
        Rig rig (with (cleanEcho, { { ParamID::hpf, row.hpf }, { ParamID::tone, row.tone }, { ParamID::timeMs, 50.0f } }));
        const auto length = samplesOf (1.0, rate);
        const auto out = rig.render (sine (length, row.hz, rate, 0.5f));
        // The divisor is the RMS of a sine with amplitude 0.5. Only the second half second counts,
        // after the echo has started and the filters have settled.
        const auto gain = rms (out.left, samplesOf (0.5, rate), length) / (0.5 / std::sqrt (2.0));

        // A first-order slope would still leave about 0.1 a decade below the cutoff, so the limit
        // of 0.05 in the other branch asks for a steeper filter.
        if (row.passes)
            EXPECT_NEAR (gain, 1.0, 0.03) << row.label;
        else
            EXPECT_LT (gain, 0.05) << row.label;

        EXPECT_TRUE (isClean (out)) << row.label;
    }
}

// Holds the detector at a fixed level and measures how much of the echo remains, for the internal
// and the external source and for each side-chain layout. The expected values follow 1 - ducking *
// (level + sensitivity + 48) / 48 in dB, with the fraction not below 0. At -24 dB with +12
// sensitivity that is 1 - 36 / 48 = 0.25. An absent or silent side-chain counts as -60 dB, so +24
// gives 1 - 12 / 48 = 0.75 and +12 just gives 1.
TEST (Engine, DuckingFollowsTheDetectorLevel)
{
    struct Case
    {
        const char* label;
        SidechainLayout layout;
        bool external;
        bool feedSidechain;
        float detectorLevel;
        float ducking;
        float sensitivity;
        float expectedKeep;
        bool expectedPresent;
    };

    // A steady detector level: DC on the detector input, which the low-cut keeps out of the echo.
    const std::vector<Case> cases {
        { "internal, -12 dB", SidechainLayout::disabled, false, false, 0.25119f, 1.0f, 0.0f, 0.25f, false },
        { "internal, -24 dB", SidechainLayout::disabled, false, false, 0.063096f, 1.0f, 0.0f, 0.5f, false },
        { "internal, -24 dB, sens -12", SidechainLayout::disabled, false, false, 0.063096f, 1.0f, -12.0f, 0.75f, false },
        { "internal, -24 dB, sens +12", SidechainLayout::disabled, false, false, 0.063096f, 1.0f, 12.0f, 0.25f, false },
        { "internal, -12 dB, half ducking", SidechainLayout::disabled, false, false, 0.25119f, 0.5f, 0.0f, 0.625f, false },
        { "internal, no ducking", SidechainLayout::disabled, false, false, 0.25119f, 0.0f, 0.0f, 1.0f, false },
        { "internal ignores a side-chain", SidechainLayout::stereo, false, true, 0.5f, 1.0f, 0.0f, 1.0f, true },
        { "external stereo, -12 dB", SidechainLayout::stereo, true, true, 0.25119f, 1.0f, 0.0f, 0.25f, true },
        { "external mono, -24 dB", SidechainLayout::mono, true, true, 0.063096f, 1.0f, 0.0f, 0.5f, true },
        { "external, bus disabled", SidechainLayout::disabled, true, true, 0.25119f, 1.0f, 0.0f, 1.0f, false },
        { "external, silent side-chain, sens 12", SidechainLayout::stereo, true, false, 0.0f, 1.0f, 12.0f, 1.0f, true },
        { "external, absent, sens 24 floors at -60 dB", SidechainLayout::disabled, true, false, 0.0f, 1.0f, 24.0f, 0.75f, false },
    };

    const auto length = samplesOf (1.5, rate);
    // About -60 dB, too quiet to cause ducking by itself, so the probe measures the gain without
    // disturbing the detector.
    const auto probe = 0.001f;

    for (const auto& row : cases)
    {
        RigOptions options;
        options.sidechain = row.layout;
        const auto settings = with (cleanEcho, { { ParamID::duckSource, row.external ? 1.0f : 0.0f }, { ParamID::ducking, row.ducking }, { ParamID::duckSens, row.sensitivity }, { ParamID::hpf, 200.0f }, { ParamID::timeMs, 20.0f } });
        Rig rig (settings, options);

        // The echo probe is a small tone; DC sets the detector level without reaching the echo.
        auto input = sine (length, 2000.0, rate, probe);
        // The signal is handed over in every row, including those with the bus disabled, where it
        // must have no influence.
        const auto sidechain = constant (length, row.feedSidechain ? row.detectorLevel : 0.0f);

        // The offset goes on the main input only when that is what the detector should hear. The
        // row that feeds a side-chain to the internal detector skips it, which leaves just the
        // probe there and expects no ducking.
        if (! row.external && ! row.feedSidechain)
            for (auto* channel : { &input.left, &input.right })
                for (auto& x : *channel)
                    x += row.detectorLevel;

        const auto out = rig.render (input, { 512 }, &sidechain);
        // The first second lets the echo start and the detector and gain settle. The divisor is
        // the RMS of the probe, so the ratio is the gain kept.
        const auto keep = rms (out.left, samplesOf (1.0, rate), length) / (probe / std::sqrt (2.0));

        EXPECT_NEAR (keep, row.expectedKeep, 0.02) << row.label;
        EXPECT_EQ (rig.processor.sidechainPresent.load(), row.expectedPresent) << row.label;
        // The meter shows the share removed rather than the share kept: 0.25 kept reads as 0.75.
        EXPECT_NEAR (takePeak (rig.processor.duckPeak), 1.0f - row.expectedKeep, 0.02) << row.label << ": ducking meter";
        EXPECT_TRUE (isClean (out)) << row.label;
    }
}

// Cuts the external side-chain to silence halfway and checks that the echo is held down before and
// returns to full level after.
TEST (Engine, DuckingReleasesWhenTheSidechainFallsSilent)
{
    RigOptions options;
    options.sidechain = SidechainLayout::stereo;
    Rig rig (with (cleanEcho, { { ParamID::duckSource, 1.0f }, { ParamID::ducking, 1.0f }, { ParamID::duckRelease, 50.0f }, { ParamID::timeMs, 20.0f } }),
             options);

    const auto length = samplesOf (2.0, rate);
    const auto silentFrom = samplesOf (1.0, rate);
    const auto input = sine (length, 2000.0, rate, 0.1f);
    auto sidechain = constant (length, 0.5f);

    // Only the samples change, not the bus, so the engine sees a connected side-chain that happens
    // to be silent.
    for (auto* channel : { &sidechain.left, &sidechain.right })
        std::fill (channel->begin() + silentFrom, channel->end(), 0.0f);

    const auto out = rig.render (input, { 512 }, &sidechain);
    const auto probeLevel = 0.1 / std::sqrt (2.0);

    // 0.5 is about -6 dB, so the gain is 1 - 42 / 48 = 0.125.
    EXPECT_NEAR (rms (out.left, samplesOf (0.5, rate), silentFrom) / probeLevel, 0.125, 0.02) << "ducked at -6 dB";
    // Measuring begins 0.6 s after the cut, twelve times the 50 ms release, so the envelope has
    // run out.
    EXPECT_NEAR (rms (out.left, samplesOf (1.6, rate), length) / probeLevel, 1.0, 0.01) << "released";
    EXPECT_TRUE (rig.processor.sidechainPresent.load()) << "a silent side-chain is still present";
}

// Measures the direct sound and the echo separately for several mix and output settings.
TEST (Engine, MixLawAndOutputGain)
{
    struct Case
    {
        float mix;
        float outputDb;
        double dry;
        double wet;
    };

    // Below 50 % the dry part stays full while the wet part rises; above it the wet part stays
    // full while the dry part falls. So 25 % gives 1 and 0.5, and 75 % gives 0.5 and 1. The output
    // gain multiplies both.
    const std::vector<Case> cases {
        { 0.0f, 0.0f, 1.0, 0.0 },
        { 25.0f, 0.0f, 1.0, 0.5 },
        { 50.0f, 0.0f, 1.0, 1.0 },
        { 75.0f, 0.0f, 0.5, 1.0 },
        { 100.0f, 0.0f, 0.0, 1.0 },
        { 50.0f, -6.0f, 0.501187, 0.501187 },
        { 100.0f, 12.0f, 0.0, 3.981072 },
    };

    // The burst ends at 20 ms and its echo starts at 100 ms, so dry and wet can be read from two
    // separate windows of one render.
    const auto delay = samplesOf (0.1, rate);
    const auto burstLength = samplesOf (0.02, rate);
    const auto burst = sine (2 * delay, 1000.0, rate, 0.2f, 0, burstLength);
    const auto burstLevel = rms (burst.left, 0, burstLength);

    for (const auto& row : cases)
    {
        Rig rig (with (cleanEcho, { { ParamID::mix, row.mix }, { ParamID::outputDb, row.outputDb }, { ParamID::timeMs, 100.0f } }));
        const auto out = rig.render (burst);
        const auto label = juce::String ("mix ") + juce::String (row.mix) + ", output " + juce::String (row.outputDb) + " dB";

        EXPECT_NEAR (rms (out.left, 0, burstLength) / burstLevel, row.dry, 1.0e-3) << label << ": dry";
        // The tolerance grows with gains above 1, since an error in the echo is amplified along
        // with it: at +12 dB it is about 0.04.
        EXPECT_NEAR (rms (out.right, delay, delay + burstLength) / burstLevel, row.wet, 0.01 * std::max (1.0, row.wet)) << label << ": wet";
    }
}

// Switches the bypass on and off during a steady tone and looks for kinks, then freezes an
// impulse's echo in the lines and checks when it returns.
TEST (Engine, BypassCrossfadesWithoutClicksAndKeepsTheEchoes)
{
    const auto length = samplesOf (3.0, rate);
    const auto bypassOn = samplesOf (1.0, rate);
    const auto bypassOff = samplesOf (2.0, rate);
    const auto ramp = samplesOf (0.01, rate);
    const auto tone = sine (length, 440.0, rate, 0.5f);
    // The largest second difference of a sine is its amplitude times the squared phase step, here
    // 0.5 * 0.0627^2, or about 0.002. A kink shows up in this measure even where the signal has no
    // plain jump.
    const auto toneBend = 0.5f * static_cast<float> (std::pow (juce::MathConstants<double>::twoPi * 440.0 / rate, 2.0));

    for (const auto mix : { 21.0f, 50.0f, 100.0f })
    {
        Rig rig (with (cleanEcho, { { ParamID::mix, mix }, { ParamID::feedback, 60.0f }, { ParamID::timeMs, 230.0f }, { ParamID::outputDb, -3.0f } }));
        // The parameter is set before every block, so both switches take effect at the first block
        // start at or after their sample, up to 63 samples late.
        const auto out = rig.render (tone, { 64 }, nullptr, [&] (int start) { setParameter (rig.processor, ParamID::bypass, start >= bypassOn && start < bypassOff ? 1.0f : 0.0f); });
        const auto label = juce::String ("mix ") + juce::String (mix);

        // The echoes of a steady tone add up to a tone of the same pitch: a clean crossfade between it and the
        // input steps no further than either of them does.
        const auto bound = 1.5f * std::max (largestBend (out.left, bypassOn - samplesOf (0.2, rate), bypassOn), toneBend) + 1.0e-3f;
        // The window opens one ramp early and closes three ramps after the switch, 1323 samples,
        // which covers the late block start and the whole 441-sample crossfade.
        EXPECT_LT (largestBend (out.left, bypassOn - ramp, bypassOn + 3 * ramp), bound) << label << ": into bypass";
        EXPECT_LT (largestBend (out.left, bypassOff - ramp, bypassOff + 3 * ramp), bound) << label << ": out of bypass";

        auto exact = true;

        // Starts two ramps after the switch: at most 63 samples of waiting plus 441 of ramp fit
        // well within 882. The equality is exact, so even a gain a hair away from 1 would fail.
        for (int i = bypassOn + 2 * ramp; i < bypassOff; ++i)
            exact = exact && out.left[static_cast<size_t> (i)] == tone.left[static_cast<size_t> (i)]
                    && out.right[static_cast<size_t> (i)] == tone.right[static_cast<size_t> (i)];

        EXPECT_TRUE (exact) << label << ": bypassed output is the input";
        EXPECT_TRUE (isClean (out)) << label;
    }

    // An echo in flight when the bypass engages is heard once it is released.
    Rig rig (with (cleanEcho, { { ParamID::feedback, 50.0f }, { ParamID::timeMs, 200.0f } }));
    const auto delay = samplesOf (0.2, rate);
    const auto freeze = samplesOf (0.25, rate);
    const auto release = samplesOf (1.25, rate);
    const auto out = rig.render (impulse (samplesOf (2.0, rate), 1.0f, 1.0f), { 64 }, nullptr, [&] (int start) { setParameter (rig.processor, ParamID::bypass, start >= freeze && start < release ? 1.0f : 0.0f); });

    // The lines stop once the ramp has reached full bypass and run again from the first sample of the release.
    const auto blockStart = [] (int sample) { return (sample + 63) / 64 * 64; };
    // The bypass at 11025 starts with the block at 11072. The ramp's last sample is 440 further
    // on, which makes 11512.
    const auto frozenAt = blockStart (freeze) + ramp - 1;
    // The release at 55125 takes effect at 55168, the next multiple of 64.
    const auto resumedAt = blockStart (release);

    EXPECT_GT (peak (out.left, delay - 4, delay + 4), 0.5f) << "the first echo, before the bypass";
    EXPECT_EQ (peak (out.left, frozenAt, resumedAt), 0.0f) << "nothing but the silent input while bypassed";
    const auto held = loudestSample (out.left, resumedAt, resumedAt + delay);
    // The second echo was due at 17640 and had 17640 - 11512 = 6128 samples to go when the lines
    // stopped, so it should sound near 55168 + 6128 = 61296.
    EXPECT_NEAR (held, resumedAt + (2 * delay - frozenAt), 2.0) << "the second echo resumes where it froze";
    EXPECT_GT (std::abs (out.left[static_cast<size_t> (held)]), 0.25f);
}

TEST (Engine, BypassOnFromTheStartPassesTheInputExactly)
{
    Rig rig ({ { ParamID::bypass, 1.0f } });
    const auto length = samplesOf (0.5, rate);
    const auto input = noise (length, 0.8f, length);
    const auto out = rig.render (input, { 100 });

    // Whole channels are compared, first sample included. A crossfade into bypass at the start of
    // playback would fail here.
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
    EXPECT_FLOAT_EQ (takePeak (rig.processor.inputPeak), std::max (peak (input.left, 0, length), peak (input.right, 0, length)))
        << "the input meter also reads while bypassed";
}

// Runs the same signal through a mono bus and as equal stereo sides, and expects the mono output
// to match the left channel exactly in each routing.
TEST (Engine, MonoBusSoundsLikeTheLeftOfAStereoPairOfEqualSides)
{
    const auto length = samplesOf (0.5, rate);
    const auto stereoInput = noise (length, 0.8f, samplesOf (0.1, rate));
    Signal monoInput;
    monoInput.left = stereoInput.left;
    auto equalSides = stereoInput;
    equalSides.right = equalSides.left;

    for (const auto mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        const Values settings { { ParamID::mode, mode }, { ParamID::sync, 0.0f }, { ParamID::timeMs, 100.0f }, { ParamID::feedback, 50.0f } };
        RigOptions options;
        options.monoMain = true;
        Rig mono (settings, options);
        // Confirms that the mono layout really took effect. Otherwise the comparison would set one
        // stereo run against another and prove nothing.
        ASSERT_EQ (mono.bufferChannels(), 1);
        Rig stereo (settings);

        const auto monoOut = mono.render (monoInput);
        const auto stereoOut = stereo.render (equalSides);
        const auto label = juce::String ("mode ") + juce::String (mode);

        EXPECT_EQ (monoOut.left, stereoOut.left) << label;
        // The input noise ends at 0.1 s, so whatever sounds in this window is echo. Without the
        // check, two silent or dry outputs would also count as equal.
        EXPECT_GT (rms (monoOut.left, samplesOf (0.1, rate), samplesOf (0.2, rate)), 0.01) << label << ": it echoes";
        EXPECT_FLOAT_EQ (takePeak (mono.processor.inputPeak), peak (monoInput.left, 0, length)) << label;
        EXPECT_FLOAT_EQ (takePeak (mono.processor.outputPeak), peak (monoOut.left, 0, length)) << label;
        EXPECT_TRUE (isClean (monoOut)) << label;
    }
}

// Sends blocks without samples and blocks without channels and checks that neither touches the
// published values or the delay glide.
TEST (Engine, EmptyBlocksChangeNothing)
{
    Rig rig ({});
    rig.render (noise (1024, 0.5f, 1024));
    const auto displayed = rig.processor.displayedDelayMs.load();
    const auto bpm = rig.processor.hostBpm.load();
    // Read with a plain load, which leaves the stored peak as it is for the comparison after the
    // empty blocks.
    const auto inputPeak = rig.processor.inputPeak.load();
    const auto delayNow = rig.processor.delayMsSmoother.getCurrentValue();

    // Tempo, sync and delay time are all changed first, so an empty block that still ran the
    // parameter update would show up in the values checked below.
    rig.playHead.bpm = 90.0;
    setParameter (rig.processor, ParamID::sync, 0.0f);
    setParameter (rig.processor, ParamID::timeMs, 900.0f);

    juce::MidiBuffer midi;
    std::vector<float> storage (2, 0.0f);
    // The channel pointers refer to real floats although no sample should be touched, so both
    // buffers are built from valid memory.
    float* channels[] = { storage.data(), storage.data() + 1 };

    for (const auto& shape : { std::pair<int, int> { 2, 0 }, std::pair<int, int> { 0, 64 } })
    {
        juce::AudioBuffer<float> empty (channels, shape.first, shape.second);
        rig.processor.processBlock (empty, midi);
    }

    EXPECT_EQ (rig.processor.displayedDelayMs.load(), displayed);
    EXPECT_EQ (rig.processor.hostBpm.load(), bpm);
    EXPECT_EQ (rig.processor.inputPeak.load(), inputPeak);
    EXPECT_EQ (rig.processor.delayMsSmoother.getCurrentValue(), delayNow);
    // The unchanged current value alone could hide a new target that has been set but not yet
    // approached.
    EXPECT_FALSE (rig.processor.delayMsSmoother.isSmoothing());
}

TEST (Engine, BlockSizesGiveTheSameSoundWhenNothingGlides)
{
    // Sizes below, above and out of step with the 16-sample chunks, a large one, and a mix that
    // shifts the chunk boundaries from block to block.
    const std::vector<std::vector<int>> patterns { { 1 }, { 10 }, { 40 }, { 4096 }, { 7, 129, 1, 33, 500, 16, 3 } };
    const auto length = samplesOf (1.0, rate);
    const auto input = noise (length, 0.5f, samplesOf (0.3, rate));

    for (const auto mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        // Defaults: modulation, saturation, both filters and feedback all on.
        const Values settings { { ParamID::mode, mode }, { ParamID::ducking, 0.5f }, { ParamID::sync, 0.0f }, { ParamID::timeMs, 123.4f } };
        // The reference takes the whole second in one call, so its maximum block size has to be
        // raised to that length.
        RigOptions oneBlock;
        oneBlock.maxBlockSize = length;
        Rig reference (settings, oneBlock);
        const auto expected = reference.render (input, { length });

        for (const auto& pattern : patterns)
        {
            Rig rig (settings);
            const auto out = rig.render (input, pattern);
            // Exact equality works because the parameters are settled from the start. While they
            // glide, results depend on where chunks begin, which ChunkGridRestartsWithEveryBlock
            // covers.
            EXPECT_EQ (out.left, expected.left) << "mode " << mode << ", first block " << pattern.front();
            EXPECT_EQ (out.right, expected.right) << "mode " << mode << ", first block " << pattern.front();
            EXPECT_TRUE (isClean (out));
        }
    }
}

TEST (Engine, ChunkAtATimeSoundsLikeSampleAtATime)
{
    // At 8 kHz a 1 ms line is shorter than a chunk and reads what the chunk itself wrote; gliding to 3 ms and
    // back, and freezing for bypass, moves the engine between its two ways through the lines. Blocks of one
    // sample go strictly sample by sample, so both renders must agree to the bit.
    const auto sampleRate = 8000.0;
    const Values settings { { ParamID::sync, 0.0f }, { ParamID::timeMs, 1.0f }, { ParamID::feedback, 80.0f }, { ParamID::mix, 60.0f } };
    // The delay is 8 samples at 1 ms and 24 at 3 ms, either side of the 16-sample chunk.
    const std::vector<std::pair<int, Values>> changes {
        { 0, { { ParamID::timeMs, 3.0f } } },
        { 2000, { { ParamID::timeMs, 1.0f } } },
        { 4000, { { ParamID::bypass, 1.0f } } },
        { 5000, { { ParamID::bypass, 0.0f } } },
    };

    // Noise for 6000 samples and silence for the remaining 2000, so the end of the render holds
    // only ringing echoes.
    const auto input = noise (8000, 0.5f, 6000, 3);
    const auto renderIn = [&] (int blockSize) {
        RigOptions options;
        options.sampleRate = sampleRate;
        Rig rig (settings, options);
        return rig.render (input, { blockSize }, nullptr, [&] (int start) {
            // The match is exact, so each position must be a start in both renders, that is, a
            // multiple of 1000. A position such as 2500 would be applied in the one-sample run
            // alone.
            for (const auto& [at, values] : changes)
                if (start == at)
                    apply (rig.processor, values);
        });
    };

    const auto bySample = renderIn (1);
    const auto byChunk = renderIn (1000);
    EXPECT_EQ (bySample.left, byChunk.left);
    EXPECT_EQ (bySample.right, byChunk.right);
    EXPECT_GT (rms (byChunk.left, 6000, 8000), 1.0e-3) << "the echoes ring on after the input";
    EXPECT_TRUE (isClean (byChunk));
}

TEST (Engine, ChunkGridRestartsWithEveryBlock)
{
    // While the tone, low-cut and saturation glide, each block's first sample starts a chunk.
    struct Case
    {
        int blockSize;
        int chunksPerBlock;
    };

    // Chunks hold up to 16 samples and a block's remainder gets one of its own: 40 splits into 16,
    // 16 and 8, which makes 3, while 4096 makes 256.
    const std::vector<Case> cases { { 1, 1 }, { 10, 1 }, { 16, 1 }, { 40, 3 }, { 4096, 256 } };
    const auto blocks = 64;

    for (const auto& row : cases)
    {
        Rig rig ({ { ParamID::saturation, 0.0f }, { ParamID::tone, 6000.0f }, { ParamID::hpf, 120.0f } });
        // Set after the rig was built with other values, so the first block finds three new
        // targets and starts to glide.
        setParameter (rig.processor, ParamID::saturation, 1.0f);
        setParameter (rig.processor, ParamID::tone, 1000.0f);
        setParameter (rig.processor, ParamID::hpf, 400.0f);

        const auto out = rig.render (noise (blocks * row.blockSize, 0.3f, blocks * row.blockSize), { row.blockSize });

        float saturation = 0.0f;

        // Saturation moves one step per chunk, however short the chunk is. 64 blocks of one sample
        // therefore move it as far as 64 blocks of 16.
        for (int chunk = 0; chunk < blocks * row.chunksPerBlock; ++chunk)
            saturation += (1.0f - saturation) * rig.processor.saturationSmoothingCoeff;

        // Rebuilds the tone glide independently, with a 30 ms multiplicative ramp. The start value
        // has to be set before the target, or there would be nothing to glide from.
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> tone;
        tone.reset (rate, 0.03);
        tone.setCurrentAndTargetValue (6000.0f);
        tone.setTargetValue (1000.0f);
        // Tone advances by samples, not chunks. After 64 blocks of 16 it has gone 1024 of about
        // 1323 steps and stands near 1500 Hz; with blocks of 40 it has already reached 1000 Hz.
        tone.skip (blocks * row.blockSize);

        EXPECT_FLOAT_EQ (rig.processor.smoothedSaturation, saturation) << "blocks of " << row.blockSize;
        EXPECT_NEAR (rig.processor.lowPassL.getCutoffFrequency(), tone.getCurrentValue(), 0.5f) << "blocks of " << row.blockSize;
        EXPECT_EQ (rig.processor.lowPassR.getCutoffFrequency(), rig.processor.lowPassL.getCutoffFrequency());
        EXPECT_TRUE (isClean (out));
    }
}

// Checks the values a display would read: peaks, ducking, delay time, tempo and side-chain state.
TEST (Engine, PublishedPeaksAndDelayTime)
{
    RigOptions options;
    options.bpm = 120.0;
    Rig rig ({ { ParamID::mix, 0.0f }, { ParamID::outputDb, -6.0f }, { ParamID::division, 1.0f } }, options);

    // One spike per side, the larger one negative and on the right, so the meter must take
    // magnitudes and look at both channels.
    auto input = silence (256);
    input.left[10] = 0.3f;
    input.right[20] = -0.7f;
    rig.render (input, { 256 });

    EXPECT_FLOAT_EQ (takePeak (rig.processor.inputPeak), 0.7f);
    // With the mix at 0 only the dry signal is left, so the output peak is the input peak times
    // the -6 dB gain, about 0.351.
    EXPECT_NEAR (takePeak (rig.processor.outputPeak), 0.7f * 0.501187f, 1.0e-5f);
    EXPECT_EQ (takePeak (rig.processor.duckPeak), 0.0f);
    // Division 1 is a quarter note, which lasts 500 ms at 120 bpm.
    EXPECT_FLOAT_EQ (rig.processor.displayedDelayMs.load(), 500.0f);
    EXPECT_EQ (rig.processor.hostBpm.load(), 120.0);
    EXPECT_FALSE (rig.processor.sidechainPresent.load());

    // Two blocks before the meter looks: it sees the larger of the two.
    rig.render (constant (64, 0.9f), { 64 });
    rig.render (constant (64, 0.2f), { 64 });
    EXPECT_FLOAT_EQ (takePeak (rig.processor.inputPeak), 0.9f);

    // A play head without a tempo leaves the last one in use.
    rig.playHead.bpm.reset();
    rig.render (silence (64), { 64 });
    EXPECT_EQ (rig.processor.hostBpm.load(), 120.0);
    EXPECT_FLOAT_EQ (rig.processor.displayedDelayMs.load(), 500.0f);
}

// Fills the lines with noise, prepares again at another rate and expects silence, with the
// rate-dependent values recalculated.
TEST (Engine, SecondPrepareStartsFromSilenceAtTheNewRate)
{
    Rig rig (with (cleanEcho, { { ParamID::timeMs, 100.0f }, { ParamID::feedback, 80.0f } }));
    rig.render (noise (samplesOf (0.5, rate), 0.5f, samplesOf (0.5, rate)));

    rig.processor.prepareToPlay (96000.0, 256);
    // Two seconds at the new rate, enough for the longest delay of 2000 ms, plus 16 samples of
    // margin: 192016.
    EXPECT_EQ (rig.processor.delayLineL.getMaximumDelayInSamples(), 2 * 96000 + 16);
    // 480 samples are 5 ms at 96 kHz, so the coefficient has to be derived again from the new
    // rate.
    EXPECT_NEAR (rig.processor.saturationSmoothingCoeff, 1.0 - std::exp (-1.0 / 480.0), 1.0e-7);

    // 0.3 s is three times the 100 ms delay, long enough for anything left in the lines to come
    // out. The zero must be exact, which also covers remnants in the filters.
    const auto out = rig.render (silence (samplesOf (0.3, 96000.0)), { 256 });
    EXPECT_EQ (peak (out.left, 0, out.size()), 0.0f);
    EXPECT_EQ (peak (out.right, 0, out.size()), 0.0f);
}

// Renders the same noise with the same scheduled changes on two fresh processors. Random or
// uninitialised state would make them differ.
TEST (Engine, SameInputAndChangesGiveBitIdenticalOutput)
{
    const auto length = samplesOf (2.0, rate);
    const auto input = noise (length, 0.7f, length, 42);
    // The two seconds are 88200 samples, past the last change at 70000, so the whole schedule is
    // used.
    const auto renderOnce = [&] { return renderWithChanges ({}, {}, input, { 100, 37, 512, 1 }, everyStageChanges); };

    const auto first = renderOnce();
    const auto second = renderOnce();
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
    EXPECT_TRUE (isClean (first));
}

// Renders two demanding scenarios with each instruction set and requires the AVX2 samples to equal
// the baseline bit for bit, so faster arithmetic may not round differently.
TEST (Engine, EveryInstructionSetGivesTheSameSamples)
{
    struct Case
    {
        const char* label;
        Values settings;
        double sampleRate;
        std::vector<int> blockPattern;
        ChangeList changes;
    };

    // The second case keeps a line shorter than a chunk and freezes the lines, so it also runs sample by sample.
    const std::vector<Case> cases {
        { "every stage", {}, rate, { 100, 37, 512, 1 }, everyStageChanges },
        { "short lines and a bypass",
          { { ParamID::sync, 0.0f }, { ParamID::timeMs, 1.0f }, { ParamID::feedback, 80.0f }, { ParamID::saturation, 0.7f } },
          8000.0,
          { 1000 },
          { { 2000, { { ParamID::timeMs, 3.0f } } }, { 4000, { { ParamID::bypass, 1.0f } } }, { 5000, { { ParamID::bypass, 0.0f } } } } },
    };

    for (const auto& row : cases)
    {
        const auto length = samplesOf (2.0, row.sampleRate);
        const auto input = noise (length, 0.7f, length, 11);
        RigOptions options;
        options.sampleRate = row.sampleRate;

        const auto render = [&] (EngineInstructionSet set) -> std::optional<Signal> {
            // Selected before the rig is built and kept until the render has finished, so the
            // processor is created and run with the same choice.
            const ScopedInstructionSet scoped (set);

            // An empty result means the set is unavailable, which the caller can tell apart from a
            // render that came out wrong.
            if (! scoped.supported)
                return std::nullopt;

            return renderWithChanges (row.settings, options, input, row.blockPattern, row.changes);
        };

        const auto baseline = render (EngineInstructionSet::baseline);
        // An ASSERT, because the result is dereferenced below and nothing can be compared without
        // a baseline.
        ASSERT_TRUE (baseline.has_value());
        EXPECT_TRUE (isClean (*baseline)) << row.label;

        // AVX2 is optional: without it the test prints a note and passes on the baseline alone.
        if (const auto avx2 = render (EngineInstructionSet::avx2))
        {
            EXPECT_EQ (avx2->left, baseline->left) << row.label;
            EXPECT_EQ (avx2->right, baseline->right) << row.label;
        }
        else
        {
            std::cout << "[ NOTE     ] no AVX2 engine in this build or on this CPU; only the baseline engine ran\n";
        }
    }
}

// Stops the input after one second and checks that the reported tail length is enough for the
// echoes to fall by 60 dB.
TEST (Engine, SilenceAfterSignalWithinTheTail)
{
    struct Case
    {
        const char* label;
        Values values;
    };

    const std::vector<Case> cases {
        { "defaults", {} },
        { "high feedback, no saturation", { { ParamID::feedback, 90.0f }, { ParamID::saturation, 0.0f }, { ParamID::mix, 100.0f } } },
        { "high feedback, full saturation", { { ParamID::feedback, 90.0f }, { ParamID::saturation, 1.0f }, { ParamID::mix, 100.0f } } },
        { "95 %, Cross, bright", { { ParamID::feedback, 95.0f }, { ParamID::mode, 2.0f }, { ParamID::tone, 18000.0f }, { ParamID::hpf, 20.0f }, { ParamID::sync, 0.0f }, { ParamID::timeMs, 200.0f } } },
        { "95 %, Mid/Side, saturated", { { ParamID::feedback, 95.0f }, { ParamID::mode, 3.0f }, { ParamID::saturation, 1.0f }, { ParamID::sync, 0.0f }, { ParamID::timeMs, 90.0f } } },
    };

    const auto inputLength = samplesOf (1.0, rate);

    for (const auto& row : cases)
    {
        Rig rig (row.values);
        const auto tail = rig.processor.getTailLengthSeconds();
        // 60 s is the cap. A capped tail is shorter than the real decay, so the 60 dB check would
        // no longer be justified for such a row.
        ASSERT_LT (tail, 60.0) << row.label;

        // Levels over one repeat, so the measure sees every echo in flight.
        const auto window = samplesOf (std::max (0.1, rig.processor.computeDelayTimeMs() * 0.001), rate);
        // Counted from the end of the input. For 95 % at 200 ms the tail is about 134.7 * 0.2 +
        // 0.05 = 27 s.
        const auto tailEnd = inputLength + samplesOf (tail, rate);
        const auto out = rig.render (noise (tailEnd + window, 1.0f, inputLength));
        // hypot joins both sides, so a routing that moves the echo across does not look like a
        // decay.
        const auto level = [&] (int from) { return std::hypot (rms (out.left, from, from + window), rms (out.right, from, from + window)); };

        // The reference is the last window in which the input still plays; a factor of 0.001 is
        // the 60 dB the tail is defined by.
        EXPECT_LT (level (tailEnd), level (inputLength - window) * 0.001) << row.label << ", tail " << tail << " s";
        EXPECT_TRUE (isClean (out)) << row.label;
    }
}

// Puts a NaN or an infinity into one sample and requires the rest of the output and the meters to
// match a render with a zero in that place, for each routing, for the side-chain and during
// bypass.
TEST (Engine, NonFiniteInputIsHeardAsSilence)
{
    enum class Where
    {
        blockStart,
        midBlock,
        sidechain
    };

    struct Case
    {
        const char* label;
        Where where;
        Values settings;
        bool bypassOverTheFault;
    };

    constexpr int blockLength = 512;
    constexpr int impulseAt = 100;
    constexpr int echoAt = impulseAt + 2205; // 50 ms
    // Leaves room for the first echo at 2305 and later repeats, so damage kept in the feedback
    // loop would have time to come round again.
    constexpr int length = 4 * echoAt;
    const Values echoes = with (cleanEcho, { { ParamID::timeMs, 50.0f }, { ParamID::feedback, 50.0f }, { ParamID::ducking, 0.5f } });

    std::vector<Case> cases;

    for (const auto& [mode, name] : std::vector<std::pair<float, const char*>> { { 0.0f, "Stereo" }, { 1.0f, "Ping-Pong" }, { 2.0f, "Cross" }, { 3.0f, "Mid/Side" } })
    {
        const auto routed = with (echoes, { { ParamID::mode, mode } });
        // The faults fall after the impulse at 100 and before its echo at 2305, so the lines hold
        // a signal that must survive.
        cases.push_back ({ name, Where::blockStart, routed, false });
        cases.push_back ({ name, Where::midBlock, routed, false });
        cases.push_back ({ name, Where::sidechain, with (routed, { { ParamID::duckSource, 1.0f } }), false });
    }

    cases.push_back ({ "bypassed", Where::blockStart, echoes, true });
    cases.push_back ({ "bypassed", Where::midBlock, echoes, true });

    // The lines freeze before the fault and resume after it, with the impulse's echo still in them.
    const ChangeList bypassChanges { { blockLength, { { ParamID::bypass, 1.0f } } }, { 4 * blockLength, { { ParamID::bypass, 0.0f } } } };

    const std::vector<std::pair<float, const char*>> faults { { std::numeric_limits<float>::quiet_NaN(), "NaN" },
                                                              { std::numeric_limits<float>::infinity(), "+Inf" },
                                                              { -std::numeric_limits<float>::infinity(), "-Inf" } };

    RigOptions options;
    options.sidechain = SidechainLayout::stereo;
    const auto input = impulse (length, 0.8f, 0.4f, impulseAt);
    const auto sidechain = constant (length, 0.3f);

    for (const auto& row : cases)
    {
        // Either the first sample of the third block, 1024, or 261 samples into it. 261 is 16 * 16
        // + 5, so the second position lies inside a chunk as well as inside the block.
        const auto faultAt = static_cast<size_t> (row.where == Where::midBlock ? 2 * blockLength + 261 : 2 * blockLength);

        const auto render = [&] (const Signal& main, const Signal& side) {
            Rig rig (row.settings, options);
            auto applied = bypassChanges.begin();
            const auto out = rig.render (main, { blockLength }, &side, [&] (int start) {
                // The flag is part of the loop condition, so rows without a bypass apply nothing.
                // Where it is set, the bypass starts at 512 and its ramp is over by 953, before
                // either fault position.
                for (; row.bypassOverTheFault && applied != bypassChanges.end() && applied->first <= start; ++applied)
                    apply (rig.processor, applied->second);
            });
            const std::array<float, 3> meters { takePeak (rig.processor.inputPeak), takePeak (rig.processor.outputPeak),
                                                takePeak (rig.processor.duckPeak) };
            return std::make_pair (out, meters);
        };

        // What the faulty render must sound like: silence in place of the fault.
        const auto withSample = [&] (float value) {
            auto main = input;
            auto side = sidechain;

            // The side-chain gets the fault on both channels. On the main input the block-start
            // fault hits the left and the mid-block fault the right, so a check of just one
            // channel would not be enough.
            if (row.where == Where::sidechain)
                side.left[faultAt] = side.right[faultAt] = value;
            else
                (row.where == Where::blockStart ? main.left : main.right)[faultAt] = value;

            return std::make_pair (main, side);
        };

        // The comparison uses a zero, not the untouched signal: the side-chain is 0.3 elsewhere,
        // and a dropped sample really does change the detector slightly.
        const auto silent = withSample (0.0f);
        const auto [clean, cleanMeters] = render (silent.first, silent.second);

        for (const auto& fault : faults)
        {
            const auto [faultyInput, faultySidechain] = withSample (fault.first);

            auto [out, meters] = render (faultyInput, faultySidechain);
            const auto label = juce::String (row.label) + ", " + fault.second + " at sample " + juce::String (faultAt)
                               + (row.where == Where::sidechain ? " of the side-chain" : "");

            auto afterTheFault = out;

            // Removes everything up to and including the fault, since the dry path may carry the
            // bad value to the output at that one sample.
            for (auto* channel : { &afterTheFault.left, &afterTheFault.right })
                channel->erase (channel->begin(), channel->begin() + static_cast<std::ptrdiff_t> (faultAt) + 1);

            EXPECT_TRUE (isClean (afterTheFault)) << label;
            // A NaN or infinite peak must not reach the meters, and the values have to match
            // exactly.
            EXPECT_EQ (meters, cleanMeters) << label << ": meters";

            // The host's own sample may pass at the fault; everything else sounds as if it had been silence.
            out.left[faultAt] = clean.left[faultAt];
            // Both sides are patched at this one position. A NaN is unequal even to itself, so
            // leaving it in would fail the comparison for a sample that is allowed to differ.
            out.right[faultAt] = clean.right[faultAt];
            EXPECT_EQ (out.left, clean.left) << label;
            EXPECT_EQ (out.right, clean.right) << label;

            // Guards against both renders being equally silent. With a bypass the frozen echo
            // returns later, so the whole stretch after the release is searched; otherwise it must
            // appear within a few samples of 2305.
            if (row.bypassOverTheFault)
                EXPECT_GT (peak (out.left, 4 * blockLength, length), 0.2f) << label << ": the echo comes back after the bypass";
            else
                EXPECT_GT (peak (out.left, echoAt - 2, echoAt + 3), 0.2f) << label << ": the echo comes back in time";
        }
    }
}
