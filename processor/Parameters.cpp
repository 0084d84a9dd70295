#include "processor/Parameters.h"

namespace
{
    constexpr int parameterVersionHint = 1;

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        const juce::ParameterID parameterID { spec.id, parameterVersionHint };

        switch (spec.kind)
        {
            case ParameterKind::boolean:
                return std::make_unique<juce::AudioParameterBool> (parameterID, spec.name, spec.defaultValue >= 0.5f);

            case ParameterKind::choice:
                return std::make_unique<juce::AudioParameterChoice> (parameterID, spec.name,
                                                                     juce::StringArray (spec.choices, spec.numChoices),
                                                                     int (spec.defaultValue));

            case ParameterKind::floating:
                break;
        }

        const juce::NormalisableRange<float> range (spec.start, spec.end, spec.interval, spec.skew);
        auto attributes = juce::AudioParameterFloatAttributes();

        if (*spec.unit != '\0')
            attributes = attributes.withLabel (spec.unit);

        return std::make_unique<juce::AudioParameterFloat> (parameterID, spec.name, range, spec.defaultValue, attributes);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
        layout.add (makeParameter (spec));

    return layout;
}
