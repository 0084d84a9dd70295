#include "TestParameters.h"
#include "presets/FactoryPresets.h"
#include "processor/NimbrelProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using TestParameters::rawValue;

namespace
{
    // The factory programs as users know them: name, then sync, division, timeMs, mode, feedback,
    // tone, hpf, modDepth, modRate, saturation, ducking, mix, outputDb, duckSource, duckAttack,
    // duckRelease, duckSens.
    struct ExpectedPreset
    {
        const char* name;
        std::array<float, 17> values;
    };

    const std::vector<ExpectedPreset> expectedPresets {
        { "Init (Dotted 1/8)", { 1, 4, 375, 1, 35, 6000, 120, 2.5f, 0.13f, 0.25f, 0, 21, 0, 0, 5, 120, 0 } },
        { "Solvane Lead Dotted", { 1, 4, 375, 1, 42, 5500, 150, 3, 0.11f, 0.3f, 0, 19, 0, 0, 5, 120, 0 } },
        { "Lead Triplet", { 1, 5, 375, 1, 38, 6500, 180, 2, 0.13f, 0.2f, 0, 18, 0, 0, 5, 120, 0 } },
        { "Lead Wide Ping", { 1, 4, 375, 1, 45, 7000, 100, 4, 0.09f, 0.35f, 0, 24, 0, 0, 5, 120, 0 } },
        { "Lead Cross Wide", { 1, 4, 375, 2, 40, 6500, 130, 3.5f, 0.1f, 0.28f, 0, 22, 0, 0, 5, 120, 0 } },
        { "Lead M/S Ethereal", { 1, 1, 750, 3, 50, 5000, 100, 4.5f, 0.08f, 0.32f, 0, 26, 0, 0, 5, 120, 0 } },
        { "Pluck Dotted 1/16", { 1, 7, 375, 1, 30, 8000, 200, 1.5f, 0.17f, 0.15f, 0, 14, 0, 0, 5, 120, 0 } },
        { "Pluck Tight", { 1, 6, 187.5f, 1, 25, 9000, 250, 1, 0.2f, 0.1f, 0, 13, 0, 0, 5, 120, 0 } },
        { "Pluck Cross Rhythmic", { 1, 7, 187.5f, 2, 28, 7500, 180, 2, 0.15f, 0.18f, 0, 15, 0, 0, 5, 120, 0 } },
        { "Pad Wide", { 1, 1, 750, 0, 55, 4000, 80, 5, 0.07f, 0.2f, 0, 27, 0, 0, 5, 120, 0 } },
        { "Pad Long Stereo", { 1, 1, 750, 0, 65, 3500, 60, 6, 0.05f, 0.25f, 0, 31, 0, 0, 5, 120, 0 } },
        { "Pad Cross Ambient", { 1, 2, 750, 2, 58, 4500, 90, 5.5f, 0.06f, 0.22f, 0, 29, 0, 0, 5, 120, 0 } },
        { "Pad M/S Wide", { 1, 1, 1000, 3, 62, 3800, 70, 6.5f, 0.04f, 0.28f, 0, 33, 0, 0, 5, 120, 0 } },
        { "Throw Last Note", { 0, 4, 375, 1, 70, 6000, 120, 3, 0.13f, 0.3f, 0, 41, 0, 0, 5, 120, 0 } },
        { "Throw Ducking", { 0, 4, 375, 1, 60, 5500, 150, 3, 0.13f, 0.3f, 0.7f, 33, 0, 0, 5, 120, 0 } },
        { "Throw Cross Build", { 0, 4, 375, 2, 65, 5800, 140, 3.5f, 0.12f, 0.35f, 0, 38, 0, 0, 5, 120, 0 } },
        { "Dub Wide", { 1, 2, 375, 1, 75, 3000, 200, 6, 0.07f, 0.5f, 0, 50, 0, 0, 5, 120, 0 } },
        { "Slapback", { 0, 6, 120, 0, 20, 12000, 300, 0.5f, 0.3f, 0, 0, 11, 0, 0, 5, 120, 0 } },
        { "Cross Stereo Width", { 1, 4, 375, 2, 38, 6800, 110, 3, 0.11f, 0.25f, 0, 23, 0, 0, 5, 120, 0 } },
        { "M/S Side Only", { 1, 4, 375, 3, 42, 7200, 160, 4, 0.09f, 0.3f, 0, 25, 0, 0, 5, 120, 0 } },
        { "Kick SC Lead", { 1, 4, 375, 1, 40, 6000, 150, 2.5f, 0.13f, 0.25f, 0.85f, 24, 0, 1, 3, 180, 0 } },
        { "Kick SC Pad", { 1, 1, 750, 0, 60, 3800, 80, 5, 0.06f, 0.25f, 0.75f, 30, 0, 1, 4, 260, 0 } },
        { "Kick SC Cross", { 1, 4, 375, 2, 43, 6200, 140, 3, 0.12f, 0.27f, 0.8f, 26, 0, 1, 3.5f, 200, 0 } },
        { "Kick SC M/S", { 1, 1, 750, 3, 55, 4200, 90, 5, 0.07f, 0.24f, 0.78f, 31, 0, 1, 4, 240, 0 } },
    };

