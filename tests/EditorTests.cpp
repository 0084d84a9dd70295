/*
 * Checks the editor against a live processor: its layout, the link between controls and parameters
 * in both directions, the effect of each timer step, and closing and reopening. Tests write
 * parameters or the processor's published values, call tick() where the editor has to pick them
 * up, then read the controls through the probe. Most use OpenEditor; the others hold processor and
 * editor themselves, to set state before opening or to keep the processor after the editor is
 * gone. Several tests depend on the exact sequence of writes and ticks, so their steps and table
 * rows can't be reordered freely.
 */
#include "EditorTestSupport.h"

#include "editor/Palette.h"
#include "presets/FactoryPresets.h"
#include "processor/NimbrelProcessor.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

TEST (Editor, OpensAtItsFixedSizeWithEveryControlButTheNameEditorVisible)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& probe = *open.probe;

    EXPECT_EQ (editor.getWidth(), 880);
    EXPECT_EQ (editor.getHeight(), 660);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_FALSE (probe.nameEditor().isVisible());

    int visible = 0;

    for (auto* child : editor.getChildren())
        if (child != &probe.nameEditor())
            visible += child->isVisible() ? 1 : 0;

    // 3 meters, 6 preset-bar controls, logo, sync, 2 boxes, 2 labels and 14 knobs of two parts each.
    EXPECT_EQ (visible, 3 + 6 + 1 + 1 + 2 + 2 + 28);
    // The hidden name editor is the one child left over: 43 visible and 44 in all, so an extra
    // hidden child would fail here.
    EXPECT_EQ (editor.getNumChildComponents(), visible + 1);
    // Compares addresses: the box must use the very same look-and-feel object as the editor, not
    // just an equal one.
    EXPECT_EQ (&editor.getLookAndFeel(), &probe.presetBox().getLookAndFeel());
}

TEST (Editor, ControlsShowTheParameters)
{
    OpenEditor open;
    auto& probe = *open.probe;

    // Combo box ids start at 1 because JUCE keeps 0 for "nothing selected", so an id is one more
    // than the choice index that the parameter holds.
    EXPECT_EQ (probe.presetBox().getSelectedId(), 1);
    EXPECT_EQ (probe.presetBox().getText(), "Init (Dotted 1/8)");
    EXPECT_EQ (probe.modeBox().getSelectedId(), 2);
    EXPECT_EQ (probe.modeBox().getText(), "Ping-Pong");
    EXPECT_EQ (probe.duckSourceBox().getSelectedId(), 1);
    EXPECT_TRUE (probe.syncButton().getToggleState());
    EXPECT_FALSE (probe.logoButton().getToggleState());
    EXPECT_EQ (probe.duckSourceLabel().getText(), "DUCK SOURCE");
    EXPECT_EQ (probe.sidechainLabel().getText(), "");

    for (size_t row = 0; row < NimbrelEditorProbe::numKnobs(); ++row)
        EXPECT_EQ (probe.knob (row).caption.getText(), NimbrelEditorProbe::knobCaption (row));

    // Id 4 is choice index 3. The synchronous notification runs the listeners before the call
    // returns, so the parameter can be read on the next line.
    probe.modeBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (open.processor, ParamID::mode), 3.0f);

    probe.duckSourceBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (open.processor, ParamID::duckSource), 1.0f);

    // What a click does to a button that toggles on click.
    EXPECT_TRUE (probe.syncButton().getClickingTogglesState());
    EXPECT_TRUE (probe.logoButton().getClickingTogglesState());
    probe.syncButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (open.processor, ParamID::sync), 0.0f);
    probe.logoButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (open.processor, ParamID::bypass), 1.0f);
    // Now the other direction, from parameter to button. No tick is called, so the buttons must
    // follow without the timer.
    setParameter (open.processor, ParamID::bypass, 0.0f);
    EXPECT_FALSE (probe.logoButton().getToggleState());

    setParameter (open.processor, ParamID::bypass, 1.0f);
    EXPECT_TRUE (probe.logoButton().getToggleState());
    setParameter (open.processor, ParamID::sync, 1.0f);
    EXPECT_TRUE (probe.syncButton().getToggleState());
}

