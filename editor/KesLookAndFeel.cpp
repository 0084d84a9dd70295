/*
 * Paints the editor's rotary sliders, combo boxes and text buttons, and gives JUCE's other widgets
 * the palette colours. The constructor sets the colours once; setImages must then supply a knob
 * strip, since without one drawRotarySlider paints only the shadow and the arcs. One slider
 * position picks both the strip frame and the end of the value arc, so the two move together.
 * Combo boxes and buttons are drawn from the component's state at paint time, and nothing is kept
 * between calls.
 */
#include "editor/KesLookAndFeel.h"

#include "editor/Palette.h"

namespace Kes
{
    namespace
    {
        // One row of the table below: id is the colour id a JUCE widget looks up, colour is the
        // answer this look-and-feel gives it.
        struct ColourAssignment
        {
            int id;
            juce::Colour colour;
        };

        // JUCE's widgets in the palette; a colour set on a component itself still wins.
        const std::array<ColourAssignment, 24>& widgetColours()
        {
            // clang-format off
            static const std::array<ColourAssignment, 24> table {{
                { juce::Slider::textBoxTextColourId,                 kText },
                { juce::Slider::textBoxOutlineColourId,              juce::Colours::transparentBlack },
                { juce::Slider::textBoxBackgroundColourId,           juce::Colours::transparentBlack },
                { juce::Label::textColourId,                         kText },
                { juce::ComboBox::backgroundColourId,                kBackground },
                { juce::ComboBox::textColourId,                      kText },
                { juce::ComboBox::outlineColourId,                   atAlpha (kDimText, 0x99) },
                { juce::ComboBox::arrowColourId,                     kAccent },
                { juce::PopupMenu::backgroundColourId,               kPanel },
                { juce::PopupMenu::textColourId,                     kText },
                { juce::PopupMenu::highlightedBackgroundColourId,    kAccent },
                { juce::PopupMenu::highlightedTextColourId,          kBackground },
                { juce::TextButton::buttonColourId,                  kBackground },
                { juce::TextButton::textColourOffId,                 kText },
                { juce::TextButton::textColourOnId,                  kBackground },
                { juce::TextEditor::backgroundColourId,              kBackground },
                { juce::TextEditor::textColourId,                    kText },
                { juce::TextEditor::highlightColourId,               atAlpha (kAccent, 0x80) },
                { juce::TextEditor::highlightedTextColourId,         kText },
                { juce::TextEditor::outlineColourId,                 atAlpha (kAccent, 0x99) },
                { juce::TextEditor::focusedOutlineColourId,          kHighlight },
                { juce::CaretComponent::caretColourId,               kHighlight },
                { juce::BubbleComponent::backgroundColourId,         kPanel },
                { juce::BubbleComponent::outlineColourId,            kAccent },
            }};
            // clang-format on

            return table;
        }

        // Room around the knob for the value arc's glow.
        constexpr float knobMargin = 4.0f;

        // Shadow and arcs scale with the knob; the frame itself sits inside by this much.
        constexpr float knobInset = 0.07f;
        // The shadow's diameter is the frame's side plus twice this share of the knob's size: at
        // size 80 the side is 68.8 and the diameter 76.8.
        constexpr float shadowGrowth = 0.05f;
        // In pixels at every knob size. Only the ellipse is lowered by this; its gradient stays
        // centred on the knob.
        constexpr float shadowDrop = 3.0f;
        // Times the diameter, this is the distance at which the black has faded out. At diameter
        // 76.8 that is 46.08 from the centre, while the ellipse's rim is at most 41.4 away, so the
        // rim is still faintly dark.
        constexpr float shadowReach = 0.6f;
        // Corner radius shared by fills and outlines of combo boxes and buttons, so that each
        // outline follows its fill.
        constexpr float rounding = 5.0f;

        // Rounded ends add half the stroke width beyond each end of an arc, so the wide glow
        // strokes also surround the tips of the value line.
        juce::PathStrokeType arcStroke (float width)
        {
            return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
        }

        // Angles are radians clockwise from twelve o'clock, the same convention as a slider's
        // rotary angles, so those pass through unchanged. JUCE adds no arc for a radius of zero or
        // less, which covers a knob without room.
        juce::Path centredArc (juce::Point<float> centre, float radius, float from, float to)
        {
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
            return arc;
        }

