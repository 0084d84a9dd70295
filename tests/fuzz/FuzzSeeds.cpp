#include "FuzzSupport.h"

#include <iostream>

namespace
{
    void writeState (NimbrelProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        file.replaceWithData (state.getData(), state.getSize());
    }

    /** The state of every program, and of a few random settings of all parameters. */
    void writeStateSeeds (const juce::File& folder)
    {
        constexpr int randomSettings = 8;
        NimbrelProcessor processor;

        for (int program = 0; program < processor.getNumPrograms(); ++program)
        {
            processor.setCurrentProgram (program);
            writeState (processor, folder.getChildFile ("program-" + juce::String (program)));
        }

        juce::Random random (1);

        for (int setting = 0; setting < randomSettings; ++setting)
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            writeState (processor, folder.getChildFile ("random-" + juce::String (setting)));
        }
    }

    /** A user preset file of every program, as the preset manager saves it. */
    void writePresetSeeds (const juce::File& folder)
    {
        NimbrelProcessor processor;

        for (int program = 0; program < processor.getNumPrograms(); ++program)
        {
            processor.setCurrentProgram (program);
            const auto name = "program-" + juce::String (program);

            if (processor.presetManager.saveUserPreset (name))
                processor.presetManager.getPresetFile (name).copyFileTo (folder.getChildFile (name));
        }
    }
} // namespace

// Writes seed inputs for the fuzz targets from the plug-in's own code, so they follow its formats.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: NimbrelFuzzSeeds <folder>" << std::endl;
        return 1;
    }

    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    initialiseFuzzing();

    for (const auto* kind : { "state", "preset" })
        root.getChildFile (kind).createDirectory();

    writeStateSeeds (root.getChildFile ("state"));
    writePresetSeeds (root.getChildFile ("preset"));
    return 0;
}
