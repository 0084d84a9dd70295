#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if JUCE_LINUX
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    juce::File bundlePath()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("NIMBREL_VST3", {}));
    }

    // JUCE's Windows VST3 host takes the module inside the bundle; elsewhere it takes the bundle.
    juce::File modulePath()
    {
#if JUCE_WINDOWS
        return bundlePath().getChildFile ("Contents/x86_64-win").getChildFile (bundlePath().getFileName());
#else
        return bundlePath();
#endif
    }

    juce::File userPresetsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Kestrune")
            .getChildFile ("Nimbrel")
            .getChildFile ("Presets");
    }

    std::unique_ptr<juce::PluginDescription> describePlugin()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, modulePath().getFullPathName());

        if (found.size() != 1)
            return nullptr;

        return std::make_unique<juce::PluginDescription> (*found[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        const auto description = describePlugin();

        if (description == nullptr)
            return nullptr;

        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    }

    const std::vector<const char*> factoryProgramNames {
        "Init (Dotted 1/8)",
        "Solvane Lead Dotted",
        "Lead Triplet",
        "Lead Wide Ping",
        "Lead Cross Wide",
        "Lead M/S Ethereal",
        "Pluck Dotted 1/16",
        "Pluck Tight",
        "Pluck Cross Rhythmic",
        "Pad Wide",
        "Pad Long Stereo",
        "Pad Cross Ambient",
        "Pad M/S Wide",
        "Throw Last Note",
        "Throw Ducking",
        "Throw Cross Build",
        "Dub Wide",
        "Slapback",
        "Cross Stereo Width",
        "M/S Side Only",
        "Kick SC Lead",
        "Kick SC Pad",
        "Kick SC Cross",
        "Kick SC M/S",
    };

    constexpr int numPluginParameters = 18;

    void processNoise (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::Random random (3);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    juce::String parameterText (juce::AudioPluginInstance& plugin, int index)
    {
        auto* parameter = plugin.getParameters()[index];
        return parameter->getText (parameter->getValue(), 64);
    }

    // The plug-in's own state inside what the host stores: the component state holds it, followed
    // by the client's private trailer.
    std::unique_ptr<juce::XmlElement> pluginStateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
            return nullptr;

        juce::MemoryBlock component;
        component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    juce::AudioProcessor::BusesLayout mainLayout (const juce::AudioChannelSet& input,
                                                  const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (output);
        return layout;
    }
} // namespace

TEST (Host, FindsThePluginWithItsIdentity)
{
    ASSERT_TRUE (bundlePath().isDirectory()) << bundlePath().getFullPathName();

    const auto description = describePlugin();
    ASSERT_NE (description, nullptr);

    EXPECT_EQ (description->name, "Nimbrel");
    EXPECT_EQ (description->manufacturerName, "Kestrune");
    EXPECT_EQ (description->version, "1.6.0");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->pluginFormatName, "VST3");
}

// The test's home or Wine prefix is new for each run, so the folder can only come from the plug-in.
TEST (Host, CreatesTheUserPresetsFolder)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto presets = userPresetsFolder();
    EXPECT_TRUE (presets.isDirectory()) << presets.getFullPathName();

#if JUCE_WINDOWS
    const auto appData = presets.getParentDirectory().getParentDirectory().getParentDirectory();
    EXPECT_EQ (appData.getFileName(), "Roaming") << presets.getFullPathName();
    EXPECT_EQ (appData.getParentDirectory().getFileName(), "AppData") << presets.getFullPathName();
#endif
}

