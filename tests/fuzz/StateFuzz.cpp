#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzing();
    return 0;
}

// Whatever a host hands back as our state: nothing may crash or leak, no parameter may end up
// outside its range, and what is saved afterwards must restore to itself.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    NimbrelProcessor processor;
    processor.setStateInformation (data, (int) size);

    checkParameters (processor);
    checkStateRoundTrip (processor);
    return 0;
}
