// Cost of the delay engine's block callback against a plain reference delay built with the same flags.

#include "processor/EngineInstructionSetOverride.h"
#include "processor/NimbrelProcessor.h"
#include "tests/TestParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
    // The sample rate feeds the processors, the reference delay and the real-time figure alike, so
    // a change here moves all of them together.
    constexpr double sampleRate = 48000.0;
    // Two seconds of audio at 48 kHz; every block size must fit into it at least once, because the
    // time per frame is divided by the frames actually played.
    constexpr int framesPerRun = 96000;
    constexpr int runs = 15;
    // The first entry is also the block size that the profile mode prepares its processors with.
    constexpr std::array<int, 3> blockSizes { 512, 64, 32 };

    using BlockFunction = std::function<void (juce::AudioBuffer<float>&)>;

    /** The yardstick: two linearly interpolated circular buffers with a one-pole low-pass and high-pass per
        channel inside the feedback loop, feedback 0.5, 50 % mix. */
    class ReferenceDelay
    {
    public:
        explicit ReferenceDelay (double rate)
        {
            // The same 375.3 ms that configure sets on the engine. At 48 kHz this is 18014.4
            // samples, which gives offset 18014, fraction 0.4 and size 18016.
            const auto delay = 0.3753 * rate;
            offset = static_cast<int> (delay);
            fraction = static_cast<float> (delay - offset);
            // The oldest sample read lies offset + 1 behind the write position, so the ring needs
            // offset + 2 slots to keep that sample apart from the slot about to be written.
            size = offset + 2;

            for (auto& side : sides)
                side.buffer.assign (static_cast<size_t> (size), 0.0f);

            // One-pole coefficient for a cutoff f is 1 - exp(-2 pi f / rate): about 0.544 for 6000
            // Hz and 0.0156 for 120 Hz at 48 kHz.
            lowPassCoeff = static_cast<float> (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 6000.0 / rate));
            highPassCoeff = static_cast<float> (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 120.0 / rate));
        }

        // Works in place and continues from the channel's saved state, so consecutive blocks form
        // one unbroken signal. The channel indexes sides directly and must be 0 or 1.
        void process (float* samples, int numSamples, int channel)
        {
            // Locals, so the compiler need not assume the buffer's stores reach the filter states.
            auto& side = sides[static_cast<size_t> (channel)];
            auto* buffer = side.buffer.data();
            auto writePos = side.writePos;
            auto lowPass = side.lowPass;
            auto highPassState = side.highPassState;

            for (int i = 0; i < numSamples; ++i)
            {
                // One addition of size is enough to wrap, as the index is never lower than
                // -offset. With writePos 0 and the sizes above, read becomes -18014 + 18016 = 2
                // and next becomes 1; with writePos 18014, read is 0 and next wraps to 18015.
                auto read = writePos - offset;
                read += read < 0 ? size : 0;
                auto next = read - 1;
                next += next < 0 ? size : 0;

                // next is one sample older than read, so a fraction of 0.4 moves the tap 0.4
                // samples further back in time.
                const auto delayed = buffer[read] + fraction * (buffer[next] - buffer[read]);
                lowPass += lowPassCoeff * (delayed - lowPass);
                // This state tracks only the slow part of the low-passed signal; subtracting it
                // below leaves the high-passed rest.
                highPassState += highPassCoeff * (lowPass - highPassState);
                const auto wet = lowPass - highPassState;

                const auto in = samples[i];
                // The filtered signal is what goes back into the ring, so each further echo passes
                // both filters again and loses half its level.
                buffer[writePos] = in + feedback * wet;
                samples[i] = 0.5f * in + 0.5f * wet;

                if (++writePos == size)
                    writePos = 0;
            }

            // Without this write-back the next block would start from the old position and filter
            // states.
            side.writePos = writePos;
            side.lowPass = lowPass;
            side.highPassState = highPassState;
        }

    private:
        // State of one channel; the coefficients and the delay length are shared by both.
        struct Side
        {
            std::vector<float> buffer;
            int writePos = 0;
            float lowPass = 0.0f;
            float highPassState = 0.0f;
        };

        static constexpr float feedback = 0.5f;
        std::array<Side, 2> sides;
        int offset = 0;
        int size = 0;
        float fraction = 0.0f;
        float lowPassCoeff = 0.0f;
        float highPassCoeff = 0.0f;
    };

    /** Modulation, saturation and ducking all on, in the given routing. */
    void configure (NimbrelProcessor& processor, int mode)
    {
        // Delay time, feedback and mix mirror the reference's 0.3753 s, 0.5 and half-and-half mix,
        // so both contenders do a comparable job.
        const std::vector<std::pair<const char*, float>> values {
            { ParamID::mode, static_cast<float> (mode) },
            { ParamID::sync, 0.0f },
            { ParamID::timeMs, 375.3f },
            { ParamID::feedback, 50.0f },
            { ParamID::modDepth, 2.5f },
            { ParamID::saturation, 0.5f },
            { ParamID::ducking, 0.5f },
            { ParamID::mix, 50.0f },
        };

        for (const auto& [id, value] : values)
            TestParameters::setParameter (processor, id, value);
    }

    // Uniform noise between -amplitude and amplitude in two channels. The fixed seed makes every
    // call with the same arguments return the same samples, so runs can be compared; the channels
    // differ because they draw from one sequence in turn.
    juce::AudioBuffer<float> makeNoise (int numSamples, float amplitude)
    {
        juce::AudioBuffer<float> noise (2, numSamples);
        juce::Random random (7);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                noise.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return noise;
    }

    /** Something to time: a block callback and the audio it is fed. */
    struct Contender
    {
        BlockFunction process;
        // Held by reference, so the buffer must outlive the contender.
        const juce::AudioBuffer<float>& source;
    };

    /** One pass over the contender's audio in blocks of the given size, each block a fresh copy; ns per frame. */
    double timeOnePass (const Contender& contender, juce::AudioBuffer<float>& block)
    {
        const auto blockSize = block.getNumSamples();
        // Integer division keeps whole blocks only: 96000 frames in blocks of 512 give 187 blocks
        // or 95744 frames, while 64 and 32 divide evenly.
        const auto frames = contender.source.getNumSamples() / blockSize * blockSize;
        const auto start = std::chrono::steady_clock::now();

        for (int offset = 0; offset < frames; offset += blockSize)
        {
            // The callbacks overwrite the block, hence the new copy each time. It lies inside the
            // timed span, so its cost is part of every contender's figure.
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, contender.source, channel, offset, blockSize);

            contender.process (block);
        }

        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / frames;
    }

    /** Best time per frame of each contender; their runs take turns, so a change in the machine's clock or
        load during the measurement reaches all of them alike. */
    std::vector<double> bestNanosecondsPerFrame (const std::vector<Contender>& contenders, int blockSize)
    {
        // One block serves all contenders, since each pass refills it before every callback.
        juce::AudioBuffer<float> block (2, blockSize);
        // Starting from the largest double lets the first run always set the figure. The minimum
        // is kept because interruptions can only lengthen a run.
        std::vector<double> best (contenders.size(), std::numeric_limits<double>::max());

        for (int run = 0; run < runs; ++run)
            for (size_t i = 0; i < contenders.size(); ++i)
                best[i] = std::min (best[i], timeOnePass (contenders[i], block));

        return best;
    }

    // Wraps the processor's callback with an empty MIDI buffer per block. The processor is
    // captured by reference and must outlive the returned function.
    BlockFunction engineBlock (NimbrelProcessor& processor)
    {
        return [&processor] (juce::AudioBuffer<float>& block) {
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
        };
    }

    // The reference compiled for each of the engine's instruction sets, so each ratio compares like with like.
    using ReferenceFunction = void (*) (ReferenceDelay&, juce::AudioBuffer<float>&);

    void processReference (ReferenceDelay& reference, juce::AudioBuffer<float>& block)
    {
        for (int channel = 0; channel < 2; ++channel)
            reference.process (block.getWritePointer (channel), block.getNumSamples(), channel);
    }

