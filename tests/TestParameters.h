#pragma once

#include "processor/NimbrelProcessor.h"

/** Reading and setting the processor's parameters as the tests and the benchmark do. */
namespace TestParameters
{
    /** Sets a parameter to a plain value the way a host's automation does. */
    inline void setParameter (NimbrelProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** The plain value the engine reads. */
    inline float rawValue (NimbrelProcessor& processor, const char* id)
    {
        return processor.valueTreeState.getRawParameterValue (id)->load();
    }
} // namespace TestParameters
