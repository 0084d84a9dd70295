#pragma once

#include "editor/EditorLayout.h"
#include "editor/KesLookAndFeel.h"
#include "editor/Knob.h"
#include "editor/LogoBypassButton.h"
#include "editor/Meters.h"

#include <juce_audio_processors/juce_audio_processors.h>

class NimbrelProcessor;

/** The plug-in's fixed-size editor: knobs and selectors bound to the parameters, meters fed by a
    33 ms timer from the processor's published values, and the preset bar. Its members are defined in
    - NimbrelEditor.cpp: construction, the controls' set-up, layout and painting
    - EditorStatus.cpp: the timer, the meters and the sync and side-chain displays
    - PresetBar.cpp: the preset bar */
class NimbrelEditor : public juce::AudioProcessorEditor,
                      private juce::Timer
{
public:
    explicit NimbrelEditor (NimbrelProcessor& owner);
    ~NimbrelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    friend struct NimbrelEditorProbe;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    /** One knob: its member, caption, parameter, place in the layout and value text (null for TIME,
        whose text reads the editor). */
    struct KnobRow
    {
        Knob NimbrelEditor::*knob;
        const char* caption;
        const char* parameterID;
        KnobBounds EditorLayout::*bounds;
        juce::String (*valueText) (double);
    };

    static const std::array<KnobRow, 14>& knobTable();

    void timerCallback() override;

    void loadImages();
    void setUpMeters();
    void setUpPresetBar();
    void setUpNameEditor();
    void setUpBypassAndSync();
    void setUpSelectors();
    void setUpKnobs();
    void setupKnob (Knob& knob, const juce::String& caption, const juce::String& parameterID);
    void assignValueTexts();
    void refreshKnobTexts();
    void applyLayout (const EditorLayout& layout);

    bool isSyncOn() const;
    void updateMeters();
    void watchSyncState();
    void watchSidechain();
    void followCurrentPreset();
    void updateSyncState();
    void updateSidechainLabel();

    void refreshPresetList();
    void selectCurrentPreset();
    void stepPreset (int delta);
    void presetBoxChanged();
    void saveButtonClicked();
    void commitPresetName();
    void endPresetNameEntry();
    void deleteButtonClicked();
    void resetButtonClicked();
    void countDownDelete();
    void setDeleteIdle();
    void setDeleteArmed();
    void setDeleteRefused();

    Kes::LookAndFeel lnf;
    NimbrelProcessor& processorRef;

    juce::Image headerLogo;
    juce::Image bypassLogo;
    juce::Image backgroundImage;
    juce::Image knobStrip;
    juce::Image vuStrip;
    juce::Image backgroundCache;

    juce::ComboBox presetBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton resetButton { "RESET" };
    juce::TextEditor nameEditor;
    int deleteCountdown = 0;
    bool deleteArmed = false;
    juce::uint32 shownPresetChanges = 0;

    juce::TextButton syncButton { "SYNC" };
    juce::ComboBox modeBox;
    Knob timeKnob, divisionKnob, feedbackKnob, mixKnob, outputKnob;
    VUMeter inputMeter;
    Knob toneKnob, lowCutKnob, saturationKnob, modDepthKnob, modRateKnob;
    VUMeter outputMeter;
    juce::Label duckSourceLabel;
    juce::Label sidechainLabel;
    juce::ComboBox duckSourceBox;
    Knob duckAmountKnob, duckAttackKnob, duckReleaseKnob, duckSensKnob;
    DuckMeter duckMeter;
    LogoBypassButton logoButton;

    std::unique_ptr<ButtonAttachment> bypassAttachment;
    std::unique_ptr<ButtonAttachment> syncAttachment;
    std::unique_ptr<ComboBoxAttachment> modeAttachment;
    std::unique_ptr<ComboBoxAttachment> duckSourceAttachment;

    std::atomic<float>* syncParam = nullptr;
    std::atomic<float>* duckSourceParam = nullptr;

    // Start outside every reachable state so that the first tick refreshes both displays.
    int lastSyncOn = -1;
    float lastDelayMs = -1.0f;
    int lastDuckSource = -1;
    int lastSidechainPresent = -1;

    juce::Rectangle<int> headerArea;
    juce::Rectangle<int> footerArea;
    std::array<juce::Rectangle<int>, 3> panelAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelEditor)
};