TEST (Host, HasNoMidi)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST (Host, ListsTheParametersInOrder)
{
    struct Row
    {
        const char* name;
        const char* label;
        const char* defaultText;
    };

    const std::vector<Row> expected {
        { "Bypass", "", "Off" },
        { "Sync", "", "On" },
        { "Division", "", "1/8D" },
        { "Time", "ms", "375.0" },
        { "Mode", "", "Ping-Pong" },
        { "Feedback", "%", "35.0" },
        { "Tone", "Hz", "6000" },
        { "HPF", "Hz", "120" },
        { "Mod Depth", "ms", "2.50" },
        { "Mod Rate", "Hz", "0.130" },
        { "Saturation", "", "0.250" },
        { "Ducking", "", "0.000" },
        { "Mix", "%", "21.0" },
        { "Output", "dB", "0.0" },
        { "Duck Source", "", "Internal" },
        { "Duck Attack", "ms", "5.0" },
        { "Duck Release", "ms", "120" },
        { "Duck Sens", "dB", "0.0" },
    };

    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), int (expected.size()));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        EXPECT_EQ (parameter->getName (64), expected[i].name);
        EXPECT_EQ (parameter->getLabel(), expected[i].label) << expected[i].name;
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 64), expected[i].defaultText) << expected[i].name;
        EXPECT_TRUE (parameter->isAutomatable()) << expected[i].name;
    }

    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter(), parameters[0]);
}

TEST (Host, BusesAndLayouts)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_FALSE (plugin->setBusesLayout (mainLayout (mono, stereo)));
    EXPECT_TRUE (plugin->setBusesLayout (mainLayout (mono, mono)));
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), mono);
    EXPECT_TRUE (plugin->setBusesLayout (mainLayout (stereo, stereo)));
}

TEST (Host, ProcessesABlock)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

    plugin->releaseResources();
}

// A NaN from upstream must not stay in the echoes: at most its own sample reaches the output.
TEST (Host, OneNaNSampleLeavesTheOutputFinite)
{
    constexpr double rate = 48000.0;
    constexpr int faultAt = 100;
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<std::vector<int>> nonFinite (2);
    const auto blocks = static_cast<int> (5.0 * rate) / blockSize + 1;

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();

        if (block == 0)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, faultAt, std::numeric_limits<float>::quiet_NaN());

        plugin->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    nonFinite[(size_t) channel].push_back (block * blockSize + i);
    }

    plugin->releaseResources();

    for (const auto& positions : nonFinite)
        EXPECT_TRUE (positions.empty() || positions == std::vector<int> { faultAt }) << positions.size() << " samples not finite";
}

TEST (Host, ListsTheFactoryProgramsByName)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), (int) factoryProgramNames.size());

    for (size_t i = 0; i < factoryProgramNames.size(); ++i)
        EXPECT_EQ (plugin->getProgramName ((int) i), factoryProgramNames[i]) << i;

    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST (Host, SwitchesProgramsWhileAudioRuns)
{
    struct Row
    {
        int program;
        std::vector<std::pair<const char*, double>> values; // parameter ID, plain value
    };

    const std::vector<Row> rows {
        { 13, { { "sync", 0 }, { "feedback", 70 }, { "mix", 41 }, { "duckSource", 0 } } },
        { 20, { { "sync", 1 }, { "ducking", 0.85 }, { "duckSource", 1 }, { "duckAttack", 3 }, { "duckRelease", 180 } } },
        { 0, { { "sync", 1 }, { "feedback", 35 }, { "mix", 21 }, { "duckSource", 0 } } },
    };

    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    processNoise (*plugin);

    for (const auto& row : rows)
    {
        plugin->setCurrentProgram (row.program);
        processNoise (*plugin);

        EXPECT_EQ (plugin->getCurrentProgram(), row.program);

        const auto state = pluginStateOf (*plugin);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("presetName"), factoryProgramNames[(size_t) row.program]);

        for (const auto& [id, value] : row.values)
        {
            const auto* child = state->getChildByAttribute ("id", id);
            ASSERT_NE (child, nullptr) << id;
            EXPECT_NEAR (child->getDoubleAttribute ("value"), value, 1.0e-6) << "program " << row.program << ", " << id;
        }
    }

    plugin->releaseResources();
}

namespace
{
    std::vector<float> hostValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;

