/*
 * Turns parameter values into the texts shown in the knobs' value boxes. Each function builds its
 * text from its arguments alone, except that division looks its name up in the parameter list, so
 * all but time can be used directly as a slider's text function. Two helpers decide between fixed
 * decimals and the shortest notation.
 */
#include "editor/Knob.h"

#include "processor/Parameters.h"

namespace ValueText
{
    namespace
    {
        // 0 decimal places: the stream's default notation, up to six significant digits.
        juce::String defaultNotation (double value)
        {
            return juce::String (value, 0);
        }

        juce::String fixed (double value, int decimals)
        {
            return juce::String (value, decimals);
        }
    } // namespace

    juce::String signedDecibels (double value)
    {
        // The sign starts where one decimal no longer rounds to zero: 0.04 gives "0.0 dB", 0.06
        // gives "+0.1 dB".
        return (value > 0.05 ? "+" : "") + fixed (value, 1) + " dB";
    }

    juce::String percent (double value)
    {
        return fixed (value, 1) + " %";
    }

    juce::String unitPercent (double value)
    {
        // Six significant digits hide float noise: 0.35f times 100 is 34.9999994 and reads "35 %".
        return defaultNotation (value * 100.0) + " %";
    }

    juce::String division (double value)
    {
        // The cast drops any fraction, so 2.9 picks entry 2 if the list is that long.
        const auto index = juce::jlimit (0, (int) divisionNames.size() - 1, (int) value);
        return divisionNames[(size_t) index];
    }

    juce::String tone (double value)
    {
        // 1500 reads "1.5 kHz", 999 reads "999.0 Hz".
        if (value >= 1000.0)
            return fixed (value / 1000.0, 1) + " kHz";

        return fixed (value, 1) + " Hz";
    }

    juce::String lowCut (double value)
    {
        return defaultNotation (value) + " Hz";
    }

    juce::String modDepth (double value)
    {
        return fixed (value, 2) + " ms";
    }

    juce::String modRate (double value)
    {
        return fixed (value, 2) + " Hz";
    }

    juce::String attack (double value)
    {
        // 5 reads "5.0 ms", 25 reads "25 ms".
        return (value < 10.0 ? fixed (value, 1) : defaultNotation (value)) + " ms";
    }

    juce::String release (double value)
    {
        return defaultNotation (value) + " ms";
    }

    juce::String time (double value, bool syncOn, float displayedDelayMs)
    {
        return (syncOn ? defaultNotation ((double) displayedDelayMs) : fixed (value, 1)) + " ms";
    }
} // namespace ValueText
