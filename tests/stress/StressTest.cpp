/*
 * Loads the plug-in once and drives it through a series of sample rates, block sizes and bus
 * layouts while several threads call it at the same time. In each scenario one thread processes
 * audio, one automates parameters and one polls the tail length, while the test's own thread
 * changes programs, saves and restores state and opens the editor. Automation and polling then
 * end, and the state checks run with audio still going. Faults seen on the worker threads collect
 * in a shared FaultLog and become test failures after the audio thread has stopped. The same
 * instance goes from one scenario to the next, so each starts from whatever state the last one
 * left.
 */
#include "HeadlessDisplay.h"
#include "StateBlocks.h"
#include "StressWorkers.h"

#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
    using Set = juce::AudioChannelSet;

    constexpr double defaultSecondsPerScenario = 2.0;
    constexpr double longestTailSeconds = 60.0;
    constexpr int messageSliceMs = 2;
    constexpr int settleMs = 100;
    constexpr int editorShownMs = 60;
    constexpr int maxSavedBlocks = 32;

    enum class Layout
    {
        stereo,
        stereoStereoSidechain,
        stereoMonoSidechain,
        mono,
        monoMonoSidechain,
        monoStereoSidechain
    };

    struct Scenario
    {
        double sampleRate;
        int maxBlockSize;
        Layout layout;
    };

    // Every rate, every maximum block size and every layout, ordered so that each run changes the
    // layout the way a host does between runs (side-chain on and off, stereo to mono and back).
    const std::vector<Scenario> scenarios {
        { 44100.0, 512, Layout::stereo },
        { 48000.0, 32, Layout::stereoStereoSidechain },
        { 96000.0, 4096, Layout::mono },
        { 22050.0, 1, Layout::stereoMonoSidechain },
        { 192000.0, 512, Layout::monoMonoSidechain },
        { 44100.0, 4096, Layout::stereoStereoSidechain },
        { 22050.0, 32, Layout::monoStereoSidechain },
        { 192000.0, 1, Layout::stereo },
        { 48000.0, 4096, Layout::mono },
        { 96000.0, 512, Layout::stereo },
    };

    juce::String describe (Layout layout)
    {
        switch (layout)
        {
            case Layout::stereo:
                return "stereo";
            case Layout::stereoStereoSidechain:
                return "stereo with stereo side-chain";
            case Layout::stereoMonoSidechain:
                return "stereo with mono side-chain";
            case Layout::mono:
                return "mono";
            case Layout::monoMonoSidechain:
                return "mono with mono side-chain";
            case Layout::monoStereoSidechain:
                return "mono with stereo side-chain";
        }

        // Reached only for a value that is none of the enumerators.
        return {};
    }

    juce::String describe (const Scenario& scenario)
    {
        return juce::String (scenario.sampleRate) + " Hz, blocks up to " + juce::String (scenario.maxBlockSize)
               + ", " + describe (scenario.layout);
    }

    // Both input buses are listed in every layout, with an unused side-chain present but disabled,
    // so the bus count stays the same when the side-chain goes on or off. For monoStereoSidechain
    // the inputs are mono and stereo and the output is mono.
    juce::AudioProcessor::BusesLayout busesFor (Layout layout)
    {
        const auto isMono = layout == Layout::mono || layout == Layout::monoMonoSidechain
                            || layout == Layout::monoStereoSidechain;
        const auto main = isMono ? Set::mono() : Set::stereo();

        auto sidechain = Set::disabled();

        if (layout == Layout::stereoStereoSidechain || layout == Layout::monoStereoSidechain)
            sidechain = Set::stereo();
        else if (layout == Layout::stereoMonoSidechain || layout == Layout::monoMonoSidechain)
            sidechain = Set::mono();

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (main);
        buses.inputBuses.add (sidechain);
        buses.outputBuses.add (main);
        return buses;
    }

    // An unset or empty variable gives the default. Zero is allowed: the random actions are then
    // skipped, but runFor still shows the editor once.
    double secondsPerScenario()
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("NIMBREL_STRESS_SECONDS", {});
        return text.isEmpty() ? defaultSecondsPerScenario : text.getDoubleValue();
    }

    // Returns null unless the bundle holds exactly one plug-in type and an instance of it can be
    // created.
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        // Has to come before anything that makes JUCE open its display connection.
        prepareHeadlessDisplay();

        const juce::File bundle (juce::SystemStats::getEnvironmentVariable ("NIMBREL_VST3", {}));
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());

        if (found.size() != 1)
            return nullptr;

        juce::String error;
        // The rate and block size are only starting values; applyScenario sets the real ones
        // before any audio is processed.
        return format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
    }

    // Lets JUCE deliver queued messages, timers and window events, which would otherwise wait
    // while the test occupies the message thread. Call it on that thread only.
    void runMessageLoopFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Deactivates, changes the buses and activates again, in the order hosts use between runs. */
    bool applyScenario (juce::AudioPluginInstance& plugin, const Scenario& scenario)
    {
        plugin.releaseResources();

        // On refusal the plug-in stays released, so the caller must not start processing.
        if (! plugin.setBusesLayout (busesFor (scenario.layout)))
            return false;

        plugin.prepareToPlay (scenario.sampleRate, scenario.maxBlockSize);
        return true;
    }

    /** Host automation: one parameter at a time, often at an end of its range. */
    void automateOneParameter (const juce::Array<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
    {
        auto* parameter = parameters[random.nextInt (parameters.size())];
        // Picks 0 and 1 give the two ends of the range, and picks 2 and 3 a random value, so half
        // of all changes land on an end. parameters must not be empty.
        const auto pick = random.nextInt (4);
        parameter->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f
                                                                       : random.nextFloat());
        // The pause spaces out the changes so that this loop does not take a whole core from the
        // audio thread.
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    void checkTailLength (juce::AudioPluginInstance& plugin, double sampleRate, FaultLog& faults)
    {
        const auto tail = plugin.getTailLengthSeconds();

        // One sample period is allowed above the limit, to leave room for a tail rounded up to
        // whole samples: at 44100 Hz the bound is about 60.00002 s. An infinite tail counts as a
        // fault too.
        if (! std::isfinite (tail) || tail < 0.0 || tail > longestTailSeconds + 1.0 / sampleRate)
            faults.add ("tail length " + juce::String (tail) + " s");

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    /** What the host's main thread does while audio runs: programs, state, editor. */
    class HostSession
    {
    public:
        // Create the session before the worker threads start, so that the first state is taken
        // while nothing else calls the plug-in. That state becomes the envelope for every later
        // restore and the first saved block, which means savedBlocks is never empty and a random
        // pick from it is always valid.
        HostSession (juce::AudioPluginInstance& pluginIn, juce::int64 seed)
            : plugin (pluginIn), random (seed)
        {
            plugin.getStateInformation (hostEnvelope);
            savedBlocks.push_back (componentStateOf (hostEnvelope));
            stateCases = makeStateBlockCases (savedBlocks.front(), random);
        }

        void runFor (double seconds)
        {
            // The end is fixed before the editor opens, so the time the editor is shown counts
            // towards the run. Opening it here guarantees an attempt in each scenario, however the
            // random actions fall.
            const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
            showEditorBriefly();

            while (juce::Time::getMillisecondCounterHiRes() < end)
            {
                performRandomAction();
                runMessageLoopFor (messageSliceMs);
            }
        }

        /** Blocks that must be ignored leave the state exactly as it was. */
        void checkIgnoredBlocks()
        {
            // One reference serves all cases, so a block that changes the state can make the cases
            // after it fail as well; the first failure is the one to look at. This needs
            // automation to have stopped, or the state would move by itself.
            const auto before = save();

            for (const auto& stateCase : stateCases)
            {
                if (! stateCase.mustBeIgnored)
                    continue;

                restore (stateCase.block);
                EXPECT_TRUE (save() == before) << "restoring " << stateCase.label << " changed the state";
            }
        }

        /** After an odd block that is taken, the host sees legal values only, and what is saved then
            comes back unchanged through another save and restore. */
        void checkTakenBlocks()
        {
            for (const auto& stateCase : stateCases)
            {
                if (stateCase.mustBeIgnored)
                    continue;

                restore (stateCase.block);
                SCOPED_TRACE (("after restoring " + stateCase.label).toStdString());
                expectLegalHostValues();

                // The odd block itself need not come back as it was. The first save holds what the
                // plug-in made of it, and only that result has to survive another restore byte for
                // byte.
                const auto saved = save();
                EXPECT_EQ (findMissingOrNonFiniteValue (saved), juce::String());

                restore (saved);
                EXPECT_TRUE (save() == saved) << "a saved state did not survive its own restore";
            }
        }

        /** Restores a block saved during the run and expects to save the very same block. */
        void checkFinalRestore()
        {
            const auto& chosen = savedBlocks[(size_t) random.nextInt ((int) savedBlocks.size())];
            restore (chosen);
            // Gives updates that the restore may have queued on the message thread time to arrive
            // before the state is saved again.
            runMessageLoopFor (settleMs);

            const auto saved = save();
            EXPECT_TRUE (saved == chosen) << "restored:\n"
                                          << chosen.toString() << "\nsaved:\n"
                                          << saved.toString();
        }

        juce::String describeCounts() const
        {
            return juce::String (programChanges) + " program changes, " + juce::String (saves) + " saves, "
                   + juce::String (restores) + " restores, " + juce::String (editorOpenings) + " editor openings";
        }

        // save and restore do the counting, so the totals include the calls made by the checks
        // after the run. The constructor's first save is not counted.
        int programChanges = 0, saves = 0, restores = 0, editorOpenings = 0;

    private:
        enum class Action
        {
            changeProgram,
            save,
            restoreSaved,
            restoreOdd,
            restoreCorrupted,
            showEditor
        };

        void performRandomAction()
        {
            constexpr int choices = 12;
            const auto pick = random.nextInt (choices);
            // The thresholds are cumulative. Of 12 picks, 0 to 2 change the program, 3 and 4 save,
            // 5 to 7 restore a saved block, 8 restores an odd one, 9 and 10 a corrupted one, and
            // 11 asks for the editor. A new action needs its own share of choices.
            const auto action = pick < 3    ? Action::changeProgram
                                : pick < 5  ? Action::save
                                : pick < 8  ? Action::restoreSaved
                                : pick < 9  ? Action::restoreOdd
                                : pick < 11 ? Action::restoreCorrupted
                                            : Action::showEditor;

            switch (action)
            {
                case Action::changeProgram:
                    changeProgram();
                    break;
                case Action::save:
                    keepSavedBlock();
                    break;
                case Action::restoreSaved:
                    restoreSaved();
                    break;
                case Action::restoreOdd:
                    restoreOdd();
                    break;
                case Action::restoreCorrupted:
                    restoreCorrupted();
                    break;
                case Action::showEditor:
                    maybeShowEditor();
                    break;
            }
        }

        void changeProgram()
        {
            // The lower limit of 1 keeps the random range valid when the plug-in reports no
            // programs; program 0 is then chosen.
            plugin.setCurrentProgram (random.nextInt (juce::jmax (1, plugin.getNumPrograms())));
            ++programChanges;
        }

        // Only blocks saved while no odd block was in force are expected to come back unchanged.
        void keepSavedBlock()
        {
            // The save happens even if its result is dropped below, so saving is also exercised
            // while an odd state is in force.
            auto block = save();

            if (! stateIsClean)
                return;

            // Once 32 blocks are kept, a new one replaces a random older one, which may be the
            // very first.
            if ((int) savedBlocks.size() < maxSavedBlocks)
                savedBlocks.push_back (std::move (block));
            else
                savedBlocks[(size_t) random.nextInt (maxSavedBlocks)] = std::move (block);
        }

        void restoreSaved()
        {
            restore (savedBlocks[(size_t) random.nextInt ((int) savedBlocks.size())]);
            // A kept block replaces the whole state, so whatever an odd block left behind no
            // longer counts.
            stateIsClean = true;
        }

        void restoreOdd()
        {
            const auto& stateCase = stateCases[(size_t) random.nextInt ((int) stateCases.size())];
            restore (stateCase.block);
            // A block that must be ignored leaves the flag as it was: a clean state stays clean,
            // but an unclean one does not become clean. A block that may be taken clears it.
            stateIsClean = stateIsClean && stateCase.mustBeIgnored;
        }

        void restoreCorrupted()
        {
            restore (corruptBlock (savedBlocks[(size_t) random.nextInt ((int) savedBlocks.size())], random));
            // The plug-in may accept or refuse a corrupted block and the test cannot tell which,
            // so the state counts as unclean either way.
            stateIsClean = false;
        }

        void maybeShowEditor()
        {
            constexpr double editorIntervalMs = 300.0;
            const auto now = juce::Time::getMillisecondCounterHiRes();

            // Within 300 ms of the last closing the action does nothing, which keeps editor
            // openings from filling the run.
            if (now - lastEditorTime >= editorIntervalMs)
                showEditorBriefly();
        }

        void showEditorBriefly()
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            // A failed assertion leaves only this function; the run itself goes on.
            ASSERT_NE (editor, nullptr);

            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
            runMessageLoopFor (editorShownMs);
            // The editor is deleted here, on the message thread, while the audio and automation
            // threads are still calling the plug-in.
            editor.reset();

            ++editorOpenings;
            lastEditorTime = juce::Time::getMillisecondCounterHiRes();
        }

        void expectLegalHostValues()
        {
            // Covers all parameters the plug-in exposes, including those beyond parameterTable.
            // Host values are normalised, hence the range 0 to 1.
            for (auto* parameter : plugin.getParameters())
            {
                const auto value = parameter->getValue();
                EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                    << parameter->getName (64) << " = " << value;
            }
        }

        juce::MemoryBlock save()
        {
            juce::MemoryBlock hostState;
            plugin.getStateInformation (hostState);
            ++saves;
            return componentStateOf (hostState);
        }

        void restore (const juce::MemoryBlock& componentState)
        {
            // Only the plug-in's own block varies. The rest of the envelope is always the one
            // captured by the constructor.
            const auto hostState = withComponentState (hostEnvelope, componentState);
            plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
            ++restores;
        }

        juce::AudioPluginInstance& plugin;
        juce::Random random;
        juce::MemoryBlock hostEnvelope;
        std::vector<juce::MemoryBlock> savedBlocks;
        std::vector<StateBlockCase> stateCases;
        // True while the current state stems from the start or from a kept block, with no odd or
        // corrupted restore since that could have changed it.
        bool stateIsClean = true;
        double lastEditorTime = 0.0;
    };

    // Takes the first parameters by index, relying on the test having compared their names with
    // parameterTable. Others that the plug-in exposes are left out of automation.
    juce::Array<juce::AudioProcessorParameter*> ourParameters (juce::AudioPluginInstance& plugin)
    {
        juce::Array<juce::AudioProcessorParameter*> parameters;

        for (size_t i = 0; i < parameterTable.size(); ++i)
            parameters.add (plugin.getParameters()[(int) i]);

        return parameters;
    }

    void runScenario (juce::AudioPluginInstance& plugin, const Scenario& scenario, juce::int64 seed)
    {
        ASSERT_TRUE (applyScenario (plugin, scenario));

        // The order of these declarations matters. Locals are destroyed in reverse, so audioThread
        // is joined before the worker, the session and the fault log it depends on go away, even
        // on an early exit.
        FaultLog faults;
        HostSession session (plugin, seed);
        AudioWorker audio (plugin, scenario.maxBlockSize, faults, seed + 1);
        BackgroundLoop audioThread ([&audio] { audio.processOneBlock(); });

        {
            // These are declared ahead of the threads that refer to them and so outlive them.
            // Leaving the block joins both threads, after which only audio still runs beside the
            // checks.
            const auto parameters = ourParameters (plugin);
            juce::Random automationRandom (seed + 2);
            BackgroundLoop automationThread ([&] { automateOneParameter (parameters, automationRandom); });
            BackgroundLoop tailThread ([&] { checkTailLength (plugin, scenario.sampleRate, faults); });

            session.runFor (secondsPerScenario());
        }

        runMessageLoopFor (settleMs);
        session.checkIgnoredBlocks();
        session.checkTakenBlocks();
        session.checkFinalRestore();
        // Joining the audio thread before reading the log makes sure that no fault is added
        // afterwards.
        audioThread.stop();

        for (const auto& fault : faults.getFaults())
            ADD_FAILURE() << fault;

        // Without this, a run in which audio never got going would pass for lack of faults.
        EXPECT_GT (audio.getBlocksProcessed(), 0);
        std::cout << describe (scenario) << ": " << audio.getBlocksProcessed() << " blocks, "
                  << session.describeCounts() << std::endl;
    }
} // namespace

TEST (Stress, HostCallsFromEveryThreadAcrossConfigurations)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_GE (plugin->getParameters().size(), (int) parameterTable.size());

    // Automation picks parameters by index, so the plug-in must list them in the order of
    // parameterTable.
    for (size_t i = 0; i < parameterTable.size(); ++i)
        ASSERT_EQ (plugin->getParameters()[(int) i]->getName (64), parameterTable[i].name);

    // A fixed seed repeats the random choices, though the timing between threads still varies.
    constexpr juce::int64 baseSeed = 0x4e696d62;

    for (size_t i = 0; i < scenarios.size(); ++i)
    {
        SCOPED_TRACE (describe (scenarios[i]).toStdString());
        // A scenario uses its seed and the next two, one for each generator, so that no two
        // threads share one. Steps of 16 keep scenarios apart: the second starts at base + 16 and
        // uses up to base + 18.
        runScenario (*plugin, scenarios[i], baseSeed + (juce::int64) i * 16);
    }

    plugin->releaseResources();
}
