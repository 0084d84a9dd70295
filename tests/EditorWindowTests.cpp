#include "EditorTestSupport.h"

#if ! JUCE_WINDOWS
#include "stress/HeadlessDisplay.h"
#endif

#include <gtest/gtest.h>

#include <thread>

using namespace EditorTestSupport;

namespace juce
{
    // One step of JUCE's own message loop. JUCE declares its timed loop only where modal loops are
    // allowed, which a plug-in leaves off; the step that the loop repeats is there all the same.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
#if ! JUCE_WINDOWS
    // Before main, so before JUCE opens its own connection to the display.
    const bool displayPrepared = (prepareHeadlessDisplay(), true);
#endif

    constexpr int timerIntervalMs = 33;
    constexpr int settleMs = 100;
    constexpr int patienceMs = 3000;

    /** Runs the message loop, as a host's would, until done returns true or the time is up. */
    bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = patienceMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    void runMessageLoopFor (int milliseconds)
    {
        runMessageLoopUntil ([] { return false; }, milliseconds);
    }

    /** Blocks of a sine or of silence, processed on a thread of their own at about a device's pace. */
    class AudioThread
    {
    public:
        explicit AudioThread (NimbrelProcessor& processorToRun)
            : processor (processorToRun)
        {
            processor.prepareToPlay (sampleRate, blockSize);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread() { stop(); }

        void stop()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }

        std::atomic<float> amplitude { 0.0f };

    private:
        static constexpr double sampleRate = 44100.0;
        static constexpr int blockSize = 512;

        void run()
        {
            const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;

            while (running)
            {
                const auto gain = amplitude.load();

                for (int i = 0; i < blockSize; ++i, phase += 0.0628)
                    for (int channel = 0; channel < channels; ++channel)
                        buffer.setSample (channel, i, gain * (float) std::sin (phase));

                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        NimbrelProcessor& processor;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    /** The editor in a window on the desktop, as a host shows it, driven by mouse and keyboard
        events through the window's peer. */
    class EditorWindow
    {
    public:
        explicit EditorWindow (const std::function<void (NimbrelProcessor&)>& beforeOpening = {})
            : open (beforeOpening)
        {
            window.setUsingNativeTitleBar (false);
            window.setContentNonOwned (open.editor.get(), true);
            window.setTopLeftPosition (20, 20);
            window.setVisible (true);
            window.toFront (true);

            // A window that is not yet on the screen cannot take the focus: ask until it has it.
            runMessageLoopUntil ([this] {
                auto* peer = window.getPeer();
                peer->grabFocus();
                return peer->isFocused();
            });

            // Asking read focus events off the display connection that JUCE then handles only with
            // the next traffic, and would hand the focus back to the window in the middle of a test.
            // A first click on the background brings them in now.
            clickAt (*window.getPeer(), open.editor->getScreenPosition() + juce::Point<int> (4, 4));
            runMessageLoopFor (settleMs);
        }

        ~EditorWindow() { closeEditor(); }

        /** Closes the window and deletes the editor, as a host does when the user closes it. */
        void closeEditor()
        {
            window.clearContentComponent();
            window.setVisible (false);
            open.probe.reset();
            open.editor.reset();
        }

        /** Moves the pointer onto the middle of target, then presses and releases the left button. */
        void click (juce::Component& target)
        {
            auto* peer = target.getPeer(); // a menu has a window of its own
            ASSERT_NE (peer, nullptr);
            clickAt (*peer, target.getScreenBounds().getCentre());
        }

        void type (const juce::String& text)
        {
            for (const auto character : text)
                window.getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));

            runMessageLoopFor (20);
        }

        void press (int keyCode)
        {
            window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
            runMessageLoopFor (20);
        }

        /** Opens the menu of the preset box with a click and clicks the item of that text. */
        void pickPreset (const juce::String& text)
        {
            click (probe().presetBox());
            ASSERT_TRUE (runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));

            // A menu ignores a release that comes too soon after it opened.
            runMessageLoopFor (300);
            auto* item = findMenuItem (*juce::Component::getCurrentlyModalComponent(), text);
            ASSERT_NE (item, nullptr) << text;
            click (*item);
            ASSERT_TRUE (runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

            // The box reports its new selection asynchronously.
            runMessageLoopFor (settleMs);
        }

        /** Runs the message loop until the editor's timer has ticked once more. */
        void waitForTick()
        {
            auto& peak = open.processor.inputPeak;
            peak = 0.5f;
            ASSERT_TRUE (runMessageLoopUntil ([&peak] { return peak.load() == 0.0f; }));
        }

        NimbrelEditorProbe& probe() { return *open.probe; }
        NimbrelProcessor& processor() { return open.processor; }
        const OpenEditor& editor() const { return open; }

    private:
        void clickAt (juce::ComponentPeer& peer, juce::Point<int> screenPosition)
        {
            // JUCE asks the system where the pointer is as well as taking it from the events.
            juce::Desktop::setMousePosition (screenPosition);
            runMessageLoopFor (20);

            const auto position = peer.globalToLocal (screenPosition.toFloat());
            sendMouse (peer, position, {});
            sendMouse (peer, position, juce::ModifierKeys::leftButtonModifier);
            sendMouse (peer, position, {});
            runMessageLoopFor (20);
        }

        void sendMouse (juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys buttons)
        {
            // Far enough apart that no two clicks count as a double click.
            eventTime += 500;

            // As the native window does before it hands a mouse event on.
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                                       .withFlags (buttons.getRawFlags());
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   eventTime);
        }