        for (int i = 0; i < numPluginParameters; ++i)
            values.push_back (plugin.getParameters()[i]->getValue());

        return values;
    }

    juce::MemoryBlock saveHostState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    void restoreHostState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    // A random value that the parameter holds exactly: the host picks it by the text it shows.
    float randomValueOnAStep (juce::AudioProcessorParameter& parameter, juce::Random& random)
    {
        return parameter.getValueForText (parameter.getText (random.nextFloat(), 64));
    }
} // namespace

// A host may leave a stepped parameter between two steps; after a restore it reads the saved step
// again, also when the plain value did not change.
TEST (Host, RestoreGivesEveryParameterItsSavedValue)
{
    struct Row
    {
        const char* name;
        int index;
        float saved; // on a step
        float sameStep; // between steps, with the saved plain value
        float otherStep; // another plain value
    };

    const std::vector<Row> rows {
        { "Sync", 1, 1.0f, 0.767231f, 0.2f },
        { "Division", 2, 3.0f / 7.0f, 0.45f, 0.9f },
        { "Feedback", 5, 50.0f / 95.0f, 50.02f / 95.0f, 20.0f / 95.0f },
    };

    for (const auto& row : rows)
    {
        for (const auto changed : { row.sameStep, row.otherStep })
        {
            const auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            auto* parameter = plugin->getParameters()[row.index];
            ASSERT_EQ (parameter->getName (64), row.name);

            parameter->setValue (row.saved);
            const auto saved = hostValues (*plugin);
            const auto state = saveHostState (*plugin);
            parameter->setValue (changed);
            restoreHostState (*plugin, state);

            const auto restored = hostValues (*plugin);

            for (int i = 0; i < numPluginParameters; ++i)
                EXPECT_NEAR (restored[(size_t) i], saved[(size_t) i], 1.0e-6f)
                    << row.name << " set to " << changed << ": " << plugin->getParameters()[i]->getName (64);
        }
    }
}

// A validator's round trip over all parameters: random values, save, other random values, restore.
// It accepts 0.1 of difference; the values read back are the saved ones.
TEST (Host, RandomValuesComeBackAfterARestore)
{
    for (const auto seed : { 1, 2, 3, 5, 8, 13, 21, 34 })
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::Random random (seed);
        const auto& parameters = plugin->getParameters();

        for (int i = 0; i < numPluginParameters; ++i)
            parameters[i]->setValue (randomValueOnAStep (*parameters[i], random));

        const auto saved = hostValues (*plugin);
        const auto state = saveHostState (*plugin);

        for (int i = 0; i < numPluginParameters; ++i)
            parameters[i]->setValue (random.nextFloat());

        restoreHostState (*plugin, state);
        const auto restored = hostValues (*plugin);

        for (int i = 0; i < numPluginParameters; ++i)
            EXPECT_NEAR (restored[(size_t) i], saved[(size_t) i], 1.0e-6f)
                << "seed " << seed << ": " << parameters[i]->getName (64);
    }
}

TEST (Host, StateRestoresIntoAFreshInstance)
{
    const auto source = loadPlugin();
    ASSERT_NE (source, nullptr);
    source->prepareToPlay (sampleRate, blockSize);
    source->setCurrentProgram (16);
    processNoise (*source);
    source->getParameters()[5]->setValueNotifyingHost (0.9f);
    source->getParameters()[0]->setValueNotifyingHost (1.0f);
    processNoise (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    const auto saved = pluginStateOf (*source);
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->getNumChildElements(), numPluginParameters);

    const auto target = loadPlugin();
    ASSERT_NE (target, nullptr);
    target->prepareToPlay (sampleRate, blockSize);
    ASSERT_NE (pluginStateOf (*target)->toString(), saved->toString());

    target->setStateInformation (state.getData(), (int) state.getSize());
    processNoise (*target);

    const auto restored = pluginStateOf (*target);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->toString(), saved->toString()) << "the same 18 values and preset";
    EXPECT_EQ (restored->getStringAttribute ("presetName"), "Dub Wide");
    EXPECT_EQ (restored->getStringAttribute ("isUserPreset"), "0");

    // What the host shows follows the restored values.
    EXPECT_EQ (parameterText (*target, 0), "On");
    EXPECT_EQ (parameterText (*target, 2), "1/4D");
    EXPECT_EQ (parameterText (*target, 5), "85.5");
    EXPECT_EQ (parameterText (*target, 12), "50.0");
}