    // The parameters a preset sets, in the order it sets them.
    const std::array<const char*, 17> presetParameterIDs {
        ParamID::sync,
        ParamID::division,
        ParamID::timeMs,
        ParamID::mode,
        ParamID::feedback,
        ParamID::tone,
        ParamID::hpf,
        ParamID::modDepth,
        ParamID::modRate,
        ParamID::saturation,
        ParamID::ducking,
        ParamID::mix,
        ParamID::outputDb,
        ParamID::duckSource,
        ParamID::duckAttack,
        ParamID::duckRelease,
        ParamID::duckSens,
    };

    void expectPresetValues (NimbrelProcessor& processor, const ExpectedPreset& preset)
    {
        for (size_t i = 0; i < presetParameterIDs.size(); ++i)
        {
            const auto expected = preset.values[i];
            EXPECT_NEAR (rawValue (processor, presetParameterIDs[i]), expected, 1.0e-5f * std::max (1.0f, std::abs (expected)))
                << preset.name << ": " << presetParameterIDs[i];
        }
    }

    void setBypass (NimbrelProcessor& processor, bool on)
    {
        processor.valueTreeState.getParameter (ParamID::bypass)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // Records what the host hears from the parameters: gestures and values, by parameter ID.
    class GestureRecorder : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit GestureRecorder (NimbrelProcessor& p)
            : processor (p)
        {
            for (auto* parameter : processor.getParameters())
                parameter->addListener (this);
        }

        ~GestureRecorder() override
        {
            for (auto* parameter : processor.getParameters())
                parameter->removeListener (this);
        }

        std::vector<std::string> events;

    private:
        std::string idOf (int index) const
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
            return parameter->paramID.toStdString();
        }

        void parameterValueChanged (int index, float) override { events.push_back ("value " + idOf (index)); }

        void parameterGestureChanged (int index, bool starting) override
        {
            events.push_back ((starting ? "begin " : "end ") + idOf (index));
        }

        NimbrelProcessor& processor;
    };

    // Counts calls of the processor's preset callback while keeping it in place.
    struct CallbackCounter
    {
        explicit CallbackCounter (PresetManager& manager)
        {
            auto original = manager.onPresetChanged;
            manager.onPresetChanged = [this, original] (const juce::String& name, bool isUser) {
                ++calls;
                lastName = name;
                lastIsUser = isUser;
                original (name, isUser);
            };
        }

        int calls = 0;
        juce::String lastName;
        bool lastIsUser = false;
    };

    bool isUserPreset (NimbrelProcessor& processor)
    {
        return processor.valueTreeState.state.getProperty ("isUserPreset");
    }
} // namespace

