#pragma once

#include "processor/NimbrelProcessor.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points, defined by each target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** Starts JUCE once per fuzzing process, with HOME in a folder of its own so that the presets
    folder the processor makes never lands in the real one. */
void initialiseFuzzing();

/** Ends the run as a crash that libFuzzer records, naming what went wrong. */
[[noreturn]] void reportFault (const juce::String& what);

/** Every parameter holds a finite value inside its range; reports a fault otherwise. */
void checkParameters (NimbrelProcessor& processor);

/** Saves the processor's state into a fresh one and back: the second save must equal the first. */
void checkStateRoundTrip (NimbrelProcessor& processor);
