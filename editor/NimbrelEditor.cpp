/*
 * Builds the plug-in's editor window: creates and places its controls, binds them to the
 * processor's parameters and paints the background behind them. The constructor loads the images
 * and sets up every control before setSize, because that call runs resized, which lays them all
 * out. knobTable drives the work on the knobs, from setup and value texts to layout. resized
 * renders the background once per size and stores the header, footer and panel areas, which paint
 * then reads.
 */
#include "editor/NimbrelEditor.h"

#include "editor/EditorPainting.h"
#include "editor/EmbeddedImages.h"
#include "editor/Palette.h"
#include "processor/NimbrelProcessor.h"

namespace
{
    constexpr int editorWidth = 880;
    constexpr int editorHeight = 660;
    // About 30 ticks a second.
    constexpr int timerIntervalMs = 33;
    constexpr int maxPresetNameLength = 40;

    // 215° to 505°: a 290° sweep with the gap at the bottom.
    constexpr float rotaryStartAngle = 3.7524579f;
    // Both angles are clockwise from the top. Their midpoint is 360°, so a knob at half travel
    // points straight up.
    constexpr float rotaryEndAngle = 8.813912f;

    constexpr float panelCornerSize = 8.0f;
    constexpr float glowInset = 24.0f;
} // namespace

// One row ties a knob member to its caption, parameter, layout bounds and text function. Member
// pointers let a single static table serve every editor instance. TIME has no text function
// because its text needs the editor itself; assignValueTexts supplies it.
const std::array<NimbrelEditor::KnobRow, 14>& NimbrelEditor::knobTable()
{
    // clang-format off
    static const std::array<KnobRow, 14> table {{
        { &NimbrelEditor::timeKnob,        "TIME",       ParamID::timeMs,      &EditorLayout::timeKnob,        nullptr },
        { &NimbrelEditor::divisionKnob,    "DIVISION",   ParamID::division,    &EditorLayout::divisionKnob,    ValueText::division },
        { &NimbrelEditor::feedbackKnob,    "FEEDBACK",   ParamID::feedback,    &EditorLayout::feedbackKnob,    ValueText::percent },
        { &NimbrelEditor::mixKnob,         "MIX",        ParamID::mix,         &EditorLayout::mixKnob,         ValueText::percent },
        { &NimbrelEditor::outputKnob,      "OUTPUT",     ParamID::outputDb,    &EditorLayout::outputKnob,      ValueText::signedDecibels },
        { &NimbrelEditor::toneKnob,        "TONE",       ParamID::tone,        &EditorLayout::toneKnob,        ValueText::tone },
        { &NimbrelEditor::lowCutKnob,      "LOW CUT",    ParamID::hpf,         &EditorLayout::lowCutKnob,      ValueText::lowCut },
        { &NimbrelEditor::saturationKnob,  "SATURATION", ParamID::saturation,  &EditorLayout::saturationKnob,  ValueText::unitPercent },
        { &NimbrelEditor::modDepthKnob,    "MOD DEPTH",  ParamID::modDepth,    &EditorLayout::modDepthKnob,    ValueText::modDepth },
        { &NimbrelEditor::modRateKnob,     "MOD RATE",   ParamID::modRate,     &EditorLayout::modRateKnob,     ValueText::modRate },
        { &NimbrelEditor::duckAmountKnob,  "AMOUNT",     ParamID::ducking,     &EditorLayout::duckAmountKnob,  ValueText::unitPercent },
        { &NimbrelEditor::duckAttackKnob,  "ATTACK",     ParamID::duckAttack,  &EditorLayout::duckAttackKnob,  ValueText::attack },
        { &NimbrelEditor::duckReleaseKnob, "RELEASE",    ParamID::duckRelease, &EditorLayout::duckReleaseKnob, ValueText::release },
        { &NimbrelEditor::duckSensKnob,    "SENS",       ParamID::duckSens,    &EditorLayout::duckSensKnob,    ValueText::signedDecibels },
    }};
    // clang-format on

    return table;
}

