#include "processor/NimbrelProcessor.h"

void NimbrelProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
}

void NimbrelProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Processing is in place: leaving the buffer alone passes the input straight through.
    juce::ScopedNoDenormals noDenormals;
}

double NimbrelProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
