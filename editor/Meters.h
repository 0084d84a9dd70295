#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A level meter drawn as one frame of a film strip (square frames, top to bottom), captioned below.
    Fed once per editor tick with the largest absolute sample since the previous tick. */
class VUMeter : public juce::Component
{
public:
    VUMeter() = default;
    ~VUMeter() override = default;

    void setImage (const juce::Image& filmStrip);
    void setCaption (const juce::String& text);

    /** Moves the smoothed level one step towards peak × 0.707; repaints only when the frame changes. */
    void setLevel (float peak);

    float getLevel() const noexcept { return level; }
    int getFrameIndex() const noexcept { return frameIndex; }

    /** The frame (0..127) that shows a smoothed linear level: -40 dB and below is 0, 0 dB and above 127. */
    static int frameForLevel (float level);

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    juce::String caption;
    float level = 0.0f;
    int frameIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};

/** A row of segments showing how strongly the delayed signal is ducked. The editor's timer writes
    both members and repaints the meter when litSegments changes. */
class DuckMeter : public juce::Component
{
public:
    static constexpr int numSegments = 14;

    DuckMeter() = default;
    ~DuckMeter() override = default;

    void paint (juce::Graphics& g) override;

    float amount = 0.0f;
    int litSegments = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckMeter)
};

/** Draws a meter caption ("IN", "OUT", "DUCK") centred in area. */
void drawMeterCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);
