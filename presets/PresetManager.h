#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Keeps the current preset in the state tree, applies factory presets and owns the user preset files. */
class PresetManager
{
public:
    /** Finds the presets folder under the user's application-data folder and makes sure it exists. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    /** The state's "presetName", or "Init" when the state carries none. */
    juce::String getCurrentPresetName() const;

    /** Writes "presetName" and "isUserPreset" into the state and calls onPresetChanged. */
    void setCurrentPreset (const juce::String& name, bool isUser);

    /** How often the current preset has changed, by setCurrentPreset or a restored state; a display
        compares it with the count it last showed, without taking a lock. */
    juce::uint32 getPresetChangeCount() const noexcept { return presetChanges.load (std::memory_order_acquire); }

    /** Counts one change of the current preset; setCurrentPreset counts its own, and whoever
        replaces the whole state calls this. */
    void notePresetChanged() noexcept { presetChanges.fetch_add (1, std::memory_order_acq_rel); }

    /** Sets the 17 parameters other than "bypass", each in its own change gesture; ignores a bad index. */
    void loadFactoryPreset (int index);

    /** Names of the .kpset files directly in the presets folder, in natural order. */
    juce::StringArray getUserPresetNames() const;

    bool userPresetExists (const juce::String& name) const;

    /** Saves the current state under name and makes it current; false when refused or not written. */
    bool saveUserPreset (const juce::String& name);

    /** Replaces the state with the preset file of name, keeping "bypass"; false when it is no preset. */
    bool loadUserPreset (const juce::String& name);

    /** Deletes the preset file of name; a current preset of that name becomes "Custom". */
    bool deleteUserPreset (const juce::String& name);

    /** The file of a preset name inside the presets folder, or an empty File for a name that
        cannot be a file there. */
    juce::File getPresetFile (const juce::String& name) const;

    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }

    /** Reads a preset file: a whole XML document whose root type is exactly stateType. Anything
        else gives an invalid tree. */
    static juce::ValueTree readPresetFile (const juce::File& file, const juce::Identifier& stateType);

    /** The same rule on bytes already in memory. */
    static juce::ValueTree parsePreset (const void* data, size_t numBytes, const juce::Identifier& stateType);

private:
    void setParameterValue (const juce::String& parameterID, float plainValue);

    juce::AudioProcessorValueTreeState* valueTreeState;
    juce::File presetsFolder;
    std::atomic<juce::uint32> presetChanges { 0 };

public:
    /** Called whenever a preset is made current, with the name and kind now in the state. */
    std::function<void (const juce::String& name, bool isUser)> onPresetChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
