#pragma once

#include "processor/EngineInstructionSet.h"

// For the tests and the benchmark only: the module itself always runs the fastest set its CPU has. The
// choice holds for the whole process.

/** The set the engine runs from the next block on. */
EngineInstructionSet engineInstructionSet() noexcept;

/** Chooses the set for the next blocks; false, and nothing changes, when it cannot run here. */
bool useEngineInstructionSet (EngineInstructionSet set) noexcept;
