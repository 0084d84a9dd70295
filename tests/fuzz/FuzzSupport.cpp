#include "FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
    std::string fuzzHome;

    void removeFuzzHome()
    {
        juce::File (fuzzHome).deleteRecursively();
    }
} // namespace

void initialiseFuzzing()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("nimbrel-fuzz-home-" + juce::String::toHexString (juce::Random().nextInt64()));
    home.createDirectory();
    fuzzHome = home.getFullPathName().toStdString();
    setenv ("HOME", fuzzHome.c_str(), 1);
    std::atexit (removeFuzzHome);

    // JUCE shuts down ahead of its own statics: they are all made by the first processor, before
    // the exit handler is registered, so the handler runs before they are destroyed (and before
    // the home folder goes).
    juce::initialiseJuce_GUI();
    {
        NimbrelProcessor warmUp;
    }
    std::atexit (juce::shutdownJuce_GUI);
}

void reportFault (const juce::String& what)
{
    std::cerr << "FAULT: " << what << std::endl;
    std::abort();
}

void checkParameters (NimbrelProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            reportFault (parameter->getName (64) + " holds " + juce::String (value));
    }
}

namespace
{
    // A saved block is a small header, then its XML text and a closing zero byte.
    juce::String textOf (const juce::MemoryBlock& block)
    {
        constexpr size_t headerBytes = 8;
        return block.getSize() > headerBytes + 1 ? juce::String::fromUTF8 (block.begin() + headerBytes, (int) (block.getSize() - headerBytes - 1))
                                                 : juce::String();
    }
} // namespace

void checkStateRoundTrip (NimbrelProcessor& processor)
{
    juce::MemoryBlock first;
    processor.getStateInformation (first);

    NimbrelProcessor second;
    second.setStateInformation (first.getData(), (int) first.getSize());

    juce::MemoryBlock again;
    second.getStateInformation (again);

    if (again != first)
        reportFault ("a saved state did not survive its own restore:\n" + textOf (first) + "\n" + textOf (again));
}
