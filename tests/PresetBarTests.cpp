/*
 * Drives the editor's preset bar through a probe and checks the box, the buttons, the processor's
 * state and the files on disk against each other. Clicks and keys are simulated by calling the
 * components' callbacks directly, and time passes only through tick and ticks, so results can be
 * checked right after each call. Box ids tie the tests together: 0 is no selection, 1 to 24 are
 * factory presets at index id - 1, and user presets count up from 1001 in listed order. The tests
 * rely on a new OpenEditor starting without preset files from an earlier one; files needed at
 * opening are written in the function passed to it.
 */
#include "EditorTestSupport.h"

#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
    /** The box's list as text: "# HEADING" or "id name". */
    std::vector<juce::String> listedItems (juce::ComboBox& box)
    {
        std::vector<juce::String> items;

        // The iterator stands before the first entry until next is called, so next doubles as the
        // loop condition and getItem is valid only after it returned true.
        for (juce::PopupMenu::MenuItemIterator iterator (*box.getRootMenu()); iterator.next();)
        {
            const auto& item = iterator.getItem();
            items.push_back (item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
        }

        return items;
    }

    std::vector<juce::String> factoryItems()
    {
        std::vector<juce::String> items { "# FACTORY" };
        const auto& presets = getFactoryPresets();

        // Ids start at 1 because a ComboBox keeps 0 for no selection.
        for (size_t i = 0; i < presets.size(); ++i)
            items.push_back (juce::String ((int) i + 1) + " " + presets[i].name);

        return items;
    }

    /** Writes the current state as a user preset file, under any name, without making it current. */
    void writeUserPreset (NimbrelProcessor& processor, const juce::String& name)
    {
        // The properties are removed from a copy, so the live state keeps its own preset name and
        // user flag while the file carries neither.
        auto state = processor.valueTreeState.copyState();
        state.removeProperty ("presetName", nullptr);
        state.removeProperty ("isUserPreset", nullptr);
        ASSERT_TRUE (state.createXml()->writeTo (processor.presetManager.getPresetFile (name)));
    }

    void writeUserPresets (NimbrelProcessor& processor, const std::vector<juce::String>& names)
    {
        for (const auto& name : names)
            writeUserPreset (processor, name);
    }

    juce::String currentName (NimbrelProcessor& processor)
    {
        return processor.presetManager.getCurrentPresetName();
    }

    bool currentIsUser (NimbrelProcessor& processor)
    {
        // A missing property reads as a void var, which converts to false, so a state that was
        // never marked counts as not a user preset.
        return processor.valueTreeState.state.getProperty ("isUserPreset");
    }

    /** What the box shows: the selected item's text, or the text for no selection. */
    juce::String shownPreset (juce::ComboBox& box)
    {
        // With id 0 the box has no item text of its own and paints its placeholder instead, so the
        // two cases have to be read from different places.
        return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
    }

    int numPresetFiles (const OpenEditor& open)
    {
        return open.presetsFolder().getNumberOfChildFiles (juce::File::findFiles, "*.kpset");
    }

    /** The bar saves and deletes preset files, so it runs only where they cannot be the user's. */
    class PresetBar : public ::testing::Test
    {
    protected:
        // Skipping in SetUp keeps the test body from running at all, so no preset file is written
        // or deleted when the folder is not a scratch one.
        void SetUp() override
        {
            if (! presetsFolderIsScratch())
                GTEST_SKIP() << "would touch the real application-data folder";
        }
    };

    // The save button has two roles: the first click opens the name entry, and a click while the
    // entry is open commits the text. Return commits as well. The text is set without a change
    // notification, so the commit alone acts on it.
    void typeAndCommit (NimbrelEditorProbe& probe, const juce::String& text, bool viaOkButton)
    {
        probe.saveButton().onClick();
        probe.nameEditor().setText (text, false);

        if (viaOkButton)
            probe.saveButton().onClick();
        else
            probe.nameEditor().onReturnKey();
    }
} // namespace

