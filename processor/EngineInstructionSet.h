#pragma once

/** The instruction sets the delay engine is compiled for. Each block runs in the fastest one the CPU offers;
    all of them give the same samples to the bit, so a project sounds the same on every machine. */
enum class EngineInstructionSet
{
    baseline, // any x86-64 CPU (SSE2), and every other architecture
    avx2
};

/** Whether this build holds the engine in that set and this CPU runs it. */
bool canRunEngineInstructionSet (EngineInstructionSet set) noexcept;

/** The set the engine runs from the next block on. */
EngineInstructionSet engineInstructionSet() noexcept;

/** Chooses the set for the next blocks; false, and nothing changes, when it cannot run here. */
bool useEngineInstructionSet (EngineInstructionSet set) noexcept;

const char* engineInstructionSetName (EngineInstructionSet set) noexcept;
