#include "FuzzSupport.h"

namespace
{
    const juce::String presetName { "Fuzzed" };

    juce::MemoryBlock saveState (NimbrelProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzing();
    return 0;
}

// Whatever lies in a user preset file: loading it never crashes or leaks; a refused file leaves the
// state exactly as it was, and a taken one leaves every parameter in its range.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    NimbrelProcessor processor;
    const auto file = processor.presetManager.getPresetFile (presetName);

    if (! file.replaceWithData (data, size))
        reportFault ("cannot write " + file.getFullPathName());

    const auto before = saveState (processor);

    if (! processor.presetManager.loadUserPreset (presetName) && saveState (processor) != before)
        reportFault ("a refused preset file changed the state");

    checkParameters (processor);
    checkStateRoundTrip (processor);
    return 0;
}