TEST_F (PresetBar, ListsFactoryThenUserPresetsUnderHeadings)
{
    {
        OpenEditor open;
        EXPECT_EQ (listedItems (open.probe->presetBox()), factoryItems());
        // getNumItems leaves out headings, so it gives 24 although the list compared above has 25
        // entries.
        EXPECT_EQ (open.probe->presetBox().getNumItems(), 24);
    }

    OpenEditor open ([] (NimbrelProcessor& processor) { writeUserPresets (processor, { "Mine 10", "Mine 2" }); });

    auto expected = factoryItems();
    // The files are written as "Mine 10" then "Mine 2" but listed by the value of their numbers.
    // Creation order or a plain character sort would put "Mine 10" first and swap the two ids.
    expected.insert (expected.end(), { "# USER", "1001 Mine 2", "1002 Mine 10" });
    EXPECT_EQ (listedItems (open.probe->presetBox()), expected);
}

// The box matches by exact name, case included. The user flag is passed as false in every row, yet
// "B" and the user's "Dub Wide" are still found, so a user preset wins over a factory preset of
// the same name whatever the flag says. When no name matches, the box has id 0 and shows "Custom".
TEST_F (PresetBar, SelectsTheCurrentPresetByName)
{
    struct Row
    {
        const char* label;
        std::vector<juce::String> userPresets;
        const char* current;
        int expectedId;
        const char* shown;
    };

    const std::vector<Row> rows {
        { "factory preset", {}, "Dub Wide", 17, "Dub Wide" },
        { "no such preset", {}, "Custom", 0, "Custom" },
        { "state without a name", {}, "Init", 0, "Custom" },
        { "other letter case", {}, "dub wide", 0, "Custom" },
        { "user preset", { "A", "B" }, "B", 1002, "B" },
        { "user preset before a factory one of its name", { "Dub Wide" }, "Dub Wide", 1001, "Dub Wide" },
    };

    for (const auto& row : rows)
    {
        OpenEditor open ([&] (NimbrelProcessor& processor) {
            writeUserPresets (processor, row.userPresets);
            processor.presetManager.setCurrentPreset (row.current, false);
        });

        EXPECT_EQ (open.probe->presetBox().getSelectedId(), row.expectedId) << row.label;
        EXPECT_EQ (shownPreset (open.probe->presetBox()), row.shown) << row.label;
    }
}

TEST_F (PresetBar, OpeningTheEditorLoadsNothing)
{
    // Feedback is changed before the editor exists. If filling the box counted as a pick, the
    // current factory preset would load and put feedback back to 35.
    OpenEditor open ([] (NimbrelProcessor& processor) { setParameter (processor, ParamID::feedback, 80.0f); });
    EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 80.0f);
}

// Steps go by position in the list and not by adding to the id: from 24 the next item is 1001, and
// from 1002 the next is 1. With nothing selected, next takes the first item and previous the last.
// No tick follows the click, so the load must have finished inside it.
TEST_F (PresetBar, SteppingWrapsAndLoadsWithinTheClick)
{
    struct Row
    {
        const char* label;
        std::vector<juce::String> userPresets;
        int startId;
        int delta;
        int expectedId;
    };

    const std::vector<Row> rows {
        { "next from nothing selected", {}, 0, +1, 1 },
        { "previous from nothing selected", {}, 0, -1, 24 },
        { "previous from nothing selected, with user presets", { "A", "B" }, 0, -1, 1002 },
        { "next on the last factory preset", {}, 24, +1, 1 },
        { "previous on the first factory preset", {}, 1, -1, 24 },
        { "next from the last factory to the first user preset", { "A" }, 24, +1, 1001 },
        { "previous from the first user preset", { "A" }, 1001, -1, 24 },
        { "next on the last user preset", { "A", "B" }, 1002, +1, 1 },
        { "next in the middle", {}, 5, +1, 6 },
    };

    for (const auto& row : rows)
    {
        OpenEditor open ([&] (NimbrelProcessor& processor) { writeUserPresets (processor, row.userPresets); });
        auto& probe = *open.probe;
        // The start id is set silently so that nothing loads here; the preset found afterwards can
        // only come from the button.
        probe.presetBox().setSelectedId (row.startId, juce::dontSendNotification);

        (row.delta > 0 ? probe.nextButton() : probe.prevButton()).onClick();

        EXPECT_EQ (probe.presetBox().getSelectedId(), row.expectedId) << row.label;

        if (row.expectedId <= 24)
        {
            EXPECT_EQ (currentName (open.processor), getFactoryPresets()[(size_t) row.expectedId - 1].name) << row.label;
            EXPECT_EQ (open.processor.getCurrentProgram(), row.expectedId - 1) << row.label;
        }
        else
        {
            // This lookup needs a row to give its user presets in the order the box lists them: id
            // 1002 reads entry 1, which is "B".
            EXPECT_EQ (currentName (open.processor), row.userPresets[(size_t) row.expectedId - 1001]) << row.label;
            EXPECT_TRUE (currentIsUser (open.processor)) << row.label;
        }
    }
}

