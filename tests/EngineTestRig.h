/*
 * Builds test signals, runs them through a real processor block by block and measures what comes
 * back. A Rig fixes layout, tempo source, parameters and sample rate in its constructor, so it is
 * ready to render at once. Each render call works on copies of its input signals and hands back
 * the processed main channels, but the processor is not prepared again, so its state carries over
 * from one call to the next. The generators return stereo signals unless silence is asked for one
 * channel; the measuring functions take one channel and a half-open range from..to, and most of
 * them expect that range to lie inside the data.
 */
#pragma once

#include "TestParameters.h"
#include "processor/NimbrelProcessor.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

/** Offline rendering through the processor, as a host would drive it, for the engine's tests. */
namespace EngineTestRig
{
    using Values = std::vector<std::pair<const char*, float>>;

    using TestParameters::setParameter;

    // Values go in list order, so a later entry for the same id has the last word.
    inline void apply (NimbrelProcessor& processor, const Values& values)
    {
        for (const auto& [id, value] : values)
            setParameter (processor, id, value);
    }

    /** Settings under which an echo is a plain copy of the input: nothing moves, colours or ducks it, wet only. */
    inline const Values cleanEcho {
        { ParamID::sync, 0.0f },
        { ParamID::mode, 0.0f },
        { ParamID::feedback, 0.0f },
        { ParamID::tone, 18000.0f },
        { ParamID::hpf, 20.0f },
        { ParamID::modDepth, 0.0f },
        { ParamID::saturation, 0.0f },
        { ParamID::ducking, 0.0f },
        { ParamID::mix, 100.0f },
        { ParamID::outputDb, 0.0f },
        { ParamID::duckSource, 0.0f },
    };

    /** Reports a tempo when it has one, like a host whose transport may or may not know it. */
    class TestPlayHead : public juce::AudioPlayHead
    {
    public:
        std::optional<double> bpm;

        // A position is returned even when bpm is empty; just the tempo inside it is then missing.
        // The value is read at call time, so changing bpm between blocks takes effect at the next
        // query.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;

            if (bpm.has_value())
                info.setBpm (*bpm);

