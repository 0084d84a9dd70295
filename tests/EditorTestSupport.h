/*
 * Lets tests drive a real NimbrelEditor step by step: the probe calls its timer callback by hand
 * and hands out references to its controls, while OpenEditor builds processor, editor and probe in
 * that order and takes them down in reverse. The probe only borrows the editor, so it must not
 * outlive it. The image helpers draw into software images with known contents, and the slider
 * helpers read the text that a value box displays.
 */
#pragma once

#include "TestHome.h"
#include "TestParameters.h"

#include "editor/NimbrelEditor.h"
#include "processor/NimbrelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Test access to the editor's controls and handlers. */
struct NimbrelEditorProbe
{
    explicit NimbrelEditorProbe (NimbrelEditor& editorToProbe)
        : editor (editorToProbe) {}

    // Runs one timer step in the caller's thread, so a test can count steps instead of waiting for
    // the clock.
    void tick() { editor.timerCallback(); }
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }

    // The table holds pointers to members, which are applied here to this probe's editor. The row
    // must be below numKnobs().
    Knob& knob (size_t row) { return editor.*NimbrelEditor::knobTable()[row].knob; }
    static const char* knobCaption (size_t row) { return NimbrelEditor::knobTable()[row].caption; }
    static size_t numKnobs() { return NimbrelEditor::knobTable().size(); }

    Knob& timeKnob() { return editor.timeKnob; }
    Knob& divisionKnob() { return editor.divisionKnob; }
    Knob& feedbackKnob() { return editor.feedbackKnob; }

    juce::ComboBox& presetBox() { return editor.presetBox; }
    juce::TextButton& prevButton() { return editor.prevButton; }
    juce::TextButton& nextButton() { return editor.nextButton; }
    juce::TextButton& saveButton() { return editor.saveButton; }
    juce::TextButton& deleteButton() { return editor.deleteButton; }
    juce::TextButton& resetButton() { return editor.resetButton; }
    juce::TextEditor& nameEditor() { return editor.nameEditor; }
    bool deleteArmed() const { return editor.deleteArmed; }
    int deleteCountdown() const { return editor.deleteCountdown; }

    juce::TextButton& syncButton() { return editor.syncButton; }
    juce::ComboBox& modeBox() { return editor.modeBox; }
    juce::ComboBox& duckSourceBox() { return editor.duckSourceBox; }
    juce::Label& duckSourceLabel() { return editor.duckSourceLabel; }
    juce::Label& sidechainLabel() { return editor.sidechainLabel; }
    VUMeter& inputMeter() { return editor.inputMeter; }
    VUMeter& outputMeter() { return editor.outputMeter; }
    DuckMeter& duckMeter() { return editor.duckMeter; }
    LogoBypassButton& logoButton() { return editor.logoButton; }

    juce::Rectangle<int> headerArea() const { return editor.headerArea; }
    juce::Rectangle<int> footerArea() const { return editor.footerArea; }
    juce::Rectangle<int> panelArea (size_t i) const { return editor.panelAreas[i]; }
    const juce::Image& backgroundCache() const { return editor.backgroundCache; }

    NimbrelEditor& editor;
};

namespace EditorTestSupport
{
    /** Paints into a transparent ARGB image of the given size and returns it. */
    inline juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        // A software image keeps its pixels in ordinary memory, independent of the platform's
        // native renderer. The true argument clears it, so pixels that paint leaves alone stay
        // transparent.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    /** A film strip of square frames whose red channel holds the frame's index. */
    inline juce::Image numberedStrip (int frameSize, int numFrames)
    {
        juce::Image strip (juce::Image::ARGB, frameSize, frameSize * numFrames, true, juce::SoftwareImageType());
        juce::Graphics g (strip);

        for (int i = 0; i < numFrames; ++i)
        {
            // The index is cut to a byte, so reds are distinct for frames 0 to 255 only. Full
            // alpha lets the red value be read back unchanged.
            g.setColour (juce::Colour ((juce::uint8) i, 0x40, 0x80, (juce::uint8) 0xff));
            // With frames of 10 pixels, frame 3 fills rows 30 to 39.
            g.fillRect (0, i * frameSize, frameSize, frameSize);
        }

        return strip;
    }

    inline juce::Image solidImage (int width, int height, juce::Colour colour)
    {
        // Created uncleared, since the next call overwrites every pixel.
        juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), colour);
        return image;
    }

    using TestParameters::rawValue;
    using TestParameters::setParameter;

    // Finds the value box as the slider's first direct child that is a Label, or returns null if
    // there is none.
    inline juce::Label* valueBox (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    /** The text that a slider's value box shows. */
    inline juce::String shownText (juce::Slider& slider)
    {
        auto* label = valueBox (slider);
        // The placeholder makes a missing box fail a text comparison readably instead of
        // dereferencing null.
        return label != nullptr ? label->getText() : "(no value box)";
    }

    /** Whether this run's user presets live in a folder of their own: always where the presets
        folder follows HOME; on Windows, whose application-data folder ignores HOME, only inside
        the scratch Wine prefix of the test script. */
    inline bool presetsFolderIsScratch()
    {
#if JUCE_WINDOWS
        return juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {}).isNotEmpty();
#else
        return true;
#endif
    }

    /** A processor with its editor open, in a HOME of its own, with no user presets but those
        that beforeOpening writes. */
    struct OpenEditor
    {
        explicit OpenEditor (const std::function<void (NimbrelProcessor&)>& beforeOpening = {})
        {
            // Must come before beforeOpening, or the presets it writes would be deleted again.
            emptyScratchPresetsFolder();

            // An empty function is skipped, as calling it would throw.
            if (beforeOpening)
                beforeOpening (processor);

            editor.reset (dynamic_cast<NimbrelEditor*> (processor.createEditor()));
            probe = std::make_unique<NimbrelEditorProbe> (*editor);
        }

        ~OpenEditor()
        {
            // The probe refers to the editor and the editor to the processor, hence this order.
            // The folder is emptied while processor and home still exist.
            probe.reset();
            editor.reset();
            emptyScratchPresetsFolder();
        }

        juce::File presetsFolder() const { return processor.presetManager.getPresetsFolder(); }

        // Must stay the first member: members are built in order of declaration and destroyed in
        // reverse, so the processor lives entirely within the temporary home.
        ScopedTemporaryHome home;
        NimbrelProcessor processor;
        std::unique_ptr<NimbrelEditor> editor;
        std::unique_ptr<NimbrelEditorProbe> probe;

    private:
        void emptyScratchPresetsFolder() const
        {
            // Without this return, the recursive delete below would wipe the user's own presets
            // wherever the folder is not a scratch one.
            if (! presetsFolderIsScratch())
                return;

            presetsFolder().deleteRecursively();
            presetsFolder().createDirectory();
        }

        JUCE_DECLARE_NON_COPYABLE (OpenEditor)
    };

    /** Whether two colours agree within tolerance in every channel. */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        // The channel bytes are promoted to int, so a difference can go negative without wrapping.
        // The limit is inclusive: with a tolerance of 3, 100 matches 103 but not 104.
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }
} // namespace EditorTestSupport