        static juce::Component* findMenuItem (juce::Component& menu, const juce::String& text)
        {
            for (auto* child : menu.getChildren())
            {
                if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                    return child;

                if (auto* found = findMenuItem (*child, text))
                    return found;
            }

            return nullptr;
        }

        OpenEditor open;
        juce::DocumentWindow window { "Nimbrel", juce::Colours::black, 0 };
        juce::int64 eventTime = juce::Time::currentTimeMillis();
    };

    int numPresetFiles (const OpenEditor& open)
    {
        return open.presetsFolder().getNumberOfChildFiles (juce::File::findFiles, "*.kpset");
    }

    juce::String currentName (NimbrelProcessor& processor)
    {
        return processor.presetManager.getCurrentPresetName();
    }

    /** What the box shows: the selected item's text, or the text for no selection. */
    juce::String shownPreset (juce::ComboBox& box)
    {
        return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
    }

    /** Saves a user preset as the user does: SAVE, a name typed over the offered one, Return. */
    void saveAs (EditorWindow& window, const juce::String& name)
    {
        window.click (window.probe().saveButton());
        window.type (name);
        window.press (juce::KeyPress::returnKey);
    }

    /** The window tests save and delete preset files, so they run only where no user's files are. */
    class EditorWindowTest : public ::testing::Test
    {
    protected:
        // The first window a process opens gets its focus events late, whatever it waits for; every
        // later one gets them in time. One window opened and closed first leaves each test a later one.
        static void SetUpTestSuite()
        {
            if (presetsFolderIsScratch())
                EditorWindow firstWindow;
        }

        void SetUp() override
        {
            if (! presetsFolderIsScratch())
                GTEST_SKIP() << "would touch the real application-data folder";
        }
    };
} // namespace

TEST_F (EditorWindowTest, MetersFollowTheAudioOnTheirOwn)
{
    EditorWindow window ([] (NimbrelProcessor& processor) {
        setParameter (processor, ParamID::ducking, 1.0f);
    });
    auto& probe = window.probe();
    AudioThread audio (window.processor());

    audio.amplitude = 0.5f;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return probe.inputMeter().getFrameIndex() > 64 && probe.outputMeter().getFrameIndex() > 0
                                                   && probe.duckMeter().litSegments > 0; }));

    audio.amplitude = 0.0f;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return probe.inputMeter().getFrameIndex() == 0 && probe.outputMeter().getFrameIndex() == 0
                                                   && probe.duckMeter().litSegments == 0; }, 10000));
}

