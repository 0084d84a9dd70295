#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kes
{
    /** The editor's look: palette colours for JUCE's widgets, film-strip knobs with a glowing value
        arc, and its own combo boxes and text buttons. */
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel();
        ~LookAndFeel() override;

        /** Hands over the editor's background and knob film strip (square frames, top to bottom). */
        void setImages (juce::Image background, juce::Image knobFilmStrip);

        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont (juce::ComboBox& box) override;

        juce::Font getLabelFont (juce::Label& label) override;

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

        /** The film-strip frame that shows a slider position, for a strip of the given number of frames. */
        static int knobFrameIndex (float sliderPosProportional, int numFrames);

    private:
        void drawKnobFrame (juce::Graphics& g, juce::Rectangle<float> knobSquare, float sliderPosProportional);

        juce::Image backgroundImage;
        juce::Image knobStrip;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };
} // namespace Kes
