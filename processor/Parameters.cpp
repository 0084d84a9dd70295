/*
 * Turns each row of parameterTable into a JUCE parameter object and adds it, in table order, to
 * the layout from which the processor builds its value tree.
 */
#include "processor/Parameters.h"

namespace
{
    // A parameter added in a later release needs a higher hint, so that Audio Unit hosts keep the
    // order of those they already know.
    constexpr int parameterVersionHint = 1;

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
    {
        const juce::ParameterID parameterID { definition.id, parameterVersionHint };

        switch (definition.kind)
        {
            case ParameterKind::boolean:
                return std::make_unique<juce::AudioParameterBool> (parameterID, definition.name, definition.defaultValue >= 0.5f);

            case ParameterKind::choice:
                // The choice's range follows from the number of names; the row's own start and end
                // are not read here.
                return std::make_unique<juce::AudioParameterChoice> (parameterID, definition.name,
                                                                     juce::StringArray (definition.choices, definition.numChoices),
                                                                     int (definition.defaultValue));

            // Leaves the switch instead of returning, because a float parameter needs its range
            // and unit label built first.
            case ParameterKind::floating:
                break;
        }

        const juce::NormalisableRange<float> range (definition.start, definition.end, definition.interval, definition.skew);
        auto attributes = juce::AudioParameterFloatAttributes();

        if (*definition.unit != '\0')
            attributes = attributes.withLabel (definition.unit);

        return std::make_unique<juce::AudioParameterFloat> (parameterID, definition.name, range, definition.defaultValue, attributes);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : parameterTable)
        layout.add (makeParameter (definition));

    return layout;
}
