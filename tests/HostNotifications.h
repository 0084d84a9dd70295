/*
 * Registers itself with a processor on construction and unregisters on destruction, counting
 * callbacks in public fields between the two, so it must be destroyed before the processor it
 * refers to.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Counts what a processor tells its host, as JUCE's plug-in clients hear it, while it lives. */
class HostNotifications : private juce::AudioProcessorListener
{
public:
    explicit HostNotifications (juce::AudioProcessor& p)
        : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    int valueChanges = 0;
    int gestures = 0;
    int programChanges = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    /* Changes reported for another reason, such as a new latency, leave the count alone. */
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }

    juce::AudioProcessor& processor;
};
