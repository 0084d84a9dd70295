#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The footer logo that toggles bypass: on means bypassed, shown by a red glow, a dimmed logo
    and a "BYPASS" badge. */
class LogoBypassButton : public juce::Button
{
public:
    LogoBypassButton();
    ~LogoBypassButton() override = default;

    void setImage (const juce::Image& logoImage);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void drawBadge (juce::Graphics& g);

    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoBypassButton)
};
