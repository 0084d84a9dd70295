// NimbrelEditor's preset bar: the preset list, stepping, saving, naming, deleting and resetting.

#include "editor/NimbrelEditor.h"

#include "presets/FactoryPresets.h"
#include "processor/NimbrelProcessor.h"

namespace
{
    constexpr int firstUserPresetId = 1001;
    constexpr int lastFactoryPresetId = 1000;
    constexpr int armedTicks = 90; // about 3 s at the timer's 33 ms
    constexpr int refusedTicks = 45; // about 1.5 s

    int factoryPresetId (const juce::String& name)
    {
        const auto index = findFactoryPreset (name);
        return index >= 0 ? index + 1 : 0;
    }
} // namespace

void NimbrelEditor::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);
    presetBox.addSectionHeading ("FACTORY");

    const auto& factoryPresets = getFactoryPresets();

    for (size_t i = 0; i < factoryPresets.size(); ++i)
        presetBox.addItem (factoryPresets[i].name, (int) i + 1);

    const auto userNames = processorRef.presetManager.getUserPresetNames();

    if (! userNames.isEmpty())
    {
        presetBox.addSectionHeading ("USER");

        for (int k = 0; k < userNames.size(); ++k)
            presetBox.addItem (userNames[k], firstUserPresetId + k);
    }

    selectCurrentPreset();
}

void NimbrelEditor::selectCurrentPreset()
{
    auto& presetManager = processorRef.presetManager;

    // Counted before the name is read, so that a change made in between is followed on a tick.
    shownPresetChanges = presetManager.getPresetChangeCount();
    const auto name = presetManager.getCurrentPresetName();
    const auto userIndex = presetManager.getUserPresetNames().indexOf (name);
    const auto id = userIndex >= 0 ? firstUserPresetId + userIndex : factoryPresetId (name);

    presetBox.setSelectedId (id, juce::dontSendNotification);
}

void NimbrelEditor::stepPreset (int delta)
{
    const auto count = presetBox.getNumItems();

    if (count == 0)
        return;

    auto index = presetBox.getSelectedItemIndex();

    if (index < 0)
        index = delta > 0 ? -1 : 0;

    for (int attempt = 0; attempt < count; ++attempt)
    {
        index = (index + delta + count) % count;

        // A preset that does not load leaves the box on the one that plays: step on past it.
        if (const auto id = presetBox.getItemId (index); id > 0)
        {
            presetBox.setSelectedId (id, juce::sendNotificationSync);

            if (presetBox.getSelectedId() == id)
                return;
        }
    }
}

void NimbrelEditor::presetBoxChanged()
{
    endPresetNameEntry();
    setDeleteIdle();

    const auto id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    auto& presetManager = processorRef.presetManager;

    if (id <= lastFactoryPresetId)
        presetManager.loadFactoryPreset (id - 1);
    else if (! presetManager.loadUserPreset (presetBox.getText()))
        selectCurrentPreset(); // nothing was loaded: show what still plays, keep the file listed

    shownPresetChanges = presetManager.getPresetChangeCount();
    refreshKnobTexts();
    updateSyncState();
    updateSidechainLabel();
}

void NimbrelEditor::saveButtonClicked()
{
    if (nameEditor.isVisible())
    {
        commitPresetName();
        return;
    }

    presetBox.hidePopup();

    auto& presetManager = processorRef.presetManager;
    const auto name = presetManager.getCurrentPresetName();

    nameEditor.setBounds (presetBox.getBounds());
    nameEditor.setText (presetManager.userPresetExists (name) ? name : juce::String ("My Preset"), false);
    nameEditor.setVisible (true);
    nameEditor.toFront (true);

    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
    saveButton.setButtonText ("OK");
}

void NimbrelEditor::commitPresetName()
{
    auto name = juce::File::createLegalFileName (nameEditor.getText().trim());
    endPresetNameEntry();

    if (name.isEmpty())
        return;

    // A user preset may not take a factory preset's name, so it gets a suffix.
    if (findFactoryPreset (name) >= 0)
        name << " (User)";

    if (processorRef.presetManager.saveUserPreset (name))
    {
        setDeleteIdle();
        refreshPresetList();
    }
}

void NimbrelEditor::endPresetNameEntry()
{
    nameEditor.setVisible (false);
    saveButton.setButtonText ("SAVE");
}

void NimbrelEditor::deleteButtonClicked()
{
    auto& presetManager = processorRef.presetManager;
    const auto name = presetManager.getCurrentPresetName();

    if (! presetManager.userPresetExists (name))
    {
        setDeleteRefused();
        return;
    }

    if (! deleteArmed)
    {
        setDeleteArmed();
        return;
    }

    presetManager.deleteUserPreset (name);
    setDeleteIdle();
    refreshPresetList();
}

void NimbrelEditor::resetButtonClicked()
{
    processorRef.presetManager.loadFactoryPreset (0);
    setDeleteIdle();
    selectCurrentPreset();
}

void NimbrelEditor::followCurrentPreset()
{
    if (processorRef.presetManager.getPresetChangeCount() == shownPresetChanges)
        return;

    // The host made another preset current: an armed DELETE was meant for the one before.
    setDeleteIdle();

    // The box lies under the name being typed; it follows once the entry closes.
    if (! nameEditor.isVisible())
        selectCurrentPreset();
}

void NimbrelEditor::countDownDelete()
{
    if (deleteCountdown <= 0)
        return;

    if (--deleteCountdown == 0)
        setDeleteIdle();
}

void NimbrelEditor::setDeleteIdle()
{
    deleteArmed = false;
    deleteCountdown = 0;
    deleteButton.setEnabled (true);
    deleteButton.setButtonText ("DELETE");
}

void NimbrelEditor::setDeleteArmed()
{
    deleteArmed = true;
    deleteCountdown = armedTicks;
    deleteButton.setButtonText ("SURE?");
}

void NimbrelEditor::setDeleteRefused()
{
    deleteArmed = false;
    deleteCountdown = refusedTicks;
    deleteButton.setEnabled (false);
    deleteButton.setButtonText ("FACTORY");
}