        void drawKnobShadow (juce::Graphics& g, juce::Point<float> centre, float side, float size)
        {
            const auto diameter = juce::jmax (side + 2.0f * shadowGrowth * size, 0.0f);
            const juce::Rectangle<float> ellipse (centre.x - diameter / 2.0f, centre.y + shadowDrop - diameter / 2.0f,
                                                  diameter, diameter);

            // In a radial gradient the second point only sets the radius, so it may lie in any
            // direction from the centre.
            g.setGradientFill (juce::ColourGradient (atAlpha (juce::Colours::black, 0xa6), centre,
                                                     juce::Colours::transparentBlack,
                                                     { centre.x, centre.y + shadowReach * diameter }, true));
            g.fillEllipse (ellipse);
        }

        // Strokes the whole track, then the value arc over it in three passes: 9 and 6 wide at low
        // alpha for the glow, 3 wide for the line itself. The caller's radius is size / 2 - 1, so
        // the widest pass ends 3.5 outside the knob, within knobMargin's 4. A wider glow needs a
        // larger margin.
        void drawKnobArcs (juce::Graphics& g, juce::Rectangle<float> knobSquare, float radius,
                           float startAngle, float endAngle, float valueAngle)
        {
            const auto centre = knobSquare.getCentre();

            g.setColour (atAlpha (kDimText, 0x26));
            g.strokePath (centredArc (centre, radius, startAngle, endAngle), arcStroke (3.0f));

            const auto value = centredArc (centre, radius, startAngle, valueAngle);

            g.setColour (atAlpha (kAccent, 0x1f));
            g.strokePath (value, arcStroke (9.0f));
            g.setColour (atAlpha (kAccent, 0x47));
            g.strokePath (value, arcStroke (6.0f));
            // The gradient is tied to the square's diagonal rather than to the arc's length, so a
            // point on the ring keeps its colour whatever the value is.
            g.setGradientFill (juce::ColourGradient (kAccent, knobSquare.getBottomLeft(),
                                                     kHighlight, knobSquare.getTopRight(), false));
            g.strokePath (value, arcStroke (3.0f));
        }
    } // namespace

    LookAndFeel::LookAndFeel()
    {
        // The base class has already installed its default scheme by now, so these calls replace
        // its entries; ids that are not in the table keep JUCE's colours.
        for (const auto& assignment : widgetColours())
            setColour (assignment.id, assignment.colour);
    }

    LookAndFeel::~LookAndFeel() = default;

    // Replaces both images. Empty ones are accepted and release the earlier handles. Nothing is
    // repainted here, so a visible knob changes only at its next paint.
    void LookAndFeel::setImages (juce::Image background, juce::Image knobFilmStrip)
    {
        backgroundImage = std::move (background);
        knobStrip = std::move (knobFilmStrip);
    }

    int LookAndFeel::knobFrameIndex (float sliderPosProportional, int numFrames)
    {
        // A count of 0 is treated as one frame, which keeps the upper limit below from becoming
        // negative.
        const auto last = juce::jmax (numFrames, 1) - 1;
        // Adding 0.5 before the cast rounds to the nearest frame: position 0.5 of 128 frames gives
        // 63.5 + 0.5 = 64. The limits hold positions outside 0..1 at the end frames.
        return juce::jlimit (0, last, (int) (sliderPosProportional * (float) last + 0.5f));
    }

