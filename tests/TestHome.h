#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** Points HOME at a fresh temporary folder for as long as it lives, so the presets folder that
    every processor creates lands there and never in the real user's folder. Not for Windows,
    where the application-data folder follows the shell rather than HOME. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("nimbrel-test-home-" + juce::String::toHexString (juce::Random().nextInt64())))
    {
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;

        folder.createDirectory();
        setHome (folder.getFullPathName().toStdString());
    }

    ~ScopedTemporaryHome()
    {
        setHome (previousHome);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    static void setHome (const std::optional<std::string>& value)
    {
#if JUCE_WINDOWS
        // Built for Windows too, as editor tests include it; an empty value removes the variable.
        _putenv_s ("HOME", value.value_or ("").c_str());
#else
        if (value.has_value())
            ::setenv ("HOME", value->c_str(), 1);
        else
            ::unsetenv ("HOME");
#endif
    }

    juce::File folder;
    std::optional<std::string> previousHome;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