#if defined(__GNUC__)
    // Flattening pulls the calls made in the body, down to the sample loop, into this function.
    [[gnu::flatten]]
#endif
    void processBaselineReference (ReferenceDelay& reference, juce::AudioBuffer<float>& block)
    {
        processReference (reference, block);
    }

#if NIMBREL_AVX2_ENGINE
    // The target attribute covers only code compiled as part of this function. Flattening brings
    // the sample loop in here; left as an ordinary call, it would run with the build's general
    // instruction set.
    [[gnu::flatten, gnu::target ("avx2")]] void processAvx2Reference (ReferenceDelay& reference, juce::AudioBuffer<float>& block)
    {
        processReference (reference, block);
    }
#endif

    ReferenceFunction referenceFor (EngineInstructionSet set)
    {
#if NIMBREL_AVX2_ENGINE
        if (set == EngineInstructionSet::avx2)
            return processAvx2Reference;
#endif

        // Without the AVX2 branch nothing else reads the parameter.
        juce::ignoreUnused (set);
        return processBaselineReference;
    }

    BlockFunction referenceBlock (ReferenceDelay& reference)
    {
        // The instruction set is read once, here, so it has to be selected before the contender is
        // built; main does so before it calls measure.
        const auto process = referenceFor (engineInstructionSet());
        return [&reference, process] (juce::AudioBuffer<float>& block) { process (reference, block); };
    }

    /** A minute of silence after a full-scale burst: by then every echo and filter state has decayed through
        the range where unflushed denormals would make the arithmetic slow. */
    void playBurstThenSilence (NimbrelProcessor& processor)
    {
        auto burst = makeNoise (static_cast<int> (sampleRate), 1.0f);
        // 48000 * 60 = 2,880,000 frames per channel.
        juce::AudioBuffer<float> silence (2, static_cast<int> (sampleRate) * 60);
        silence.clear();

        juce::MidiBuffer midi;
        processor.processBlock (burst, midi);
        processor.processBlock (silence, midi);
    }

    // Best times in nanoseconds per frame: the engine fed with noise, the reference fed with the
    // same noise, and the engine fed with silence after its burst.
    struct Figures
    {
        double engine;
        double reference;
        double silence;
    };

    Figures measure (int mode, int blockSize, const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& quiet)
    {
        // Two separate processors, so the noise played through one never refills the delay lines
        // whose decayed state the other is there to time.
        NimbrelProcessor withSignal;
        NimbrelProcessor afterBurst;

        for (auto* processor : { &withSignal, &afterBurst })
        {
            configure (*processor, mode);
            processor->prepareToPlay (sampleRate, blockSize);
        }

        // Played before the timing starts, so the burst and its decay are not part of any figure.
        playBurstThenSilence (afterBurst);
        ReferenceDelay reference (sampleRate);

        const auto best = bestNanosecondsPerFrame ({ { engineBlock (withSignal), source },
                                                     { referenceBlock (reference), source },
                                                     { engineBlock (afterBurst), quiet } },
                                                   blockSize);
        // The indices follow the order of the contender list above; reordering that list means
        // reordering these.
        return { best[0], best[1], best[2] };
    }

    /** Each processor makes its presets folder when it is built; the benchmark keeps that out of the real HOME. */
    class ScratchHome
    {
    public:
        ScratchHome()
        {
#if ! JUCE_WINDOWS
            folder.createDirectory();
            // Changes the environment of the whole process, so it only helps processors built
            // afterwards.
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
#endif
        }

        ~ScratchHome()
        {
            folder.deleteRecursively();
        }

    private:
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("nimbrel-bench-home", "", false);
    };

    // At 48 kHz a frame lasts about 20833 ns, so a cost of 100 ns per frame gives roughly 208
    // times real time.
    double realTimeMultiple (double nanosecondsPerFrame)
    {
        return 1.0e9 / sampleRate / nanosecondsPerFrame;
    }
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that HOME is redirected before any processor is built, and destroyed last,
    // when the processors are gone.
    const ScratchHome home;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto source = makeNoise (framesPerRun, 0.5f);

    // "--profile": one short pass of the engine alone, for running under a profiler.
    if (argc > 1 && juce::String (argv[1]) == "--profile")
    {
        for (int mode = 0; mode < static_cast<int> (modeNames.size()); ++mode)
        {
            NimbrelProcessor processor;
            configure (processor, mode);
            processor.prepareToPlay (sampleRate, blockSizes[0]);
            // The callback works in place, so every routing gets its own copy of the noise.
            auto block = source;
            engineBlock (processor) (block);
        }

        return 0;
    }

    juce::AudioBuffer<float> quiet (2, framesPerRun);
    quiet.clear();

    std::printf ("Nimbrel engine cost at %.0f Hz, modulation, saturation and ducking on; best of %d runs\n", sampleRate, runs);
    std::printf ("%-9s %-10s %6s %12s %12s %14s %10s %16s\n", "isa", "routing", "block", "ns/frame", "x realtime", "reference ns",
                 "ratio", "silence ns/frame");

    for (const auto set : { EngineInstructionSet::avx2, EngineInstructionSet::baseline })
    {
        // Selects the set for the engine and for the reference chosen later; a set that cannot be
        // used gets no rows in the table.
        if (! useEngineInstructionSet (set))
            continue;

        for (const auto blockSize : blockSizes)
        {
            for (int mode = 0; mode < static_cast<int> (modeNames.size()); ++mode)
            {
                const auto figures = measure (mode, blockSize, source, quiet);
                // A ratio above 1 means that the engine costs more per frame than the reference.
                std::printf ("%-9s %-10s %6d %12.2f %12.0f %14.2f %10.2f %16.2f\n", engineInstructionSetName (set),
                             modeNames[static_cast<size_t> (mode)], blockSize, figures.engine, realTimeMultiple (figures.engine),
                             figures.reference, figures.engine / figures.reference, figures.silence);
            }
        }
    }

    return 0;
}