namespace
{
    /** Opens the plug-in's editor, lets its timer run for a while and closes it again. */
    void openAndCloseEditor (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 880);
        EXPECT_EQ (editor->getHeight(), 660);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
    }
} // namespace

TEST (Host, EditorOpensTwice)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    openAndCloseEditor (*plugin);
    openAndCloseEditor (*plugin);
}

TEST (Host, EditorOpensWhileAudioRuns)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running)
        {
            fillWithNoise (buffer, random);
            plugin->processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        allFinite = false;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    openAndCloseEditor (*plugin);
    openAndCloseEditor (*plugin);

    running = false;
    audio.join();
    plugin->releaseResources();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (allFinite.load());
}

#if JUCE_LINUX
namespace
{
    // The preset bar's ">" button in the editor at its size of 880 x 660.
    const juce::Point<int> nextPresetButton { 599, 71 };

    /** Clicks a point of a shown editor with the X server's own pointer, as a user would. While
        it lives, X errors are ignored as a JUCE application does: outside one (this program, and
        the plug-in) JUCE installs no handler, and Xlib's default one ends the process on the
        first harmless error without a window manager. */
    class PointerOnScreen
    {
    public:
        PointerOnScreen()
            : previousHandler (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; })),
              display (XOpenDisplay (nullptr))
        {
        }

        ~PointerOnScreen()
        {
            if (display != nullptr)
                XCloseDisplay (display);

            XSetErrorHandler (previousHandler);
        }

        bool isOpen() const noexcept { return display != nullptr; }

        void click (juce::Component& editor, juce::Point<int> point)
        {
            int x = 0;
            int y = 0;
            ::Window child = 0;
            XTranslateCoordinates (display, (::Window) editor.getWindowHandle(), DefaultRootWindow (display),
                                   point.x, point.y, &x, &y, &child);

            XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
            XTestFakeButtonEvent (display, Button1, True, CurrentTime);
            XTestFakeButtonEvent (display, Button1, False, CurrentTime);
            XSync (display, False);
        }

    private:
        XErrorHandler previousHandler;
        Display* display;
    };
} // namespace

// The program the host shows follows a factory preset picked in the plug-in's own editor.
TEST (Host, ProgramFollowsAPresetPickedInTheEditor)
{
    constexpr int throwLastNote = 13;

    PointerOnScreen pointer;
    ASSERT_TRUE (pointer.isOpen()) << "needs an X server";

    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getCurrentProgram(), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    editor->addToDesktop (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    for (int step = 1; step <= throwLastNote; ++step)
    {
        // The click goes through the X server and the host's event loop; on a loaded machine one
        // now and then never reaches the editor, and is given again.
        for (int attempt = 0; attempt < 3 && plugin->getCurrentProgram() != step; ++attempt)
        {
            pointer.click (*editor, nextPresetButton);

            for (int wait = 0; wait < 50 && plugin->getCurrentProgram() != step; ++wait)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        ASSERT_EQ (plugin->getCurrentProgram(), step);
    }

    EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), factoryProgramNames[throwLastNote]);
    EXPECT_EQ (parameterText (*plugin, 1), "Off") << "the preset's parameters reach the host as before";
    EXPECT_EQ (parameterText (*plugin, 5), "70.0");

    const auto state = pluginStateOf (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("presetName"), factoryProgramNames[throwLastNote]);

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
#endif