TEST_F (PresetBar, AFactoryPickSetsTheParametersAndRefreshesTheDisplays)
{
    OpenEditor open;
    auto& probe = *open.probe;

    // "Throw Last Note" (id 14) is free-running with 70 % feedback.
    probe.presetBox().setSelectedId (14, juce::sendNotificationSync);

    EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 70.0f);
    EXPECT_EQ (shownText (probe.feedbackKnob().slider), "70.0 %");
    EXPECT_TRUE (probe.timeKnob().slider.isEnabled()) << "sync display refreshed at once";
    EXPECT_EQ (shownText (probe.timeKnob().slider), "375.0 ms");

    // Picking the item already selected sends no change.
    setParameter (open.processor, ParamID::feedback, 12.0f);
    // A ComboBox notifies only when the id changes, so picking the same preset again does not undo
    // an edit made since it was loaded.
    probe.presetBox().setSelectedId (14, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 12.0f);
}

TEST_F (PresetBar, SaveOffersANameToType)
{
    OpenEditor open;
    auto& probe = *open.probe;

    probe.saveButton().onClick();
    EXPECT_TRUE (probe.nameEditor().isVisible());
    EXPECT_EQ (probe.nameEditor().getText(), "My Preset");
    // The range covers all nine characters of "My Preset", so the first key typed replaces the
    // suggestion.
    EXPECT_EQ (probe.nameEditor().getHighlightedRegion(), juce::Range<int> (0, 9));
    EXPECT_EQ (probe.nameEditor().getBounds(), probe.presetBox().getBounds());
    EXPECT_EQ (probe.saveButton().getButtonText(), "OK");
    // If the button took keyboard focus on a click, the name entry would lose it, and losing focus
    // closes the entry without saving. OK could then never commit.
    EXPECT_FALSE (probe.saveButton().getMouseClickGrabsKeyboardFocus());

    probe.nameEditor().onReturnKey();
    ASSERT_EQ (currentName (open.processor), "My Preset");

    probe.saveButton().onClick();
    EXPECT_EQ (probe.nameEditor().getText(), "My Preset") << "the current user preset's own name";
}

// The typed text is trimmed and stripped of characters such as / and # before it is used, and a
// name equal to a factory preset's gets " (User)" added. "Lead M/S Ethereal" gets no suffix
// because, once the slash is gone, it no longer equals the factory name. Text that is blank after
// trimming closes the entry and leaves the current preset as it was.
TEST_F (PresetBar, SavingUnderATypedName)
{
    struct Row
    {
        const char* typed;
        bool viaOkButton;
        const char* saved; // empty: nothing is saved
    };

    const std::vector<Row> rows {
        { "My Lead", false, "My Lead" },
        { "My Lead", true, "My Lead" },
        { "Pad Wide", false, "Pad Wide (User)" },
        { "  Pad Wide  ", true, "Pad Wide (User)" },
        { "Lead M/S Ethereal", false, "Lead MS Ethereal" },
        { "Hash#Tag", false, "HashTag" },
        { "   ", false, "" },
        { "", true, "" },
    };

    for (const auto& row : rows)
    {
        OpenEditor open;
        auto& probe = *open.probe;

        typeAndCommit (probe, row.typed, row.viaOkButton);

        EXPECT_FALSE (probe.nameEditor().isVisible()) << row.typed;
        EXPECT_EQ (probe.saveButton().getButtonText(), "SAVE") << row.typed;

        if (juce::String (row.saved).isEmpty())
        {
            // Finding 0 files here also depends on the folder being empty again after the earlier
            // rows, each of which saved one.
            EXPECT_EQ (numPresetFiles (open), 0) << row.typed;
            EXPECT_EQ (currentName (open.processor), "Init (Dotted 1/8)") << row.typed;
            EXPECT_EQ (probe.presetBox().getSelectedId(), 1) << row.typed;
            continue;
        }

        EXPECT_TRUE (open.presetsFolder().getChildFile (juce::String (row.saved) + ".kpset").existsAsFile()) << row.typed;
        EXPECT_EQ (currentName (open.processor), row.saved) << row.typed;
        // The saved preset is the sole user preset in the folder, so it gets the first user id.
        EXPECT_EQ (probe.presetBox().getSelectedId(), 1001) << row.typed;
        EXPECT_EQ (probe.presetBox().getText(), row.saved) << row.typed;
    }
}