TEST_F (EditorWindowTest, TheTimerTicksEvery33Milliseconds)
{
    EditorWindow window;
    auto& processor = window.processor();

    // Each tick takes the published input peak; count the takings over about a second.
    constexpr int ticksToCount = 30;
    int ticks = 0;
    double firstTick = 0.0;
    double lastTick = 0.0;
    processor.inputPeak = 0.5f;

    EXPECT_TRUE (runMessageLoopUntil ([&] {
        if (processor.inputPeak.load() != 0.0f)
            return false;

        lastTick = juce::Time::getMillisecondCounterHiRes();

        if (ticks++ == 0)
            firstTick = lastTick;

        processor.inputPeak = 0.5f;
        return ticks > ticksToCount;
    },
                                      10000));

    const auto interval = (lastTick - firstTick) / ticksToCount;
    EXPECT_GE (interval, timerIntervalMs * 0.5);
    EXPECT_LE (interval, timerIntervalMs * 1.5);
}

TEST_F (EditorWindowTest, NothingOfTheEditorRunsOnceItIsClosed)
{
    EditorWindow window;
    auto& processor = window.processor();
    AudioThread audio (processor);
    audio.amplitude = 0.5f;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.probe().inputMeter().getFrameIndex() > 0; }));

    window.closeEditor();
    runMessageLoopFor (10 * timerIntervalMs);
    audio.stop();

    // With no timer left, nobody takes the published peaks any more.
    processor.inputPeak = 0.25f;
    processor.duckPeak = 0.25f;
    runMessageLoopFor (10 * timerIntervalMs);
    EXPECT_EQ (processor.inputPeak.load(), 0.25f);
    EXPECT_EQ (processor.duckPeak.load(), 0.25f);
}

TEST_F (EditorWindowTest, ReturnOrOkSavesTheTypedName)
{
    for (const auto viaOkButton : { false, true })
    {
        EditorWindow window;
        auto& probe = window.probe();

        window.click (probe.saveButton());
        ASSERT_TRUE (probe.nameEditor().hasKeyboardFocus (false)) << viaOkButton;
        window.type ("Night Echo");

        if (viaOkButton)
            window.click (probe.saveButton());
        else
            window.press (juce::KeyPress::returnKey);

        EXPECT_TRUE (window.editor().presetsFolder().getChildFile ("Night Echo.kpset").existsAsFile()) << viaOkButton;
        EXPECT_EQ (currentName (window.processor()), "Night Echo") << viaOkButton;
        EXPECT_EQ (shownPreset (probe.presetBox()), "Night Echo") << viaOkButton;
        EXPECT_FALSE (probe.nameEditor().isVisible()) << viaOkButton;
        EXPECT_EQ (probe.saveButton().getButtonText(), "SAVE") << viaOkButton;
    }
}

TEST_F (EditorWindowTest, LeavingTheNameEntrySavesNothing)
{
    struct Row
    {
        const char* label;
        std::function<void (EditorWindow&)> leave;
    };

    const std::vector<Row> rows {
        { "click on RESET", [] (EditorWindow& w) { w.click (w.probe().resetButton()); } },
        { "click on DELETE", [] (EditorWindow& w) { w.click (w.probe().deleteButton()); } },
        { "click on the SYNC button", [] (EditorWindow& w) { w.click (w.probe().syncButton()); } },
        { "Escape", [] (EditorWindow& w) { w.press (juce::KeyPress::escapeKey); } },
    };

    for (const auto& row : rows)
    {
        EditorWindow window;
        auto& probe = window.probe();

        window.click (probe.saveButton());
        window.type ("Never Saved");
        row.leave (window);
        runMessageLoopFor (settleMs);

        EXPECT_EQ (numPresetFiles (window.editor()), 0) << row.label;
        EXPECT_FALSE (probe.nameEditor().isVisible()) << row.label;
        EXPECT_EQ (probe.saveButton().getButtonText(), "SAVE") << row.label;
        EXPECT_EQ (currentName (window.processor()), "Init (Dotted 1/8)") << row.label;
    }
}