TEST (FactoryPresets, EveryRecordReachesTheParametersThroughItsProgram)
{
    ASSERT_EQ (getFactoryPresets().size(), expectedPresets.size());

    NimbrelProcessor processor;
    setBypass (processor, true);

    for (size_t i = 0; i < expectedPresets.size(); ++i)
    {
        processor.setCurrentProgram ((int) i);

        EXPECT_EQ (processor.getProgramName ((int) i), expectedPresets[i].name);
        EXPECT_EQ (processor.getCurrentProgram(), (int) i);
        EXPECT_EQ (processor.presetManager.getCurrentPresetName(), expectedPresets[i].name);
        EXPECT_FALSE (isUserPreset (processor)) << expectedPresets[i].name;
        EXPECT_EQ (rawValue (processor, ParamID::bypass), 1.0f) << "no preset touches bypass: " << expectedPresets[i].name;
        expectPresetValues (processor, expectedPresets[i]);
    }
}

TEST (FactoryPresets, FirstRecordHoldsTheParameterDefaults)
{
    const auto& first = expectedPresets.front();

    for (size_t i = 0; i < presetParameterIDs.size(); ++i)
    {
        const auto definition = std::find_if (parameterTable.begin(), parameterTable.end(),
                                              [&] (const ParameterDefinition& s) { return juce::String (s.id) == presetParameterIDs[i]; });
        ASSERT_NE (definition, parameterTable.end());
        EXPECT_FLOAT_EQ (definition->defaultValue, first.values[i]) << presetParameterIDs[i];
    }
}

TEST (FactoryPresets, TableIsBuiltOnceForConcurrentFirstCalls)
{
    std::array<const std::vector<FactoryPreset>*, 8> seen {};
    std::vector<std::thread> threads;

    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &getFactoryPresets(); });

    for (auto& thread : threads)
        thread.join();

    for (const auto* table : seen)
        EXPECT_EQ (table, &getFactoryPresets());
}

TEST (Programs, IndexLimiting)
{
    struct Row
    {
        int requested;
        int applied;
    };

    const std::vector<Row> rows { { -1, 0 }, { -1000, 0 }, { 0, 0 }, { 23, 23 }, { 24, 23 }, { 30, 23 }, { 5, 5 } };

    NimbrelProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 24);

    for (const auto& row : rows)
    {
        processor.setCurrentProgram (row.applied == 0 ? 7 : 0);
        processor.setCurrentProgram (row.requested);

        EXPECT_EQ (processor.getCurrentProgram(), row.applied) << row.requested;
        EXPECT_EQ (processor.presetManager.getCurrentPresetName(), expectedPresets[(size_t) row.applied].name) << row.requested;
        expectPresetValues (processor, expectedPresets[(size_t) row.applied]);
        EXPECT_EQ (processor.getProgramName (row.requested), expectedPresets[(size_t) row.applied].name);
    }
}

TEST (Programs, NamesCannotBeChanged)
{
    NimbrelProcessor processor;
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), "Lead Wide Ping");
}

TEST (Programs, ThrowPresetKeepsBypassAndNamesItself)
{
    NimbrelProcessor processor;
    setBypass (processor, true);

    processor.setCurrentProgram (13);

    EXPECT_EQ (rawValue (processor, ParamID::sync), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, ParamID::timeMs), 375.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, ParamID::feedback), 70.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, ParamID::mix), 41.0f);
    EXPECT_EQ (rawValue (processor, ParamID::bypass), 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 13);
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Throw Last Note");
}

TEST (PresetManager, FreshProcessorStartsOnInit)
{
    NimbrelProcessor processor;

    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Init (Dotted 1/8)");
    EXPECT_TRUE (processor.valueTreeState.state.hasProperty ("isUserPreset"));
    EXPECT_FALSE (isUserPreset (processor));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (rawValue (processor, ParamID::bypass), 0.0f);

    const auto folder = processor.presetManager.getPresetsFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getFileName(), "Presets");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Nimbrel");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory().getFileName(), "Kestrune");
    EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}

