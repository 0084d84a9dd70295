#include <juce_gui_basics/juce_gui_basics.h>

#if ! JUCE_WINDOWS
#include "TestHome.h"
#endif

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS
    // Every processor makes its presets folder on construction; keep it out of the real HOME.
    // Windows test runs get a scratch Wine prefix instead.
    const ScopedTemporaryHome home;
#endif

    // Parameters, attachments and editors expect a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
