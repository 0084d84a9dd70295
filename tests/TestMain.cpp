#include "TestHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Every processor makes its presets folder on construction; keep it out of the real HOME.
    const ScopedTemporaryHome home;

    // Parameters, attachments and editors expect a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
