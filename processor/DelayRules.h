#pragma once

#include "processor/FastMath.h"
#include "processor/Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

/** The small rules of the delay engine, kept free of any processor state so tests can call them. */
namespace DelayRules
{
    /** Length of each "division" choice in quarter-note beats, in the order of divisionNames. */
    inline constexpr std::array<double, divisionNames.size()> divisionBeats { 2.0, 1.0, 1.5, 0.5, 0.75, 1.0 / 3.0, 0.25, 0.375 };

    inline constexpr float minDelayMs = 1.0f;
    inline constexpr float maxDelayMs = 2000.0f;

    /** Percent parameters become fractions by this factor (the float nearest 0.01). */
    inline constexpr float percent = 0.01f;

    /** Cutoffs stay below the Nyquist frequency with some room for the filters' prewarping. */
    inline constexpr double maxCutoffRatio = 0.45;

    /** The delay time the engine aims at: the tempo-synchronised division or the free time, in 1 to 2000 ms. */
    inline float delayTimeMs (bool sync, float division, float timeMs, double bpm) noexcept
    {
        auto ms = timeMs;

        if (sync)
        {
            const auto index = std::clamp (static_cast<int> (division), 0, static_cast<int> (divisionBeats.size()) - 1);
            // Written so that a tempo that is not a number also counts as 1 bpm.
            const auto beatsPerMinute = bpm >= 1.0 ? bpm : 1.0;
            ms = static_cast<float> (60000.0 / beatsPerMinute * divisionBeats[static_cast<size_t> (index)]);
        }

        return std::clamp (ms, minDelayMs, maxDelayMs);
    }

    /** The Nyquist limit comes last, so even the lowest cutoff can never reach an unstable filter. */
    inline float limitedCutoff (float hz, float lowest, double sampleRate) noexcept
    {
        return std::min (std::max (hz, lowest), static_cast<float> (maxCutoffRatio * sampleRate));
    }

    /** Cutoff of the tone (low-pass) filters. */
    inline float toneCutoffHz (float tone, double sampleRate) noexcept
    {
        return limitedCutoff (tone, 200.0f, sampleRate);
    }

    /** Cutoff of the low-cut (high-pass) filters. */
    inline float lowCutCutoffHz (float hpf, double sampleRate) noexcept
    {
        return limitedCutoff (hpf, 20.0f, sampleRate);
    }

    inline float outputGain (float outputDb) noexcept
    {
        return juce::Decibels::decibelsToGain (outputDb);
    }

    /** Saturation at or below this amount is treated as off. */
    inline constexpr float saturationOff = 0.0001f;

    inline float saturationDrive (float amount) noexcept
    {
        return 1.0f + 6.0f * amount;
    }

    /** The gain that restores a sample of amplitude 0.35 after the saturation stage lowered it. */
    inline float makeupGain (float amount) noexcept
    {
        if (amount <= saturationOff)
            return 1.0f;

        static constexpr float probe = 0.35f;
        const auto drive = saturationDrive (amount);
        const auto y = ((std::tanh (probe * drive) / drive - probe) * amount + probe) / probe;
        return std::clamp (1.0f / std::max (y, 0.05f), 1.0f, 3.0f);
    }

    /** The shortest tail reported, which also covers the bypass and mix ramps. */
    inline constexpr double minTailSeconds = 0.05;
    inline constexpr double maxTailSeconds = 60.0;

    /** How long the echoes take to fall by 60 dB, plus the ramps. */
    inline double tailLengthSeconds (bool bypassed, float feedback, float delayMs) noexcept
    {
        const auto fb = feedback * percent;

        if (bypassed || fb < percent)
            return minTailSeconds;

        const auto limitedFb = static_cast<double> (std::clamp (fb, 0.01f, 0.985f));
        const auto tail = std::log (0.001) / std::log (limitedFb) * (delayMs * 0.001) + minTailSeconds;
        return std::clamp (tail, minTailSeconds, maxTailSeconds);
    }

    /** One-pole coefficient of a time constant, with the time in seconds. */
    inline float onePoleCoefficient (double sampleRate, double seconds) noexcept
    {
        return static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
    }

    /** Level below which the ducking detector reads as this floor. */
    inline constexpr float detectorFloorDb = -60.0f;
    inline constexpr float duckSpanDb = 48.0f;

    /** How far the wet signal is ducked (0 to 1) for a detector envelope (linear) and a sensitivity in dB. */
    inline float duckAmount (float envelope, float sensitivityDb) noexcept
    {
        const auto level = 20.0f * FastMath::log10 (FastMath::max (envelope, std::numeric_limits<float>::min()));
        const auto floored = FastMath::select (envelope > 0.0f, FastMath::max (level, detectorFloorDb), detectorFloorDb);
        return FastMath::min (FastMath::max ((floored + sensitivityDb + duckSpanDb) / duckSpanDb, 0.0f), 1.0f);
    }

    struct MixGains
    {
        float dry;
        float wet;
    };

    /** Equal-level knee at 50 %: below it the wet rises to full, above it the dry falls away. */
    inline MixGains mixLaw (float mix) noexcept
    {
        const auto belowKnee = mix <= 0.5f;
        return { FastMath::select (belowKnee, 1.0f, 2.0f * (1.0f - mix)), FastMath::select (belowKnee, 2.0f * mix, 1.0f) };
    }
} // namespace DelayRules
