#pragma once

// The AVX2 build is asked for by GCC's target pragma and attribute, on x86-64 only.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
#define NIMBREL_AVX2_ENGINE 1
#else
#define NIMBREL_AVX2_ENGINE 0
#endif

/** The instruction sets the delay engine is compiled for. Each block runs in the fastest one the CPU offers;
    all of them give the same samples to the bit, so a project sounds the same on every machine. */
enum class EngineInstructionSet
{
    baseline, // any x86-64 CPU (SSE2), and every other architecture
    avx2
};

/** Whether this build holds the engine in that set and this CPU runs it. */
bool canRunEngineInstructionSet (EngineInstructionSet set) noexcept;

const char* engineInstructionSetName (EngineInstructionSet set) noexcept;