TEST_F (EditorWindowTest, DeleteArmedForOnePresetNeverDeletesTheNextOne)
{
    EditorWindow window;
    auto& probe = window.probe();
    auto& presetManager = window.processor().presetManager;

    saveAs (window, "A");
    window.click (probe.deleteButton());
    ASSERT_EQ (probe.deleteButton().getButtonText(), "SURE?");

    saveAs (window, "B");
    ASSERT_EQ (currentName (window.processor()), "B");
    EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");

    window.click (probe.deleteButton());
    EXPECT_TRUE (presetManager.userPresetExists ("B"));
    EXPECT_EQ (probe.deleteButton().getButtonText(), "SURE?");

    window.click (probe.deleteButton());
    EXPECT_FALSE (presetManager.userPresetExists ("B"));
    EXPECT_TRUE (presetManager.userPresetExists ("A"));
}

TEST_F (EditorWindowTest, AFailedLoadShowsThePresetThatPlays)
{
    EditorWindow window ([] (NimbrelProcessor& processor) {
        processor.presetManager.getPresetFile ("Broken").replaceWithText ("feedback = 90");
        processor.presetManager.loadFactoryPreset (16);
    });
    auto& probe = window.probe();

    window.pickPreset ("Broken");

    EXPECT_EQ (shownPreset (probe.presetBox()), "Dub Wide");
    EXPECT_EQ (currentName (window.processor()), "Dub Wide");
    EXPECT_EQ (rawValue (window.processor(), ParamID::feedback), 75.0f);
    EXPECT_TRUE (window.processor().presetManager.getPresetFile ("Broken").existsAsFile());
    EXPECT_EQ (probe.presetBox().getItemText (probe.presetBox().getNumItems() - 1), "Broken");
}

TEST_F (EditorWindowTest, TheBoxFollowsTheHost)
{
    EditorWindow window;
    auto& probe = window.probe();
    saveAs (window, "Mine");
    window.click (probe.deleteButton());
    ASSERT_EQ (probe.deleteButton().getButtonText(), "SURE?");

    window.processor().setCurrentProgram (16);
    window.waitForTick();
    EXPECT_EQ (shownPreset (probe.presetBox()), "Dub Wide");
    EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");

    juce::MemoryBlock state;
    window.processor().presetManager.setCurrentPreset ("Mine", true);
    window.processor().getStateInformation (state);
    window.processor().setCurrentProgram (5);
    runMessageLoopFor (settleMs);

    // While a name is typed, the box under it waits.
    window.click (probe.saveButton());
    window.type ("Half");
    window.processor().setStateInformation (state.getData(), (int) state.getSize());
    runMessageLoopFor (settleMs);
    EXPECT_EQ (probe.nameEditor().getText(), "Half");
    EXPECT_TRUE (probe.nameEditor().hasKeyboardFocus (false));

    EXPECT_EQ (shownPreset (probe.presetBox()), "Lead M/S Ethereal");

    window.press (juce::KeyPress::escapeKey);
    window.waitForTick();
    EXPECT_EQ (shownPreset (probe.presetBox()), "Mine");
    EXPECT_EQ (numPresetFiles (window.editor()), 1);
}

TEST_F (EditorWindowTest, TimeShowsTheTempoTimeBeforeTheFirstBlock)
{
    EditorWindow window ([] (NimbrelProcessor& processor) {
        processor.hostBpm = 100.0;
        processor.prepareToPlay (48000.0, 256);
    });
    window.waitForTick();

    // Sync is on and the division a dotted eighth: 0.75 of a beat at 100 bpm.
    EXPECT_EQ (shownText (window.probe().timeKnob().slider), "450 ms");
}