// The order matters: images come before the meters and the layout that use them, and the
// look-and-feel before the child components are added.
NimbrelEditor::NimbrelEditor (NimbrelProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processorRef (owner)
{
    setLookAndFeel (&lnf);
    loadImages();

    auto& state = processorRef.valueTreeState;
    // Fetched before setUpKnobs, whose refresh of the texts already calls isSyncOn. The pointers
    // belong to the value tree state, not to the editor.
    syncParam = state.getRawParameterValue (ParamID::sync);
    duckSourceParam = state.getRawParameterValue (ParamID::duckSource);

    setUpMeters();
    setUpPresetBar();
    setUpNameEditor();
    setUpBypassAndSync();
    setUpSelectors();
    setUpKnobs();
    refreshPresetList();

    // Calls resized at once, so the controls, images and logo must be ready by this point.
    setSize (editorWidth, editorHeight);
    updateSyncState();
    updateSidechainLabel();
    startTimer (timerIntervalMs);
}

NimbrelEditor::~NimbrelEditor()
{
    setAlpha (0.0f);

    // Asks for the message manager without creating one, since the editor may be destroyed when
    // none exists any more.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
        stopTimer();

    // Attachments refer to both their control and the parameter, so they are released while the
    // controls still exist. The knobs' own attachments go with their Knob.
    duckSourceAttachment.reset();
    modeAttachment.reset();
    syncAttachment.reset();
    bypassAttachment.reset();

    // Drops the handles held here and in the look-and-feel. The meters hold their own handles to
    // the VU strip, so its pixels stay until they are destroyed too.
    lnf.setImages ({}, {});
    backgroundImage = {};
    knobStrip = {};
    vuStrip = {};
    backgroundCache = {};

    // Detaches the look-and-feel before it is destroyed as a member; JUCE requires that no
    // component still uses it by then.
    setLookAndFeel (nullptr);
}

// Must run before setUpMeters and the first resized. juce::Image is a shared handle, so passing
// the background and the strip to the look-and-feel does not copy their pixels.
void NimbrelEditor::loadImages()
{
    backgroundImage = EmbeddedImages::decodeBackground();
    knobStrip = EmbeddedImages::decodeKnobStrip();
    vuStrip = EmbeddedImages::decodeVuStrip();
    lnf.setImages (backgroundImage, knobStrip);

    headerLogo = EmbeddedImages::cachedHeaderLogo();
    bypassLogo = EmbeddedImages::cachedBypassLogo();
}

void NimbrelEditor::setUpMeters()
{
    inputMeter.setImage (vuStrip);
    inputMeter.setCaption ("IN");
    outputMeter.setImage (vuStrip);
    outputMeter.setCaption ("OUT");

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (duckMeter);
}

void NimbrelEditor::setUpPresetBar()
{
    // Shown whenever no entry of the box is selected.
    presetBox.setTextWhenNothingSelected ("Custom");
    presetBox.onChange = [this] { presetBoxChanged(); };

    for (auto* component : std::initializer_list<juce::Component*> { &presetBox, &prevButton, &nextButton,
                                                                     &saveButton, &deleteButton, &resetButton })
        addAndMakeVisible (component);

    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    saveButton.onClick = [this] { saveButtonClicked(); };
    deleteButton.onClick = [this] { deleteButtonClicked(); };
    resetButton.onClick = [this] { resetButtonClicked(); };

    // A click on "OK" must not take the focus from the name being typed, or the entry would close
    // before the click could commit it.
    saveButton.setMouseClickGrabsKeyboardFocus (false);
}

void NimbrelEditor::setUpNameEditor()
{
    nameEditor.setFont (makeFont (14.0f, true, 0.0f));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setTextToShowWhenEmpty ("Preset name...", atAlpha (kDimText, 0x99));
    nameEditor.setInputRestrictions (maxPresetNameLength);

    // Only Return, or the handler behind the save button, may commit the name; Escape and loss of
    // focus both just end the entry.
    nameEditor.onReturnKey = [this] { commitPresetName(); };
    nameEditor.onEscapeKey = [this] { endPresetNameEntry(); };
    nameEditor.onFocusLost = [this] { endPresetNameEntry(); };

    // Added but left hidden, because it occupies the same bounds as the preset box.
    addChildComponent (nameEditor);
}

void NimbrelEditor::setUpBypassAndSync()
{
    auto& state = processorRef.valueTreeState;

    logoButton.setImage (bypassLogo);
    addAndMakeVisible (logoButton);
    // Sets the button to the parameter's current value straight away and follows it from then on.
    bypassAttachment = std::make_unique<ButtonAttachment> (state, ParamID::bypass, logoButton);

    // The attachment passes on the button's toggle state, so clicks have to change that state. The
    // logo button does this in its own constructor.
    syncButton.setClickingTogglesState (true);
    addAndMakeVisible (syncButton);
    syncAttachment = std::make_unique<ButtonAttachment> (state, ParamID::sync, syncButton);
}

void NimbrelEditor::setUpSelectors()
{
    auto& state = processorRef.valueTreeState;

    addAndMakeVisible (modeBox);
    // The items must be there before the attachment is made, as it selects the current choice on
    // creation and derives the index from the number of items. Ids start at 1 because JUCE
    // reserves 0 for no selection.
    modeBox.addItemList (juce::StringArray (modeNames.data(), (int) modeNames.size()), 1);
    modeAttachment = std::make_unique<ComboBoxAttachment> (state, ParamID::mode, modeBox);

    duckSourceLabel.setText ("DUCK SOURCE", juce::dontSendNotification);
    duckSourceLabel.setJustificationType (juce::Justification::centred);
    duckSourceLabel.setColour (juce::Label::textColourId, kDimText);
    addAndMakeVisible (duckSourceLabel);

    sidechainLabel.setJustificationType (juce::Justification::centred);
    // Lets clicks through to whatever lies beneath the label.
    sidechainLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sidechainLabel);

    addAndMakeVisible (duckSourceBox);
    duckSourceBox.addItemList (juce::StringArray (duckSourceNames.data(), (int) duckSourceNames.size()), 1);
    duckSourceAttachment = std::make_unique<ComboBoxAttachment> (state, ParamID::duckSource, duckSourceBox);
}

