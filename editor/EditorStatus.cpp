// NimbrelEditor's timer: the meters, and the TIME, DIVISION and side-chain displays that follow the processor.

#include "editor/NimbrelEditor.h"

#include "editor/Palette.h"
#include "processor/NimbrelProcessor.h"

namespace
{
    // The held ducking amount falls by 12 % per tick, so the meter empties in about 0.9 s.
    constexpr float duckHoldFactor = 0.88f;

    // Smaller moves of the tempo-derived time are not worth refreshing the TIME box for.
    constexpr float delayRefreshThresholdMs = 0.5f;

    // Applied to whichever of the two knobs the sync state has switched off.
    constexpr float dimmedTimeAlpha = 0.5f;
    constexpr float dimmedDivisionAlpha = 0.4f;
    constexpr int externalSidechainIndex = 1;
} // namespace

// Each step compares the processor's state with what the editor last showed, or takes new peaks,
// so the audio side never has to call the editor.
void NimbrelEditor::timerCallback()
{
    updateMeters();
    watchSyncState();
    watchSidechain();
    followCurrentPreset();
    countDownDelete();
}

// A missing parameter counts as sync off.
bool NimbrelEditor::isSyncOn() const
{
    return syncParam != nullptr && syncParam->load() >= 0.5f;
}

void NimbrelEditor::updateMeters()
{
    const auto inputLevel = takePeak (processorRef.inputPeak);
    const auto outputLevel = takePeak (processorRef.outputPeak);
    inputMeter.setLevel (inputLevel);
    outputMeter.setLevel (outputLevel);

    const auto duck = juce::jlimit (0.0f, 1.0f, takePeak (processorRef.duckPeak));
    // A higher peak shows at once, while a lower one lets the held value sink: after a peak of 1.0
    // and then nothing, it reads 0.88, then 0.77.
    duckMeter.amount = juce::jmax (duckMeter.amount * duckHoldFactor, duck);

    const auto lit = juce::roundToInt (duckMeter.amount * (float) DuckMeter::numSegments);

    // The held amount changes on almost every tick while it decays, but a repaint is needed only
    // when the number of lit segments does.
    if (lit != duckMeter.litSegments)
    {
        duckMeter.litSegments = lit;
        duckMeter.repaint();
    }
}

void NimbrelEditor::watchSyncState()
{
    const auto syncOn = isSyncOn() ? 1 : 0;
    const auto delayMs = processorRef.displayedDelayMs.load();

    // The time is compared with the last one shown, not with the last tick, so slow drift adds up:
    // at 0.2 ms per tick the third tick refreshes. With sync off, changes of the time are ignored.
    if (syncOn != lastSyncOn || (syncOn == 1 && std::abs (delayMs - lastDelayMs) > delayRefreshThresholdMs))
    {
        lastSyncOn = syncOn;
        lastDelayMs = delayMs;
        updateSyncState();
    }
}

void NimbrelEditor::watchSidechain()
{
    const auto source = duckSourceParam != nullptr ? (int) duckSourceParam->load() : 0;
    const auto sidechain = processorRef.sidechainPresent.load() ? 1 : 0;

    if (source != lastDuckSource || sidechain != lastSidechainPresent)
    {
        lastDuckSource = source;
        lastSidechainPresent = sidechain;
        updateSidechainLabel();
    }
}

// Exactly one of the two knobs is enabled at a time: TIME without sync, DIVISION with it.
void NimbrelEditor::updateSyncState()
{
    const auto syncOn = isSyncOn();

    for (auto* component : std::initializer_list<juce::Component*> { &timeKnob.slider, &timeKnob.caption })
        component->setAlpha (syncOn ? dimmedTimeAlpha : 1.0f);

    for (auto* component : std::initializer_list<juce::Component*> { &divisionKnob.slider, &divisionKnob.caption })
        component->setAlpha (syncOn ? 1.0f : dimmedDivisionAlpha);

    timeKnob.slider.setEnabled (! syncOn);
    divisionKnob.slider.setEnabled (syncOn);

    // The text can change while the slider's value stays the same, so it has to be refreshed
    // explicitly.
    timeKnob.slider.updateText();
    divisionKnob.slider.updateText();
}

void NimbrelEditor::updateSidechainLabel()
{
    // The status only matters for the external side-chain; for other sources the label is emptied.
    if (duckSourceParam == nullptr || (int) duckSourceParam->load() != externalSidechainIndex)
    {
        sidechainLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto ready = processorRef.sidechainPresent.load();
    sidechainLabel.setText (ready ? "SC READY" : "NO SC INPUT", juce::dontSendNotification);
    sidechainLabel.setColour (juce::Label::textColourId, ready ? kAccent : kWarningRed);
}