TEST_F (PresetBar, EscapeOrLosingFocusClosesTheEntryWithoutSaving)
{
    for (const auto viaEscape : { true, false })
    {
        OpenEditor open;
        auto& probe = *open.probe;

        probe.saveButton().onClick();
        probe.nameEditor().setText ("Never Saved", false);

        if (viaEscape)
            probe.nameEditor().onEscapeKey();
        else
            probe.nameEditor().onFocusLost();

        EXPECT_FALSE (probe.nameEditor().isVisible());
        EXPECT_EQ (probe.saveButton().getButtonText(), "SAVE");
        EXPECT_EQ (numPresetFiles (open), 0);

        // A pick while typing also closes the entry.
        probe.saveButton().onClick();
        probe.nextButton().onClick();
        EXPECT_FALSE (probe.nameEditor().isVisible());
        EXPECT_EQ (numPresetFiles (open), 0);
    }
}

TEST_F (PresetBar, DeleteIsRefusedUnlessAUserPresetIsCurrent)
{
    for (const auto* current : { "Init (Dotted 1/8)", "Custom", "Init", "Gone" })
    {
        // The user flag is set to true for each name although no such preset file exists. The
        // refusal therefore cannot rest on the flag alone.
        OpenEditor open ([&] (NimbrelProcessor& processor) { processor.presetManager.setCurrentPreset (current, true); });
        auto& probe = *open.probe;

        probe.deleteButton().onClick();
        EXPECT_EQ (probe.deleteButton().getButtonText(), "FACTORY") << current;
        EXPECT_FALSE (probe.deleteButton().isEnabled()) << current;
        EXPECT_FALSE (probe.deleteArmed()) << current;

        // The refusal lasts 45 ticks: after 44 the button still reads "FACTORY" and is disabled,
        // and the next tick brings it back.
        probe.ticks (44);
        EXPECT_EQ (probe.deleteButton().getButtonText(), "FACTORY") << current;

        probe.tick();
        EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE") << current;
        EXPECT_TRUE (probe.deleteButton().isEnabled()) << current;
    }
}

// The first click only arms the button, for 90 ticks: after 89 it still asks, and the 90th disarms
// it with the file intact. A click after that has to arm again, so the deletion takes two more
// clicks, here 10 ticks apart.
TEST_F (PresetBar, DeleteNeedsASecondClickWithinTheCountdown)
{
    OpenEditor open;
    auto& probe = *open.probe;
    typeAndCommit (probe, "Mine", false);
    const auto file = open.processor.presetManager.getPresetFile ("Mine");
    ASSERT_TRUE (file.existsAsFile());

    probe.deleteButton().onClick();
    EXPECT_EQ (probe.deleteButton().getButtonText(), "SURE?");
    EXPECT_TRUE (probe.deleteArmed());

    probe.ticks (89);
    EXPECT_EQ (probe.deleteButton().getButtonText(), "SURE?");
    probe.tick();
    EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");
    EXPECT_FALSE (probe.deleteArmed());
    EXPECT_TRUE (file.existsAsFile());

    probe.deleteButton().onClick();
    probe.ticks (10);
    probe.deleteButton().onClick();

    EXPECT_FALSE (file.existsAsFile());
    // Once its preset is gone the state is renamed to "Custom" and loses the user flag. No listed
    // preset has that name here, so the box falls back to id 0 and shows it as placeholder text.
    EXPECT_EQ (currentName (open.processor), "Custom");
    EXPECT_FALSE (currentIsUser (open.processor));
    EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");
    EXPECT_FALSE (probe.deleteArmed());
    EXPECT_EQ (probe.deleteCountdown(), 0);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
    EXPECT_EQ (shownPreset (probe.presetBox()), "Custom");
    EXPECT_EQ (listedItems (probe.presetBox()), factoryItems());
}

