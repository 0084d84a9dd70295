#pragma once

/** What DelayEngine.cpp and both builds of its chunk stages (DelayEngineChunks.inc) share: the block's
    settings and channels, the chunk grid and the oscillators' constants. Internal to the engine. */
namespace DelayEngine
{
    /** Filter cutoffs, their ramps and the saturation glide move once per chunk of this many samples. */
    constexpr int chunkLength = 16;

    constexpr float twoPi = 6.2831855f;
    constexpr float slowRightRatio = 0.85f;
    constexpr float fastRateLeftHz = 5.3f;
    constexpr float fastRateRightHz = 6.7f;
    constexpr float fastDepthRatio = 0.08f;
    constexpr float fastDepthMaxMs = 0.12f;
    constexpr float minLineDelaySamples = 2.0f;

    enum class Mode
    {
        stereo,
        pingPong,
        cross,
        midSide
    };

    /** Everything the engine reads from the parameters once per block. */
    struct BlockSettings
    {
        Mode mode;
        float saturationTarget;
        float slowIncrementL, slowIncrementR, fastIncrementL, fastIncrementR;
        bool externalDetector;
        float attackCoeff, releaseCoeff, sensitivityDb;
        float sampleRate;
    };

    /** The channels of one block: the main bus in place, the side-chain when there is one. */
    struct BlockChannels
    {
        float* left = nullptr;
        float* right = nullptr;
        const float* sidechainL = nullptr;
        const float* sidechainR = nullptr;
    };
} // namespace DelayEngine
