/*
 * Describes the plug-in's parameters as compile-time data: their IDs, the names of their choices,
 * and one table row each with range, skew, default and unit. The helpers toggle, choice and number
 * fill in the fields that their kind does not need, so the table reads as a list of plain calls.
 * createParameterLayout makes the parameter objects from the rows, and the processor walks the
 * same table to fetch raw values and to settle them after a restore. Row order matters, because
 * the processor's list of member pointers follows it.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The string IDs by which every part of the plug-in finds its parameters. */
namespace ParamID
{
    // These strings are also the keys in saved states, so changing one cuts existing sessions and
    // presets off from that parameter's value.
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* sync = "sync";
    inline constexpr const char* division = "division";
    inline constexpr const char* timeMs = "timeMs";
    inline constexpr const char* mode = "mode";
    inline constexpr const char* feedback = "feedback";
    inline constexpr const char* tone = "tone";
    inline constexpr const char* hpf = "hpf";
    inline constexpr const char* modDepth = "modDepth";
    inline constexpr const char* modRate = "modRate";
    inline constexpr const char* saturation = "saturation";
    inline constexpr const char* ducking = "ducking";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* outputDb = "outputDb";
    inline constexpr const char* duckSource = "duckSource";
    inline constexpr const char* duckAttack = "duckAttack";
    inline constexpr const char* duckRelease = "duckRelease";
    inline constexpr const char* duckSens = "duckSens";
} // namespace ParamID

// A choice parameter's plain value is an index into its list, so reordering or inserting names
// changes what stored values mean. The table's default of 4 picks "1/8D" here.
inline constexpr std::array<const char*, 8> divisionNames { "1/2", "1/4", "1/4D", "1/8", "1/8D", "1/8T", "1/16", "1/16D" };
inline constexpr std::array<const char*, 4> modeNames { "Stereo", "Ping-Pong", "Cross", "Mid/Side" };
inline constexpr std::array<const char*, 2> duckSourceNames { "Internal", "External SC" };

// Decides which JUCE parameter class makeParameter creates for a row.
enum class ParameterKind
{
    boolean,
    choice,
    floating
};

/** One row of the parameter table: everything the host and the state know about a parameter. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    // Start, end, interval and skew shape the parameter only for a floating row; makeParameter
    // ignores them for the other kinds.
    float start;
    float end;
    float interval;
    // A skew below 1 gives the low values more of the control's travel. Time runs from 1 to 2000
    // with 0.4, so its halfway position is 1 + 1999 * 0.5^(1 / 0.4), about 354 ms.
    float skew;
    float defaultValue; // plain value: 0 or 1 for a boolean, the index for a choice
    const char* unit; // empty when the parameter has no unit label
    // Points into one of the name arrays above, which live as long as the program; null for the
    // other kinds.
    const char* const* choices;
    int numChoices;
};

namespace ParameterTableDetail
{
    constexpr ParameterDefinition toggle (const char* id, const char* name, bool defaultOn)
    {
        return { id, name, ParameterKind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, "", nullptr, 0 };
    }

    // The row keeps a pointer to the array's data, so names must have static storage. The count
    // comes from the array's type: 8 names give an end of 7.
    template <size_t numChoices>
    constexpr ParameterDefinition choice (const char* id, const char* name,
                                          const std::array<const char*, numChoices>& names, int defaultIndex)
    {
        return { id, name, ParameterKind::choice, 0.0f, float (numChoices - 1), 1.0f, 1.0f,
                 float (defaultIndex), "", names.data(), int (numChoices) };
    }

    // The default is a plain value in the same unit as start and end, such as 375 for a time in
    // ms, not a position from 0 to 1.
    constexpr ParameterDefinition number (const char* id, const char* name, float start, float end,
                                          float interval, float skew, float defaultValue, const char* unit)
    {
        return { id, name, ParameterKind::floating, start, end, interval, skew, defaultValue, unit, nullptr, 0 };
    }
} // namespace ParameterTableDetail

/** The 18 parameters in host order. */
// clang-format off
inline constexpr std::array<ParameterDefinition, 18> parameterTable {
    ParameterTableDetail::toggle (ParamID::bypass,      "Bypass", false),
    ParameterTableDetail::toggle (ParamID::sync,        "Sync", true),
    ParameterTableDetail::choice (ParamID::division,    "Division", divisionNames, 4),
    ParameterTableDetail::number (ParamID::timeMs,      "Time",         1.0f,    2000.0f,  0.1f,   0.4f, 375.0f,  "ms"),
    ParameterTableDetail::choice (ParamID::mode,        "Mode", modeNames, 1),
    ParameterTableDetail::number (ParamID::feedback,    "Feedback",     0.0f,    95.0f,    0.1f,   1.0f, 35.0f,   "%"),
    ParameterTableDetail::number (ParamID::tone,        "Tone",         200.0f,  18000.0f, 1.0f,   0.5f, 6000.0f, "Hz"),
    ParameterTableDetail::number (ParamID::hpf,         "HPF",          20.0f,   800.0f,   1.0f,   0.6f, 120.0f,  "Hz"),
    ParameterTableDetail::number (ParamID::modDepth,    "Mod Depth",    0.0f,    8.0f,     0.01f,  1.0f, 2.5f,    "ms"),
    ParameterTableDetail::number (ParamID::modRate,     "Mod Rate",     0.01f,   2.0f,     0.001f, 0.7f, 0.13f,   "Hz"),
    ParameterTableDetail::number (ParamID::saturation,  "Saturation",   0.0f,    1.0f,     0.001f, 1.0f, 0.25f,   ""),
    ParameterTableDetail::number (ParamID::ducking,     "Ducking",      0.0f,    1.0f,     0.001f, 1.0f, 0.0f,    ""),
    ParameterTableDetail::number (ParamID::mix,         "Mix",          0.0f,    100.0f,   0.1f,   1.0f, 21.0f,   "%"),
    ParameterTableDetail::number (ParamID::outputDb,    "Output",       -24.0f,  12.0f,    0.1f,   1.0f, 0.0f,    "dB"),
    ParameterTableDetail::choice (ParamID::duckSource,  "Duck Source", duckSourceNames, 0),
    ParameterTableDetail::number (ParamID::duckAttack,  "Duck Attack",  0.1f,    50.0f,    0.1f,   0.7f, 5.0f,    "ms"),
    ParameterTableDetail::number (ParamID::duckRelease, "Duck Release", 10.0f,   800.0f,   1.0f,   0.7f, 120.0f,  "ms"),
    ParameterTableDetail::number (ParamID::duckSens,    "Duck Sens",    -12.0f,  24.0f,    0.1f,   1.0f, 0.0f,    "dB"),
};
// clang-format on

/** Builds the 18 parameters from parameterTable, in table order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