TEST (Editor, KnobsShowTheirOwnValueTexts)
{
    ScopedTemporaryHome home;
    NimbrelProcessor processor;
    // Set before the editor is created, because the texts below are read without a tick: the
    // editor has to open with this value already shown.
    processor.displayedDelayMs = 326.087f;
    setParameter (processor, ParamID::outputDb, -24.0f);

    std::unique_ptr<NimbrelEditor> editor (dynamic_cast<NimbrelEditor*> (processor.createEditor()));
    NimbrelEditorProbe probe (*editor);

    // The numbers are rows of knobTable(), so a change to the table's order must be repeated here.
    // Row 0 shows the processor's displayed delay, not the knob's own 375 ms, because sync is on
    // at opening.
    const std::vector<std::pair<size_t, const char*>> expected {
        { 0, "326.087 ms" },
        { 1, "1/8D" },
        { 2, "35.0 %" },
        { 3, "21.0 %" },
        { 4, "-24.0 dB" },
        { 5, "6.0 kHz" },
        { 6, "120 Hz" },
        { 7, "25 %" },
        { 8, "2.50 ms" },
        { 9, "0.13 Hz" },
        { 10, "0 %" },
        { 11, "5.0 ms" },
        { 12, "120 ms" },
        { 13, "0.0 dB" },
    };

    for (const auto& [row, text] : expected)
    {
        auto& slider = probe.knob (row).slider;
        EXPECT_EQ (shownText (slider), text) << NimbrelEditorProbe::knobCaption (row);
        // Ends the test here if the box is missing, since the next line dereferences it.
        ASSERT_NE (valueBox (slider), nullptr);
        EXPECT_EQ (valueBox (slider)->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
        EXPECT_TRUE (slider.isTextBoxEditable());
    }

    auto& feedback = probe.feedbackKnob().slider;
    EXPECT_TRUE (feedback.isDoubleClickReturnEnabled());
    // The same 35 % that the knob shows when the editor opens, so a double click goes back to it.
    EXPECT_DOUBLE_EQ (feedback.getDoubleClickReturnValue(), 35.0);
    EXPECT_EQ (feedback.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (feedback.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // In degrees the knob turns from 215 to 505, a sweep of 290. JUCE measures clockwise from the
    // top, so that is 145 degrees either side of it; the end stays above a full turn to remain
    // larger than the start.
    EXPECT_FLOAT_EQ (feedback.getRotaryParameters().startAngleRadians, 3.7524579f);
    EXPECT_FLOAT_EQ (feedback.getRotaryParameters().endAngleRadians, 8.813912f);

    // With sync off the TIME box shows the knob's own value.
    setParameter (processor, ParamID::sync, 0.0f);
    // Lets the editor take in the new sync state before the text is read.
    probe.tick();
    EXPECT_EQ (shownText (probe.timeKnob().slider), "375.0 ms");
}

TEST (Editor, LayoutAt880By660)
{
    OpenEditor open;
    auto& p = *open.probe;

    struct Row
    {
        juce::String label;
        juce::Rectangle<int> actual;
        juce::Rectangle<int> expected;
    };

    // The preset box and the name editor share one rectangle, so the two must move together. The
    // bar's controls run from x = 24 to 784 + 72 = 856, which leaves the same margin of 24 at the
    // right of the 880 wide editor.
    std::vector<Row> rows {
        { "headerArea", p.headerArea(), { 0, 0, 880, 48 } },
        { "footerArea", p.footerArea(), { 0, 620, 880, 40 } },
        { "prevButton", p.prevButton().getBounds(), { 24, 56, 34, 30 } },
        { "presetBox", p.presetBox().getBounds(), { 64, 56, 512, 30 } },
        { "nameEditor", p.nameEditor().getBounds(), { 64, 56, 512, 30 } },
        { "nextButton", p.nextButton().getBounds(), { 582, 56, 34, 30 } },
        { "saveButton", p.saveButton().getBounds(), { 628, 56, 72, 30 } },
        { "deleteButton", p.deleteButton().getBounds(), { 706, 56, 72, 30 } },
        { "resetButton", p.resetButton().getBounds(), { 784, 56, 72, 30 } },
        { "panel 1", p.panelArea (0), { 24, 98, 656, 170 } },
        { "panel 2", p.panelArea (1), { 24, 280, 656, 170 } },
        { "panel 3", p.panelArea (2), { 24, 462, 656, 158 } },
        { "syncButton", p.syncButton().getBounds(), { 46, 140, 100, 30 } },
        { "modeBox", p.modeBox().getBounds(), { 46, 180, 100, 30 } },
        { "duckSourceLabel", p.duckSourceLabel().getBounds(), { 26, 517, 140, 14 } },
        { "duckSourceBox", p.duckSourceBox().getBounds(), { 40, 535, 112, 26 } },
        { "sidechainLabel", p.sidechainLabel().getBounds(), { 26, 565, 140, 14 } },
        { "inputMeter", p.inputMeter().getBounds(), { 701, 108, 150, 150 } },
        { "outputMeter", p.outputMeter().getBounds(), { 701, 290, 150, 150 } },
        { "duckMeter", p.duckMeter().getBounds(), { 706, 573, 140, 46 } },
        { "logoButton", p.logoButton().getBounds(), { 815, 624, 41, 32 } },
    };

    // Knobs in table order: x of the group, y of the caption, slider height.
    const std::array<std::array<int, 3>, 14> knobs { {
        { 179, 129, 95 },
        { 307, 129, 95 },
        { 435, 129, 95 },
        { 563, 129, 95 },
        { 731, 462, 88 },
        { 51, 311, 95 },
        { 179, 311, 95 },
        { 307, 311, 95 },
        { 435, 311, 95 },
        { 563, 311, 95 },
        { 179, 491, 95 },
        { 307, 491, 95 },
        { 435, 491, 95 },
        { 563, 491, 95 },
    } };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto [x, y, sliderHeight] = knobs[i];
        const juce::String name (NimbrelEditorProbe::knobCaption (i));
        // Distance from the caption's top to the slider's top, one more for the single 88 high
        // slider. Row 0 has its caption at y = 129 and its slider from 149 to 244; row 4 has them
        // at 462 and from 483 to 571, just above the duck meter at 573.
        const auto sliderGap = sliderHeight == 95 ? 20 : 21;
        rows.push_back ({ name + " caption", p.knob (i).caption.getBounds(), { x, y, 90, 16 } });
        rows.push_back ({ name + " slider", p.knob (i).slider.getBounds(), { x, y + sliderGap, 90, sliderHeight } });
    }

    // EXPECT does not stop the loop, so one run reports every misplaced control by its label.
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.label << ": " << row.actual.toString();

    // The cached background has twice the editor's width and height: 2 x 880 by 2 x 660.
    EXPECT_EQ (p.backgroundCache().getWidth(), 1760);
    EXPECT_EQ (p.backgroundCache().getHeight(), 1320);
}

TEST (EditorTimer, SyncDimsTimeOrDivision)
{
    OpenEditor open;
    auto& probe = *open.probe;
    auto& time = probe.timeKnob();
    auto& division = probe.divisionKnob();

    struct Row
    {
        float sync;
        float timeAlpha;
        float divisionAlpha;
    };

    // Sync is already on at opening, so the first row checks the starting state and the other two
    // a change in each direction.
    for (const auto& row : { Row { 1.0f, 0.5f, 1.0f }, Row { 0.0f, 1.0f, 0.4f }, Row { 1.0f, 0.5f, 1.0f } })
    {
        setParameter (open.processor, ParamID::sync, row.sync);
        probe.tick();

        const auto syncOn = row.sync > 0.5f;
        // Components keep their alpha as a byte.
        EXPECT_NEAR (time.slider.getAlpha(), row.timeAlpha, 0.005f);
        // The tolerance is just above one byte step, 1/255 or about 0.0039. An alpha of 0.5 falls
        // between two bytes and can only be kept as 127/255 or 128/255.
        EXPECT_NEAR (time.caption.getAlpha(), row.timeAlpha, 0.005f);
        EXPECT_NEAR (division.slider.getAlpha(), row.divisionAlpha, 0.005f);
        EXPECT_NEAR (division.caption.getAlpha(), row.divisionAlpha, 0.005f);
        EXPECT_EQ (time.slider.isEnabled(), ! syncOn);
        EXPECT_EQ (division.slider.isEnabled(), syncOn);
        // Captions are dimmed along with their sliders but never disabled.
        EXPECT_TRUE (time.caption.isEnabled() && division.caption.isEnabled());
    }
}

TEST (EditorTimer, TempoTimeRefreshesOnlyBeyondHalfAMillisecond)
{
    OpenEditor open;
    auto& probe = *open.probe;
    const auto timeText = [&] { return shownText (probe.timeKnob().slider); };

    // This first reading becomes the reference for the steps below.
    open.processor.displayedDelayMs = 326.087f;
    probe.tick();
    EXPECT_EQ (timeText(), "326.087 ms");

    // Small moves add up until they pass 0.5 ms from the value last shown.
    const std::vector<std::pair<float, const char*>> steps {
        { 326.387f, "326.087 ms" },
        { 326.587f, "326.087 ms" },
        { 326.6f, "326.6 ms" },
        { 326.2f, "326.6 ms" },
    };

    // Each step is measured from the text last shown, not from the previous delay. 326.387 and
    // 326.587 are 0.3 and 0.5 away from 326.087, not beyond the limit, so the text stays. 326.6 is
    // 0.513 away and replaces it; 326.2 is then only 0.4 from the new reference.
    for (const auto& [delayMs, shown] : steps)
    {
        open.processor.displayedDelayMs = delayMs;
        probe.tick();
        EXPECT_EQ (timeText(), shown) << delayMs;
    }
}

TEST (EditorTimer, SidechainLabel)
{
    struct Row
    {
        float duckSource;
        bool sidechainPresent;
        const char* text;
        juce::Colour colour;
    };

    // The first three rows take the sidechain away again after it was present, so the label must
    // change back as well. With a duck source of 0 the text is empty whether or not a sidechain is
    // there, and the colour is the warning red.
    const std::vector<Row> rows {
        { 1.0f, false, "NO SC INPUT", kWarningRed },
        { 1.0f, true, "SC READY", kAccent },
        { 1.0f, false, "NO SC INPUT", kWarningRed },
        { 0.0f, false, "", kWarningRed },
        { 0.0f, true, "", kWarningRed },
    };

    OpenEditor open;
    auto& label = open.probe->sidechainLabel();

    for (const auto& row : rows)
    {
        setParameter (open.processor, ParamID::duckSource, row.duckSource);
        open.processor.sidechainPresent = row.sidechainPresent;
        // A single tick has to bring both text and colour up to date.
        open.probe->tick();

        EXPECT_EQ (label.getText(), row.text) << row.duckSource << " " << row.sidechainPresent;
        EXPECT_EQ (label.findColour (juce::Label::textColourId), row.colour) << row.text;
    }
}

TEST (EditorTimer, MetersTakeThePublishedPeaks)
{
    OpenEditor open;
    auto& probe = *open.probe;

    open.processor.inputPeak = 1.0f;
    open.processor.outputPeak = 0.5f;
    probe.tick();

    // From 0, one step covers 0.22 of the way to 0.707 times the peak: a peak of 1.0 gives
    // 0.15554, and 0.5 gives half of that.
    EXPECT_NEAR (probe.inputMeter().getLevel(), 0.707f * 0.22f, 1e-6f);
    EXPECT_NEAR (probe.outputMeter().getLevel(), 0.5f * 0.707f * 0.22f, 1e-6f);
    // The tick takes each peak and leaves 0 behind, so one peak is not read twice.
    EXPECT_EQ (open.processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (open.processor.outputPeak.load(), 0.0f);

    // No new block: the next reading is 0, so the meters fall.
    const auto risen = probe.inputMeter().getLevel();
    // The fall multiplies the level by 0.91, from 0.15554 to about 0.14154, which is slower than
    // the rise.
    probe.tick();
    EXPECT_NEAR (probe.inputMeter().getLevel(), risen * 0.91f, 1e-6f);
}

TEST (EditorTimer, DuckMeterHoldsAndFalls)
{
    OpenEditor open;
    auto& probe = *open.probe;

    open.processor.duckPeak = 1.0f;
    probe.tick();
    // Unlike the level meters, this one reaches its full 14 segments in a single step.
    EXPECT_EQ (probe.duckMeter().litSegments, 14);
    EXPECT_EQ (open.processor.duckPeak.load(), 0.0f);

    // One entry for each tick after the full duck. The peak stays at 0 meanwhile, so the list
    // follows the meter's own fall.
    const std::vector<int> falling { 12, 11, 10, 8, 7, 7, 6, 5, 4, 4, 3, 3, 3, 2 };

    for (size_t i = 0; i < falling.size(); ++i)
    {
        probe.tick();
        EXPECT_EQ (probe.duckMeter().litSegments, falling[i]) << "tick " << i + 2;
    }

    // Counted from the tick after the full duck.
    int firstDarkTick = 0;

    // The 14 ticks of the list are done, so the count goes on at 15. The bound of 60 ends the loop
    // if the meter never goes dark; firstDarkTick then stays 0 and the check below fails.
    for (int tick = (int) falling.size() + 1; tick < 60 && firstDarkTick == 0; ++tick)
    {
        probe.tick();

        if (probe.duckMeter().litSegments == 0)
            firstDarkTick = tick;
    }

    EXPECT_EQ (firstDarkTick, 27);

    // Peaks outside 0 to 1 act like the nearest limit. 2.0 lights 14 segments, as 1.0 does; -1.0
    // then gives 12, the same as the first tick of the fall with a peak of 0. The second pair
    // relies on the first having filled the meter.
    for (const auto& [peak, lit] : std::vector<std::pair<float, int>> { { 2.0f, 14 }, { -1.0f, 12 } })
    {
        open.processor.duckPeak = peak;
        probe.tick();
        EXPECT_EQ (probe.duckMeter().litSegments, lit) << peak;
    }
}

TEST (Editor, OpensTwiceInARow)
{
    ScopedTemporaryHome home;
    NimbrelProcessor processor;

    // Both rounds share one processor, so whatever the second editor shows must have been kept
    // there and not in the closed editor.
    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<NimbrelEditor> editor (dynamic_cast<NimbrelEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        // Declared after the editor, so it is destroyed before it at the end of each round.
        NimbrelEditorProbe probe (*editor);
        probe.ticks (3);

        // The first round opens on preset 1 with 35 % feedback and ends by choosing preset 17. The
        // second must therefore open on 17 with that preset's 75 %.
        EXPECT_EQ (probe.presetBox().getSelectedId(), opening == 0 ? 1 : 17) << opening;
        EXPECT_EQ (shownText (probe.feedbackKnob().slider), opening == 0 ? "35.0 %" : "75.0 %") << opening;

        // The second editor must show what the first one left behind.
        probe.presetBox().setSelectedId (17, juce::sendNotificationSync);
    }
}

TEST (Editor, ClosesCleanlyAndLeavesTheProcessorUsable)
{
    ScopedTemporaryHome home;
    NimbrelProcessor processor;
    processor.inputPeak = 0.5f;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // Paints the editor once, so that it is closed after real drawing and not just after
        // construction.
        editor->createComponentSnapshot (editor->getLocalBounds());
        // Casting to a reference throws if the editor is of another type, where a pointer cast
        // would give null. The temporary probe is gone by the end of the statement, before the
        // editor.
        NimbrelEditorProbe (dynamic_cast<NimbrelEditor&> (*editor)).ticks (2);
    }

    // The editor's attachments are gone: parameter changes reach nothing but the processor.
    setParameter (processor, ParamID::mode, 3.0f);
    setParameter (processor, ParamID::bypass, 1.0f);
    EXPECT_EQ (rawValue (processor, ParamID::mode), 3.0f);
    // The 0.5 set at the start was taken by the ticks while the editor was open.
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);

    // Has to precede processBlock, and the buffer below keeps to the 256 samples announced here.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // The output is not checked: the point is that a block still runs through once the editor has
    // been destroyed.
    processor.processBlock (buffer, midi);
}

TEST (Editor, SnapshotForAPersonToLookAt)
{
    OpenEditor open;
    auto& probe = *open.probe;

    // This test provides no sidechain, so this choice brings up the warning text checked at the
    // end.
    setParameter (open.processor, ParamID::duckSource, 1.0f);

    // The peaks are written anew in each round because every tick resets them. With a rise of 0.22
    // per step, 0.78 to the power of 30, about 0.0006, of the distance remains, so the level
    // meters have practically settled.
    for (int tick = 0; tick < 30; ++tick)
    {
        open.processor.inputPeak = 0.5f;
        open.processor.outputPeak = 0.3f;
        open.processor.duckPeak = 0.45f;
        open.processor.displayedDelayMs = 326.087f;
        probe.tick();
    }

    // A scale of 1.0 gives one image pixel per unit of the editor, whatever the display's own
    // scale, so the size checks hold on any screen.
    const auto snapshot = open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (snapshot.getWidth(), 880);
    ASSERT_EQ (snapshot.getHeight(), 660);

    const juce::File file (NIMBREL_SNAPSHOT_FILE);
    // FileOutputStream continues at the end of an existing file, so without this the new picture
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, stream));
    // The stream is still open and buffers its output, so it is flushed before the size is read
    // from disk.
    stream.flush();
    EXPECT_GT (file.getSize(), 0);

    // A few landmarks: the opaque background, the glow under the header, the red status text.
    EXPECT_EQ (snapshot.getPixelAt (440, 300).getAlpha(), 0xff);
    // The header covers rows 0 to 47, so y = 48 is the first row beneath it.
    EXPECT_GT (snapshot.getPixelAt (440, 48).getRed(), 0xc0);
    EXPECT_EQ (probe.sidechainLabel().getText(), "NO SC INPUT");
}