            return info;
        }
    };

    /** One or two channels of audio; a mono signal has an empty right channel. */
    struct Signal
    {
        std::vector<float> left;
        std::vector<float> right;

        // Taken from left alone: a stereo signal must keep right at the same length, which nothing
        // here checks.
        int size() const
        {
            return static_cast<int> (left.size());
        }

        int numChannels() const
        {
            return right.empty() ? 1 : 2;
        }
    };

    enum class SidechainLayout
    {
        disabled,
        mono,
        stereo
    };

    struct RigOptions
    {
        double sampleRate = 44100.0;
        int maxBlockSize = 512;
        bool monoMain = false;
        SidechainLayout sidechain = SidechainLayout::disabled;
        std::optional<double> bpm;
    };

    /** A prepared processor with its own play head. Parameters are applied before preparing, so no ramp runs. */
    class Rig
    {
    public:
        // The options are copied because the default argument is a temporary that ends with the
        // constructor call. The layout has to be set before prepareToPlay, which sizes things for
        // the channels in use.
        Rig (const Values& values, const RigOptions& optionsToUse = {})
            : options (optionsToUse)
        {
            playHead.bpm = options.bpm;
            processor.setPlayHead (&playHead);
            setLayout();
            apply (processor, values);
            processor.prepareToPlay (options.sampleRate, options.maxBlockSize);
        }

        /** Renders the input in blocks whose sizes repeat the given pattern; beforeBlock sees each block's start. */
        Signal render (const Signal& input, const std::vector<int>& blockPattern = { 512 },
                       const Signal* sidechain = nullptr, const std::function<void (int)>& beforeBlock = {})
        {
            // Processing happens in place, so this copy of the input becomes the output and the
            // caller's signal stays untouched. With monoMain, the right channel of a stereo input
            // comes back unprocessed.
            auto output = input;
            auto sidechainCopy = sidechain != nullptr ? *sidechain : Signal {};
            std::vector<float*> channels (static_cast<size_t> (bufferChannels()), nullptr);
            // Stands in for channels the caller did not supply, such as the right one of a mono
            // input on a stereo bus. It is as long as the input, so each block reads a stretch
            // that is still silent, and what the processor writes there is dropped.
            std::vector<float> unused (static_cast<size_t> (input.size()), 0.0f);

            for (auto& channel : channels)
                channel = unused.data();

            channels[0] = output.left.data();

            if (input.numChannels() > 1 && ! options.monoMain)
                channels[1] = output.right.data();

            // A sidechain signal passed to a rig whose sidechain is disabled is ignored. Otherwise
            // it must be at least as long as the input, and for the stereo layout it needs a right
            // channel too.
            if (sidechain != nullptr && options.sidechain != SidechainLayout::disabled)
            {
                // Bus 1 is the second input bus that setLayout adds; the processor says where its
                // first channel sits in the shared buffer.
                const auto first = static_cast<size_t> (processor.getChannelIndexInProcessBlockBuffer (true, 1, 0));
                channels[first] = sidechainCopy.left.data();

                if (options.sidechain == SidechainLayout::stereo)
                    channels[first + 1] = sidechainCopy.right.data();
            }

            size_t patternIndex = 0;

            for (int start = 0; start < input.size();)
            {
                // The last block is cut to what remains: 100 samples with the pattern 1, 64 give
                // blocks of 1, 64, 1 and 34. The pattern must not be empty, its sizes must be
                // positive, and none should exceed maxBlockSize.
                const auto length = std::min (blockPattern[patternIndex++ % blockPattern.size()], input.size() - start);

                if (beforeBlock)
                    beforeBlock (start);

                std::vector<float*> offsets;

                for (auto* channel : channels)
                    offsets.push_back (channel + start);

                // The buffer refers to these pointers without copying, so processBlock writes
                // straight into output.
                juce::AudioBuffer<float> block (offsets.data(), static_cast<int> (offsets.size()), length);
                juce::MidiBuffer midi;
                processor.processBlock (block, midi);
                start += length;
            }

            return output;
        }

        int bufferChannels() const
        {
            return std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        }

        RigOptions options;
        // Declared before the processor, which holds a pointer to it, so that it is destroyed
        // after the processor.
        TestPlayHead playHead;
        NimbrelProcessor processor;

    private:
        void setLayout()
        {
            const auto main = options.monoMain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (main);
            layout.outputBuses.add (main);

            switch (options.sidechain)
            {
                case SidechainLayout::mono:
                    layout.inputBuses.add (juce::AudioChannelSet::mono());
                    break;
                case SidechainLayout::stereo:
                    layout.inputBuses.add (juce::AudioChannelSet::stereo());
                    break;
                // A disabled sidechain still takes its place in the list, so the layout has two
                // input buses in every case.
                case SidechainLayout::disabled:
                default:
                    layout.inputBuses.add (juce::AudioChannelSet::disabled());
                    break;
            }

            processor.setBusesLayout (layout);
        }
    };

    // Rounds down: 0.0125 seconds at 44100 Hz is 551.25, giving 551.
    inline int samplesOf (double seconds, double sampleRate)
    {
        return static_cast<int> (seconds * sampleRate);
    }

    inline Signal silence (int length, int numChannels = 2)
    {
        Signal s;
        s.left.assign (static_cast<size_t> (length), 0.0f);

        if (numChannels > 1)
            s.right.assign (static_cast<size_t> (length), 0.0f);

        return s;
    }

    inline Signal impulse (int length, float left, float right, int at = 0)
    {
        auto s = silence (length);
        s.left[static_cast<size_t> (at)] = left;
        s.right[static_cast<size_t> (at)] = right;
        return s;
    }

    /** A sine on both channels (or the left one only), from sample `from` for `count` samples. */
    inline Signal sine (int length, double hz, double sampleRate, float amplitude, int from = 0, int count = -1,
                        bool leftOnly = false)
    {
        // The phase counts from `from`, so the tone starts at zero. A negative count runs to the
        // end, and a longer one is cut there: length 1000, from 900 and count 200 stop at 1000.
        auto s = silence (length);
        const auto end = count < 0 ? length : std::min (length, from + count);

        for (int i = from; i < end; ++i)
        {
            const auto value = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * (i - from) / sampleRate));
            s.left[static_cast<size_t> (i)] = value;

            if (! leftOnly)
                s.right[static_cast<size_t> (i)] = value;
        }

        return s;
    }

    // Fills the first count samples and leaves silence after them. Left and right take alternate
    // draws from one generator, so they differ, while the same seed gives the same signal on each
    // run.
    inline Signal noise (int length, float amplitude, int count, juce::int64 seed = 1)
    {
        auto s = silence (length);
        juce::Random random (seed);

        for (int i = 0; i < std::min (count, length); ++i)
        {
            s.left[static_cast<size_t> (i)] = amplitude * (2.0f * random.nextFloat() - 1.0f);
            s.right[static_cast<size_t> (i)] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        }

        return s;
    }

    inline Signal constant (int length, float value)
    {
        auto s = silence (length);
        std::fill (s.left.begin(), s.left.end(), value);
        std::fill (s.right.begin(), s.right.end(), value);
        return s;
    }

    inline double rms (const std::vector<float>& x, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];

        // The floor of 1 makes an empty range give 0 instead of dividing by zero.
        return std::sqrt (sum / std::max (1, to - from));
    }

    inline float peak (const std::vector<float>& x, int from, int to)
    {
        float largest = 0.0f;

        // Unlike the other measurements, this clamps both ends, so a range may reach beyond the
        // data.
        for (int i = std::max (0, from); i < std::min (to, static_cast<int> (x.size())); ++i)
            largest = std::max (largest, std::abs (x[static_cast<size_t> (i)]));

        return largest;
    }

    inline int loudestSample (const std::vector<float>& x, int from, int to)
    {
        auto best = from;

        // The strict comparison keeps the earliest of equally loud samples; an empty range returns
        // from.
        for (int i = from; i < to; ++i)
            if (std::abs (x[static_cast<size_t> (i)]) > std::abs (x[static_cast<size_t> (best)]))
                best = i;

        return best;
    }

    /** The largest sample-to-sample step: what a click looks like. */
    inline float largestStep (const std::vector<float>& x, int from, int to)
    {
        float largest = 0.0f;

        // Starts at 1 at the earliest because it looks one sample back. With a larger from, the
        // step into the range counts as well.
        for (int i = std::max (1, from); i < to; ++i)
            largest = std::max (largest, std::abs (x[static_cast<size_t> (i)] - x[static_cast<size_t> (i - 1)]));

        return largest;
    }

    /** The largest second difference: a click is a sudden bend that no tone of the band makes. */
    inline float largestBend (const std::vector<float>& x, int from, int to)
    {
        float largest = 0.0f;

        for (int i = std::max (1, from); i + 1 < to; ++i)
        {
            // A straight ramp such as 0, 0.1, 0.2 gives about 0, whereas a lone spike 0, 1, 0
            // gives 2.
            const auto bend = x[static_cast<size_t> (i + 1)] - 2.0f * x[static_cast<size_t> (i)] + x[static_cast<size_t> (i - 1)];
            largest = std::max (largest, std::abs (bend));
        }

        return largest;
    }

    /** True when every sample is a normal number or zero: no NaN, infinity or denormal. */
    inline bool isClean (const Signal& s)
    {
        // The empty right channel of a mono signal passes without a check of its own.
        for (const auto* channel : { &s.left, &s.right })
            for (auto x : *channel)
                if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                    return false;

        return true;
    }
} // namespace EngineTestRig