// A delete leaves the current name at "Custom", and the box then looks that name up like any
// other. "Custom" sorts before "Mine" and so has id 1001, which is what ends up selected.
TEST_F (PresetBar, AfterADeleteAUserPresetNamedCustomIsSelected)
{
    OpenEditor open ([] (NimbrelProcessor& processor) { writeUserPresets (processor, { "Custom", "Mine" }); });
    auto& probe = *open.probe;
    probe.presetBox().setSelectedId (1002, juce::sendNotificationSync);
    ASSERT_EQ (currentName (open.processor), "Mine");

    probe.deleteButton().onClick();
    probe.deleteButton().onClick();

    EXPECT_EQ (probe.presetBox().getSelectedId(), 1001);
    EXPECT_EQ (probe.presetBox().getText(), "Custom");
}

TEST_F (PresetBar, ArmingBelongsToThePresetItWasArmedFor)
{
    OpenEditor open;
    auto& probe = *open.probe;
    typeAndCommit (probe, "First", false);

    probe.deleteButton().onClick();
    // Saving makes "Second" the current preset while the button is armed for "First". If the
    // arming survived the save, the next click would delete "Second" without having asked about
    // it.
    typeAndCommit (probe, "Second", true);
    EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");
    EXPECT_FALSE (probe.deleteArmed());

    probe.deleteButton().onClick();
    EXPECT_TRUE (open.processor.presetManager.userPresetExists ("Second"));
    EXPECT_EQ (probe.deleteButton().getButtonText(), "SURE?");

    probe.deleteButton().onClick();
    EXPECT_TRUE (open.processor.presetManager.userPresetExists ("First"));
    EXPECT_FALSE (open.processor.presetManager.userPresetExists ("Second"));
}

// Covers both states a click can leave the button in. With "Mine" saved it is armed and reads
// "SURE?"; with the factory preset current it is disabled and reads "FACTORY". A pick must end
// either one at once, without waiting for the countdown.
TEST_F (PresetBar, APickReturnsDeleteToIdle)
{
    for (const auto armedBeforePick : { true, false })
    {
        OpenEditor open;
        auto& probe = *open.probe;

        if (armedBeforePick)
            typeAndCommit (probe, "Mine", false);

        probe.deleteButton().onClick();
        EXPECT_NE (probe.deleteButton().getButtonText(), "DELETE");

        probe.nextButton().onClick();
        EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");
        EXPECT_TRUE (probe.deleteButton().isEnabled());
        EXPECT_FALSE (probe.deleteArmed());
        EXPECT_EQ (probe.deleteCountdown(), 0);
    }
}

// Three things are disturbed first: the current preset, the feedback value and the delete button.
// Reset has to put all of them right in one click, so no tick is run before the checks.
TEST_F (PresetBar, ResetLoadsTheFirstFactoryPresetAndDisarmsDelete)
{
    OpenEditor open;
    auto& probe = *open.probe;
    typeAndCommit (probe, "Mine", false);
    setParameter (open.processor, ParamID::feedback, 90.0f);
    probe.deleteButton().onClick();

    probe.resetButton().onClick();

    EXPECT_EQ (currentName (open.processor), "Init (Dotted 1/8)");
    EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 35.0f);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 1);
    EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE");
    EXPECT_FALSE (probe.deleteArmed());
    EXPECT_EQ (probe.deleteCountdown(), 0);
}