    // Fits the largest square into the slider's area and centres everything on it. An 88 x 88 area
    // leaves 80 inside the margins, so the frame is 68.8 wide and the arcs have radius 39. Sizes
    // are held at 0 or above for areas smaller than the margins.
    void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider&)
    {
        const juce::Rectangle<float> area ((float) x + knobMargin, (float) y + knobMargin,
                                           juce::jmax ((float) width - 2.0f * knobMargin, 0.0f),
                                           juce::jmax ((float) height - 2.0f * knobMargin, 0.0f));
        const auto size = juce::jmin (area.getWidth(), area.getHeight());
        const auto side = juce::jmax (size - 2.0f * knobInset * size, 0.0f);
        const auto centre = area.getCentre();
        const juce::Rectangle<float> knobSquare (centre.x - size / 2.0f + knobInset * size,
                                                 centre.y - size / 2.0f + knobInset * size, side, side);
        // Linear between the two ends: with angles of 3.7524579 and 8.813912, position 0.5 gives
        // 6.283185, a full turn, so the arc ends at twelve o'clock.
        const auto valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

        // Back to front: the frame must cover the middle of the shadow, and the arcs lie on top.
        drawKnobShadow (g, centre, side, size);
        drawKnobFrame (g, knobSquare, sliderPosProportional);
        drawKnobArcs (g, knobSquare, size / 2.0f - 1.0f, rotaryStartAngle, rotaryEndAngle, valueAngle);
    }

    void LookAndFeel::drawKnobFrame (juce::Graphics& g, juce::Rectangle<float> knobSquare, float sliderPosProportional)
    {
        // Also protects the division below, because an empty image has a width of 0.
        if (! knobStrip.isValid())
            return;

        // Frames are square, so the strip's width is also the height of one frame, and height /
        // width is the frame count.
        const auto frameSize = knobStrip.getWidth();
        const auto index = knobFrameIndex (sliderPosProportional, knobStrip.getHeight() / frameSize);

        // The target is cut to whole pixels, while the source rectangle selects one frame by its
        // offset from the top of the strip.
        g.drawImage (knobStrip, (int) knobSquare.getX(), (int) knobSquare.getY(),
                     (int) knobSquare.getWidth(), (int) knobSquare.getHeight(),
                     0, index * frameSize, frameSize, frameSize, false);
    }

    void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
    {
        const auto w = (float) width;
        const auto h = (float) height;

        // Looked up through the box, so a colour set on that box takes precedence over the table.
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, rounding);

        // Keyboard focus replaces the outline colour with the accent. The argument false means
        // that the focus of a child component does not count.
        g.setColour (box.hasKeyboardFocus (false) ? kAccent : box.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), rounding, 1.0f);

        // An 8 x 5 arrow pointing down, 12 from the right edge.
        juce::Path arrow;
        // For a box 100 wide and 28 high the corners are (80, 12), (88, 12) and the tip (84, 17).
        arrow.addTriangle (w - 20.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f - 2.0f, w - 16.0f, h / 2.0f + 3.0f);
        g.setColour (kAccent);
        g.fillPath (arrow);
    }

    juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
    {
        return makeFont (14.0f, true, 0.0f);
    }

    // Answers the same for every label, whatever font the label itself carries.
    juce::Font LookAndFeel::getLabelFont (juce::Label&)
    {
        return makeFont (12.0f, true, 0.12f);
    }

    // Held down and toggled on share the gradient fill; only toggled on adds the halo. Hovering
    // changes the fill only while the button is neither, but it always gives the accent outline.
    void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const juce::Rectangle<float> body (0.5f, 0.5f, juce::jmax ((float) button.getWidth() - 1.0f, 0.0f),
                                           juce::jmax ((float) button.getHeight() - 1.0f, 0.0f));
        const auto toggled = button.getToggleState();
        const auto lit = shouldDrawButtonAsDown || toggled;

        if (toggled)
        {
            // Painted before the body, which then covers its middle and leaves only the edge as a
            // halo.
            g.setColour (atAlpha (kHighlight, 0x2e));
            g.fillRoundedRectangle (body.expanded (1.5f), 6.0f);
        }

        if (lit)
            g.setGradientFill (juce::ColourGradient::vertical (kHighlight, body.getY(), kAccent, body.getBottom()));
        else
            g.setColour (shouldDrawButtonAsHighlighted ? atAlpha (kAccent, 0x38) : kBackground);

        g.fillRoundedRectangle (body, rounding);

        g.setColour (lit || shouldDrawButtonAsHighlighted ? kAccent : atAlpha (kDimText, 0x99));
        g.drawRoundedRectangle (body, rounding, 1.0f);
    }

    void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
    {
        g.setFont (makeFont (13.0f, true, 0.05f));
        // The same condition as lit in drawButtonBackground. Change the two together, or dark text
        // may end up on a dark button.
        g.setColour (shouldDrawButtonAsDown || button.getToggleState() ? kBackground : kText);
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
    }
} // namespace Kes
