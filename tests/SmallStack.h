#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Runs work on a thread with a one-megabyte stack, the size a Windows host's main thread has,
    and waits for it. */
inline void runOnSmallStack (std::function<void()> work)
{
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> w)
            : juce::Thread ("small stack", 1 << 20), work (std::move (w))
        {
        }

        void run() override { work(); }

        std::function<void()> work;
    };

    Runner runner (std::move (work));
    runner.startThread();
    runner.waitForThreadToExit (-1);
}