// The file and the live state are given opposite bypass values, so the result shows which one won.
// With bypass 1 in the file and 0 live, loading brings feedback back to 80 but leaves bypass at 0.
// The logo button's toggle follows the live value.
TEST_F (PresetBar, LoadingAUserPresetKeepsBypass)
{
    for (const auto bypassInFile : { true, false })
    {
        OpenEditor open;
        auto& probe = *open.probe;

        setParameter (open.processor, ParamID::bypass, bypassInFile ? 1.0f : 0.0f);
        setParameter (open.processor, ParamID::feedback, 80.0f);
        // Saved with sync off so that the time knob must be enabled after the load, which shows
        // that the display was refreshed too.
        setParameter (open.processor, ParamID::sync, 0.0f);
        typeAndCommit (probe, "Saved", false);

        probe.resetButton().onClick();
        setParameter (open.processor, ParamID::bypass, bypassInFile ? 0.0f : 1.0f);
        ASSERT_EQ (rawValue (open.processor, ParamID::feedback), 35.0f);

        probe.presetBox().setSelectedId (1001, juce::sendNotificationSync);

        EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 80.0f);
        EXPECT_EQ (rawValue (open.processor, ParamID::bypass), bypassInFile ? 0.0f : 1.0f);
        EXPECT_EQ (probe.logoButton().getToggleState(), ! bypassInFile);
        EXPECT_EQ (currentName (open.processor), "Saved");
        EXPECT_TRUE (currentIsUser (open.processor));
        // A user preset has no program number of its own, and the host is told 0.
        EXPECT_EQ (open.processor.getCurrentProgram(), 0);
        EXPECT_EQ (shownText (probe.feedbackKnob().slider), "80.0 %");
        EXPECT_TRUE (probe.timeKnob().slider.isEnabled());
    }
}

// A file is listed by its name alone, so "Broken" appears in the box whatever it contains, and its
// content is judged when it is picked. The root tag is compared with case. A failed load changes
// no parameter, sends the box back to the current preset and keeps the file.
TEST_F (PresetBar, FilesThatAreNoPresetsAreNotLoaded)
{
    const std::vector<std::pair<const char*, const char*>> rows {
        { "root tag in lower case", "<?xml version=\"1.0\"?>\n<params><PARAM id=\"feedback\" value=\"90\"/></params>" },
        { "another root tag", "<OTHER><PARAM id=\"feedback\" value=\"90\"/></OTHER>" },
        { "not XML", "feedback = 90" },
        { "empty file", "" },
    };

    for (const auto& [label, text] : rows)
    {
        // A lambda may not capture a structured binding in C++17 (clang refuses it).
        const auto* content = text;
        OpenEditor open ([&] (NimbrelProcessor& processor) {
            processor.presetManager.getPresetFile ("Broken").replaceWithText (content);
            // Index 16 is "Dub Wide", id 17, with feedback at 75. Some of the files carry 90, so a
            // load that went through by mistake would be visible in the value.
            processor.presetManager.loadFactoryPreset (16);
        });
        auto& probe = *open.probe;
        ASSERT_EQ (listedItems (probe.presetBox()).back(), "1001 Broken") << label;

        probe.presetBox().setSelectedId (1001, juce::sendNotificationSync);

        EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 75.0f) << label;
        EXPECT_EQ (currentName (open.processor), "Dub Wide") << label;
        EXPECT_EQ (probe.presetBox().getSelectedId(), 17) << label << ": the box shows what plays";
        EXPECT_EQ (listedItems (probe.presetBox()).back(), "1001 Broken") << label;
        EXPECT_TRUE (open.processor.presetManager.getPresetFile ("Broken").existsAsFile()) << label;
        EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE") << label;
    }
}

