#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** Points HOME at a fresh temporary folder for as long as it lives, so the presets folder that
    every processor creates lands there and never in the real user's folder. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("nimbrel-test-home", {}, false))
    {
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;

        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previousHome.has_value())
            ::setenv ("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

    /** The presets folder of a processor built while this HOME is set. */
    juce::File presetsFolder() const
    {
        return folder.getChildFile (".config/Kestrune/Nimbrel/Presets");
    }

private:
    juce::File folder;
    std::optional<std::string> previousHome;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