TEST (PresetManager, FactoryPresetIsOneGesturePerParameter)
{
    NimbrelProcessor processor;
    CallbackCounter counter (processor.presetManager);
    std::vector<std::string> expected;

    for (const auto* id : presetParameterIDs)
        for (const auto* step : { "begin ", "value ", "end " })
            expected.push_back (step + std::string (id));

    {
        GestureRecorder recorder (processor);
        processor.presetManager.loadFactoryPreset (5);
        EXPECT_EQ (recorder.events, expected);
    }

    EXPECT_EQ (counter.calls, 1);
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Lead M/S Ethereal");
    EXPECT_FALSE (isUserPreset (processor));
    EXPECT_EQ (processor.getCurrentProgram(), 5);
}

TEST (PresetManager, IndexOutsideTheTableChangesNothing)
{
    for (const int index : { 24, -1, 1000 })
    {
        NimbrelProcessor processor;
        processor.setCurrentProgram (7);
        CallbackCounter counter (processor.presetManager);
        GestureRecorder recorder (processor);

        processor.presetManager.loadFactoryPreset (index);

        EXPECT_TRUE (recorder.events.empty()) << index;
        EXPECT_EQ (counter.calls, 0) << index;
        EXPECT_EQ (processor.getCurrentProgram(), 7) << index;
        EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Pluck Tight") << index;
        expectPresetValues (processor, expectedPresets[7]);
    }
}

TEST (PresetManager, CurrentPresetMovesTheProgramOnlyOnAnExactFactoryName)
{
    struct Row
    {
        const char* name;
        bool isUser;
        int program;
    };

    const std::vector<Row> rows {
        { "Dub Wide", true, 16 }, // a user preset named like a factory one moves the index
        { "Dub Wide", false, 16 },
        { "Custom", false, 7 },
        { "dub wide", true, 7 },
        { "Dub Wide ", true, 7 },
        { "Kick SC M/S", false, 23 },
        { "", false, 7 },
    };

    for (const auto& row : rows)
    {
        NimbrelProcessor processor;
        processor.setCurrentProgram (7);
        CallbackCounter counter (processor.presetManager);

        processor.presetManager.setCurrentPreset (row.name, row.isUser);

        EXPECT_EQ (processor.getCurrentProgram(), row.program) << row.name;
        EXPECT_EQ (processor.presetManager.getCurrentPresetName(), row.name);
        EXPECT_EQ (isUserPreset (processor), row.isUser) << row.name;
        EXPECT_EQ (counter.calls, 1) << row.name;
        EXPECT_EQ (counter.lastName, row.name);
        EXPECT_EQ (counter.lastIsUser, row.isUser) << row.name;
    }
}

TEST (PresetManager, CallbackRunsOnEveryCallEvenWithoutAChange)
{
    NimbrelProcessor processor;
    CallbackCounter counter (processor.presetManager);

    processor.presetManager.setCurrentPreset ("Custom", false);
    processor.presetManager.setCurrentPreset ("Custom", false);

    EXPECT_EQ (counter.calls, 2);
}

TEST (PresetManager, StateWithoutANameReadsInit)
{
    NimbrelProcessor processor;
    processor.setCurrentProgram (9);
    processor.valueTreeState.state.removeProperty ("presetName", nullptr);

    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Init");
    processor.syncCurrentProgram();
    EXPECT_EQ (processor.getCurrentProgram(), 9) << "\"Init\" is no factory preset";
}

TEST (PresetManager, WithoutACallbackOnlyThePropertiesChange)
{
    NimbrelProcessor processor;
    processor.presetManager.onPresetChanged = nullptr;

    processor.presetManager.setCurrentPreset ("Dub Wide", true);

    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Dub Wide");
    EXPECT_TRUE (isUserPreset (processor));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}