TEST_F (PresetBar, SteppingPassesOverPresetsThatDoNotLoad)
{
    struct Row
    {
        const char* label;
        int delta;
        int expectedId;
        const char* expectedName;
    };

    // "A" (1001) loads, "B" (1002) is broken, "C" (1003) loads.
    const std::vector<Row> rows {
        { "next from A passes B", +1, 1003, "C" },
        { "previous from C passes B", -1, 1001, "A" },
    };

    for (const auto& row : rows)
    {
        OpenEditor open ([] (NimbrelProcessor& processor) {
            writeUserPresets (processor, { "A", "C" });
            processor.presetManager.getPresetFile ("B").replaceWithText ("not a preset");
        });
        auto& probe = *open.probe;
        // The start preset is picked with notification, so it is really loaded and current before
        // the step, not just shown in the box.
        probe.presetBox().setSelectedId (row.delta > 0 ? 1001 : 1003, juce::sendNotificationSync);

        (row.delta > 0 ? probe.nextButton() : probe.prevButton()).onClick();

        EXPECT_EQ (probe.presetBox().getSelectedId(), row.expectedId) << row.label;
        EXPECT_EQ (currentName (open.processor), row.expectedName) << row.label;
        EXPECT_TRUE (open.processor.presetManager.getPresetFile ("B").existsAsFile()) << row.label;
    }
}

// The host can change the current preset behind the editor's back, and the box catches up on the
// next tick by selecting the matching item without loading it. An armed delete must be dropped at
// the same time, because it was meant for "Second", which is no longer current.
TEST_F (PresetBar, TheBoxFollowsTheHostOnTheNextTickWithoutLoading)
{
    struct Row
    {
        const char* label;
        std::function<void (NimbrelProcessor&)> hostChange;
        int expectedId;
    };

    const auto stateNaming = [] (const juce::String& name) {
        NimbrelProcessor source;
        // Both names are marked as user presets, yet "Lead M/S Ethereal" is expected at factory id
        // 6: with no user preset of that name, the factory one is selected.
        source.presetManager.setCurrentPreset (name, true);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    };

    const auto firstState = stateNaming ("First");
    const auto leadState = stateNaming ("Lead M/S Ethereal");

    const std::vector<Row> rows {
        { "program change", [] (NimbrelProcessor& p) { p.setCurrentProgram (16); }, 17 },
        { "restored factory preset", [&] (NimbrelProcessor& p) { p.setStateInformation (leadState.getData(), (int) leadState.getSize()); }, 6 },
        { "restored user preset", [&] (NimbrelProcessor& p) { p.setStateInformation (firstState.getData(), (int) firstState.getSize()); }, 1001 },
    };

    for (const auto& row : rows)
    {
        OpenEditor open;
        auto& probe = *open.probe;
        typeAndCommit (probe, "First", false);
        typeAndCommit (probe, "Second", false);
        probe.deleteButton().onClick();
        ASSERT_TRUE (probe.deleteArmed()) << row.label;

        row.hostChange (open.processor);
        // This edit comes after the host's change and before the tick. If following the host
        // loaded the preset, the 12 would be overwritten.
        setParameter (open.processor, ParamID::feedback, 12.0f);
        probe.tick();

        EXPECT_EQ (probe.presetBox().getSelectedId(), row.expectedId) << row.label;
        EXPECT_EQ (probe.deleteButton().getButtonText(), "DELETE") << row.label;
        EXPECT_FALSE (probe.deleteArmed()) << row.label;
        EXPECT_EQ (rawValue (open.processor, ParamID::feedback), 12.0f) << row.label << ": nothing loaded";
        EXPECT_TRUE (open.processor.presetManager.userPresetExists ("Second")) << row.label;
    }
}

// While the name entry is open the box does not follow the host: after three ticks it still has id
// 1, although the program is already 16. Closing the entry lets the next tick catch up, so the
// change is delayed and not lost.
TEST_F (PresetBar, TheBoxWaitsForTheNameBeingTyped)
{
    OpenEditor open;
    auto& probe = *open.probe;
    probe.saveButton().onClick();
    probe.nameEditor().setText ("Half typed", false);

    open.processor.setCurrentProgram (16);
    probe.ticks (3);

    EXPECT_TRUE (probe.nameEditor().isVisible());
    EXPECT_EQ (probe.nameEditor().getText(), "Half typed");
    EXPECT_EQ (probe.presetBox().getSelectedId(), 1);

    probe.nameEditor().onEscapeKey();
    probe.tick();
    EXPECT_EQ (probe.presetBox().getSelectedId(), 17);
}
