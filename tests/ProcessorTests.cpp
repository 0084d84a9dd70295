#include "processor/NimbrelProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using Set = juce::AudioChannelSet;

    Set leftOnly()
    {
        Set set;
        set.addChannel (Set::left);
        return set;
    }

    struct LayoutCase
    {
        const char* label;
        std::vector<Set> inputs;
        std::vector<Set> outputs;
        bool accepted;
    };

    juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& row)
    {
        juce::AudioProcessor::BusesLayout layout;

        for (const auto& set : row.inputs)
            layout.inputBuses.add (set);

        for (const auto& set : row.outputs)
            layout.outputBuses.add (set);

        return layout;
    }
} // namespace

TEST (Processor, BusLayoutRule)
{
    const auto st = Set::stereo();
    const auto mo = Set::mono();
    const auto off = Set::disabled();
    const auto fiveOne = Set::create5point1();
    const auto lcr = Set::createLCR();

    const std::vector<LayoutCase> cases {
        { "stereo, side-chain off", { st, off }, { st }, true },
        { "stereo, stereo side-chain", { st, st }, { st }, true },
        { "stereo, mono side-chain", { st, mo }, { st }, true },
        { "mono, side-chain off", { mo, off }, { mo }, true },
        { "mono, mono side-chain", { mo, mo }, { mo }, true },
        { "mono, stereo side-chain", { mo, st }, { mo }, true },
        { "mono in, stereo out", { mo, off }, { st }, false },
        { "mono in, stereo out, side-chain on", { mo, st }, { st }, false },
        { "stereo in, mono out", { st, off }, { mo }, false },
        { "no main input", { off, off }, { st }, false },
        { "no main input or output", { off, off }, { off }, false },
        { "5.1 side-chain", { st, fiveOne }, { st }, false },
        { "three channels", { lcr, off }, { lcr }, false },
        { "5.1 main buses", { fiveOne, off }, { fiveOne }, false },
        { "one channel that is not centre", { leftOnly(), off }, { leftOnly() }, false },
        { "no output bus", { st, off }, {}, false },
        { "no input bus", {}, { st }, false },
        { "only the main input bus", { st }, { st }, true },
        { "only the main input bus, mismatched", { mo }, { st }, false },
    };

    NimbrelProcessor processor;

    for (const auto& row : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (row)), row.accepted) << row.label;
}

TEST (Processor, BusDescription)
{
    NimbrelProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");

    EXPECT_EQ (processor.getBus (true, 0)->getLastEnabledLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
}

TEST (Processor, IdentityAndHostFacingAnswers)
{
    NimbrelProcessor processor;

    EXPECT_EQ (processor.getName(), "Nimbrel");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());

    auto* bypass = processor.valueTreeState.getParameter (ParamID::bypass);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (processor.getBypassParameter(), bypass);
    EXPECT_EQ (processor.getBypassParameter(), bypass);
}

TEST (Processor, ConstructionState)
{
    NimbrelProcessor processor;

    for (const auto& definition : parameterTable)
    {
        const auto* value = processor.valueTreeState.getRawParameterValue (definition.id);
        ASSERT_NE (value, nullptr) << definition.id;
        EXPECT_FLOAT_EQ (value->load(), definition.defaultValue) << definition.id;
    }

    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_EQ (processor.duckPeak.load(), 0.0f);
    EXPECT_EQ (processor.displayedDelayMs.load(), 0.0f);
    EXPECT_FALSE (processor.sidechainPresent.load());
    EXPECT_EQ (processor.hostBpm.load(), 138.0);
    EXPECT_EQ (processor.currentSampleRate, 44100.0);
    EXPECT_EQ (processor.currentProgram, 0);
}

TEST (Processor, RawValuePointersFollowTheirParameters)
{
    NimbrelProcessor processor;

    const std::vector<std::pair<const char*, std::atomic<float>*>> pointers {
        { ParamID::bypass, processor.bypassParam },
        { ParamID::sync, processor.syncParam },
        { ParamID::division, processor.divisionParam },
        { ParamID::timeMs, processor.timeMsParam },
        { ParamID::mode, processor.modeParam },
        { ParamID::feedback, processor.feedbackParam },
        { ParamID::tone, processor.toneParam },
        { ParamID::hpf, processor.hpfParam },
        { ParamID::modDepth, processor.modDepthParam },
        { ParamID::modRate, processor.modRateParam },
        { ParamID::saturation, processor.saturationParam },
        { ParamID::ducking, processor.duckingParam },
        { ParamID::mix, processor.mixParam },
        { ParamID::outputDb, processor.outputDbParam },
        { ParamID::duckSource, processor.duckSourceParam },
        { ParamID::duckAttack, processor.duckAttackParam },
        { ParamID::duckRelease, processor.duckReleaseParam },
        { ParamID::duckSens, processor.duckSensParam },
    };

    for (const auto& [id, pointer] : pointers)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (1.0f);
        EXPECT_EQ (pointer, processor.valueTreeState.getRawParameterValue (id)) << id;
        EXPECT_FLOAT_EQ (pointer->load(), parameter->getNormalisableRange().end) << id;
    }
}

TEST (Processor, PeakHandOver)
{
    std::atomic<float> peak { 0.0f };

    raisePeak (peak, 0.5f);
    EXPECT_EQ (takePeak (peak), 0.5f);
    EXPECT_EQ (takePeak (peak), 0.0f) << "a second taking with no block between";

    raisePeak (peak, 0.8f);
    raisePeak (peak, 0.3f);
    EXPECT_EQ (peak.load(), 0.8f) << "a lower block peak leaves the pending value";
    raisePeak (peak, 0.9f);
    EXPECT_EQ (takePeak (peak), 0.9f) << "a higher one replaces it";
}
