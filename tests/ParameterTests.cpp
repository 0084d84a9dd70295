/*
 * Pins down the parameter set a host sees: order, ids, names, labels, defaults, value mappings and
 * choice texts. Apart from the grid check, which reads parameterTable directly, each test builds
 * its own NimbrelProcessor, so a value set in one does not reach another. Those tests compare with
 * values written out here, so a changed range, default or text shows up as a failure.
 */
#include "processor/NimbrelProcessor.h"

#include <gtest/gtest.h>

namespace
{
    juce::RangedAudioParameter& parameterOf (NimbrelProcessor& processor, const char* id)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        return *parameter;
    }
} // namespace

// Rows are compared by position, so moving a parameter fails even when its id, name and label stay
// the same. The size assertion comes first because the loop indexes expected with the processor's
// count.
TEST (Parameters, HostOrderNamesAndLabels)
{
    struct Row
    {
        const char* id;
        const char* name;
        const char* label;
    };

    const std::vector<Row> expected {
        { "bypass", "Bypass", "" },
        { "sync", "Sync", "" },
        { "division", "Division", "" },
        { "timeMs", "Time", "ms" },
        { "mode", "Mode", "" },
        { "feedback", "Feedback", "%" },
        { "tone", "Tone", "Hz" },
        { "hpf", "HPF", "Hz" },
        { "modDepth", "Mod Depth", "ms" },
        { "modRate", "Mod Rate", "Hz" },
        { "saturation", "Saturation", "" },
        { "ducking", "Ducking", "" },
        { "mix", "Mix", "%" },
        { "outputDb", "Output", "dB" },
        { "duckSource", "Duck Source", "" },
        { "duckAttack", "Duck Attack", "ms" },
        { "duckRelease", "Duck Release", "ms" },
        { "duckSens", "Duck Sens", "dB" },
    };

    NimbrelProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), int (expected.size()));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[(size_t) i].id);
        EXPECT_EQ (parameter->getName (64), expected[(size_t) i].name);
        EXPECT_EQ (parameter->getLabel(), expected[(size_t) i].label) << expected[(size_t) i].id;
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getVersionHint(), 1);
    }
}

TEST (Parameters, NormalisedDefaults)
{
    // Fractions are rounded to four decimals, and the tolerance of 0.00005 is half a unit of the
    // last one: 2/3 written as 0.6667 is off by 0.000033 and passes. Choice defaults are index
    // over highest index, so 4/7 is entry 4 of 0 to 7.
    const std::vector<std::pair<const char*, float>> expected {
        { "timeMs", 0.5115f },
        { "tone", 0.5708f },
        { "hpf", 0.2916f },
        { "modRate", 0.1400f },
        { "duckAttack", 0.1970f },
        { "duckRelease", 0.2516f },
        { "feedback", 0.3684f },
        { "modDepth", 0.3125f },
        { "saturation", 0.25f },
        { "ducking", 0.0f },
        { "mix", 0.21f },
        { "outputDb", 0.6667f },
        { "duckSens", 0.3333f },
        { "bypass", 0.0f },
        { "sync", 1.0f },
        { "division", 4.0f / 7.0f },
        { "mode", 1.0f / 3.0f },
        { "duckSource", 0.0f },
    };

    NimbrelProcessor processor;

    for (const auto& [id, normalised] : expected)
        EXPECT_NEAR (parameterOf (processor, id).getDefaultValue(), normalised, 0.00005f) << id;
}

TEST (Parameters, HalfwayMappingsSnapToTheirInterval)
{
    const std::vector<std::pair<const char*, float>> expected {
        { "timeMs", 354.4f },
        { "tone", 4650.0f },
        { "hpf", 266.0f },
        { "modRate", 0.749f },
        { "duckAttack", 18.6f },
        { "duckRelease", 303.0f },
    };

    NimbrelProcessor processor;

    for (const auto& [id, plain] : expected)
    {
        // A JUCE parameter snaps the converted value to its interval. The tolerance is a millionth
        // of the expected value, about 0.00035 for 354.4, enough for float rounding and little
        // else.
        const auto value = parameterOf (processor, id).convertFrom0to1 (0.5f);
        EXPECT_NEAR (value, plain, std::abs (plain) * 1.0e-6f) << id;
    }
}

TEST (Parameters, DefaultsLieOnTheirIntervalGrid)
{
    // A default between two steps would change when converted to the 0 to 1 range and back,
    // because that snaps. For instance, start 20, interval 0.5 and default 30 give 20 whole steps,
    // while 30.2 would give 20.4 and fail.
    for (const auto& definition : parameterTable)
    {
        const auto steps = (definition.defaultValue - definition.start) / definition.interval;
        EXPECT_NEAR (steps, std::round (steps), 1.0e-3f) << definition.id;
    }
}

TEST (Parameters, ChoiceTexts)
{
    struct Row
    {
        const char* id;
        float index;
        const char* text;
    };

    const std::vector<Row> cases {
        { "division", 0.0f, "1/2" },
        { "division", 4.0f, "1/8D" },
        { "division", 7.0f, "1/16D" },
        { "mode", 1.0f, "Ping-Pong" },
        { "mode", 3.0f, "Mid/Side" },
        { "duckSource", 0.0f, "Internal" },
        { "duckSource", 1.0f, "External SC" },
    };

    NimbrelProcessor processor;

    for (const auto& row : cases)
    {
        auto& parameter = parameterOf (processor, row.id);
        // setValueNotifyingHost takes normalised values, so the index is converted first: with a
        // top index of 7, entry 4 is sent as 4/7.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (row.index));
        EXPECT_EQ (parameter.getCurrentValueAsText(), row.text) << row.id << " " << row.index;
    }
}