// Creating a slider attachment installs the parameter's own text function, so the editor's
// functions are assigned after all attachments exist. The boxes still hold the earlier texts then,
// hence the refresh.
void NimbrelEditor::setUpKnobs()
{
    for (const auto& row : knobTable())
        setupKnob (this->*row.knob, row.caption, row.parameterID);

    assignValueTexts();
    refreshKnobTexts();
}

void NimbrelEditor::setupKnob (Knob& knob, const juce::String& caption, const juce::String& parameterID)
{
    auto& state = processorRef.valueTreeState;

    // Added first, so that the value box is made by this editor's look-and-feel with its colours.
    addAndMakeVisible (knob.slider);
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    // The last argument stops a drag at either end instead of letting the knob wrap from maximum
    // to minimum.
    knob.slider.setRotaryParameters (rotaryStartAngle, rotaryEndAngle, true);

    knob.caption.setText (caption, juce::dontSendNotification);
    knob.caption.setJustificationType (juce::Justification::centred);
    knob.caption.setColour (juce::Label::textColourId, kDimText);
    addAndMakeVisible (knob.caption);

    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID,
                                                                                              knob.slider);

    // Double-click or Alt-click returns to the default. Parameters store it as 0..1, while the
    // slider works in real units, so it is converted first.
    if (auto* parameter = state.getParameter (parameterID))
        knob.slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                               juce::ModifierKeys::altModifier);
}

void NimbrelEditor::assignValueTexts()
{
    for (const auto& row : knobTable())
        if (row.valueText != nullptr)
            (this->*row.knob).slider.textFromValueFunction = row.valueText;

    // Reads the sync state and the processor's delay time each time the text is built. A change in
    // either does not move the slider, so it shows only after updateText. Capturing this is sound
    // because the slider is a member of the editor.
    timeKnob.slider.textFromValueFunction = [this] (double value) {
        return ValueText::time (value, isSyncOn(), processorRef.displayedDelayMs.load());
    };
}

void NimbrelEditor::refreshKnobTexts()
{
    for (const auto& row : knobTable())
        (this->*row.knob).slider.updateText();
}

// Paints only what lies behind the controls; JUCE draws the child components afterwards. The areas
// used here are set by applyLayout.
void NimbrelEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backgroundCache.isValid())
        g.drawImage (backgroundCache, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        drawBackgroundFallback (g, getLocalBounds());

    drawHeaderLogo (g, headerLogo, headerArea);
    drawHeaderTexts (g, headerArea);
    drawHeaderGlow (g, glowInset, (float) getWidth() - glowInset, (float) headerArea.getBottom());

    for (const auto& panel : panelAreas)
        drawSectionPanel (g, panel.toFloat(), panelCornerSize);

    drawSectionTitles (g, panelAreas);
    drawFooterCredit (g, footerArea);
}

void NimbrelEditor::resized()
{
    // An empty size cannot be rendered, so the previous cache is kept. Rendering at the editor's
    // size here spares each paint from scaling the full background.
    if (getWidth() > 0 && getHeight() > 0)
        backgroundCache = renderBackgroundCache (getWidth(), getHeight(), backgroundImage);

    applyLayout (computeEditorLayout (getWidth(), getHeight(), bypassLogo));
}

void NimbrelEditor::applyLayout (const EditorLayout& layout)
{
    headerArea = layout.header;
    footerArea = layout.footer;
    panelAreas = layout.panels;

    prevButton.setBounds (layout.prevButton);
    presetBox.setBounds (layout.presetBox);
    // Shares the preset box's place, so that the name is typed where the preset is normally shown.
    nameEditor.setBounds (layout.presetBox);
    nextButton.setBounds (layout.nextButton);
    saveButton.setBounds (layout.saveButton);
    deleteButton.setBounds (layout.deleteButton);
    resetButton.setBounds (layout.resetButton);

    syncButton.setBounds (layout.syncButton);
    modeBox.setBounds (layout.modeBox);
    duckSourceLabel.setBounds (layout.duckSourceLabel);
    duckSourceBox.setBounds (layout.duckSourceBox);
    sidechainLabel.setBounds (layout.sidechainLabel);

    for (const auto& row : knobTable())
    {
        // Both pointers come from the same row: one picks the knob in this editor, the other its
        // caption and slider bounds in the layout.
        auto& knob = this->*row.knob;
        const auto& bounds = layout.*row.bounds;
        knob.caption.setBounds (bounds.caption);
        knob.slider.setBounds (bounds.slider);
    }

    inputMeter.setBounds (layout.inputMeter);
    outputMeter.setBounds (layout.outputMeter);
    duckMeter.setBounds (layout.duckMeter);
    logoButton.setBounds (layout.logoButton);
}
