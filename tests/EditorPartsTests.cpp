/*
 * Checks the editor's drawing, text formatting and layout code without a running plug-in. Drawing
 * tests paint into an image through paintInto or a component snapshot, then compare single pixels,
 * using near where blending makes exact values unsuitable. Film-strip tests use numberedStrip,
 * whose frames carry their index in the red channel, so that frameShownAt can tell which frame was
 * drawn. The sample points are worked out from the sizes set in each test, so a changed size or
 * proportion means finding new points.
 */
#include "EditorTestSupport.h"

#include "editor/EditorLayout.h"
#include "editor/EditorPainting.h"
#include "editor/KesLookAndFeel.h"
#include "editor/Knob.h"
#include "editor/LogoBypassButton.h"
#include "editor/Meters.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

using EditorTestSupport::near;
using EditorTestSupport::numberedStrip;
using EditorTestSupport::paintInto;
using EditorTestSupport::solidImage;

namespace
{
    // Radians clockwise from 12 o'clock, as JUCE's rotary sliders measure them: 215 and 505
    // degrees. The knob thus sweeps 290 degrees, from 145 degrees left of the top to 145 degrees
    // right of it.
    constexpr float knobStart = 3.7524579f;
    constexpr float knobEnd = 8.813912f;

    // Position is the slider's travel from 0 to 1, not a parameter value. The slider is a bare
    // one, there because drawRotarySlider takes a reference to it.
    juce::Image paintKnob (Kes::LookAndFeel& lnf, float position, int size = 108)
    {
        juce::Slider slider;
        return paintInto (size, size, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, size, size, position, knobStart, knobEnd, slider); });
    }

    int frameShownAt (const juce::Image& image, int x, int y)
    {
        // One colour channel holds the index, so strips of up to 256 frames can be told apart.
        return image.getPixelAt (x, y).getRed();
    }
} // namespace

TEST (Palette, AlphaNotationKeepsTheColour)
{
    // The alpha is a byte that lands in the top eight bits of the ARGB value, while the 24 colour
    // bits stay as they were.
    EXPECT_EQ (atAlpha (kDimText, 0x99).getARGB(), 0x99b8b8b8u);
    EXPECT_EQ (atAlpha (kAccent, 0x80).getARGB(), 0x80f2b705u);
    EXPECT_EQ (atAlpha (juce::Colours::black, 0xa6).getARGB(), 0xa6000000u);
}

TEST (Palette, FontsDifferOnlyInWhatIsAsked)
{
    const auto spaced = makeFont (12.0f, true, 0.12f);
    const auto tight = makeFont (12.0f, true, 0.0f);
    const auto plain = makeFont (12.0f, false, 0.0f);

    EXPECT_EQ (spaced.getTypefaceName(), tight.getTypefaceName());
    EXPECT_FLOAT_EQ (spaced.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (tight.getHeight(), 12.0f);
    EXPECT_TRUE (spaced.isBold() && tight.isBold());
    EXPECT_FLOAT_EQ (spaced.getExtraKerningFactor(), 0.12f);
    EXPECT_FLOAT_EQ (tight.getExtraKerningFactor(), 0.0f);
    // Extra kerning is a share of the font height, so 0.12 at height 12 adds 1.44 pixels to each
    // character and makes the text wider.
    EXPECT_GT (spaced.getStringWidthFloat ("DIVISION"), tight.getStringWidthFloat ("DIVISION"));

    EXPECT_FALSE (plain.isBold());
    EXPECT_EQ (plain.getTypefaceName(), tight.getTypefaceName());
}

TEST (KesLookAndFeel, WidgetColoursComeFromThePalette)
{
    Kes::LookAndFeel lnf;

    // The colours are written out as numbers and not taken from the palette's constants, so an
    // accidental change to a constant fails here.
    const std::vector<std::pair<int, juce::uint32>> expected {
        { juce::Slider::textBoxTextColourId, 0xffeaeaea },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Label::textColourId, 0xffeaeaea },
        { juce::ComboBox::backgroundColourId, 0xff0b0b0f },
        { juce::ComboBox::textColourId, 0xffeaeaea },
        { juce::ComboBox::outlineColourId, 0x99b8b8b8 },
        { juce::ComboBox::arrowColourId, 0xfff2b705 },
        { juce::PopupMenu::backgroundColourId, 0xff111111 },
        { juce::PopupMenu::textColourId, 0xffeaeaea },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xfff2b705 },
        { juce::PopupMenu::highlightedTextColourId, 0xff0b0b0f },
        { juce::TextButton::buttonColourId, 0xff0b0b0f },
        { juce::TextButton::textColourOffId, 0xffeaeaea },
        { juce::TextButton::textColourOnId, 0xff0b0b0f },
        { juce::TextEditor::backgroundColourId, 0xff0b0b0f },
        { juce::TextEditor::textColourId, 0xffeaeaea },
        { juce::TextEditor::highlightColourId, 0x80f2b705 },
        { juce::TextEditor::highlightedTextColourId, 0xffeaeaea },
        { juce::TextEditor::outlineColourId, 0x99f2b705 },
        { juce::TextEditor::focusedOutlineColourId, 0xffffe600 },
        { juce::CaretComponent::caretColourId, 0xffffe600 },
        { juce::BubbleComponent::backgroundColourId, 0xff111111 },
        { juce::BubbleComponent::outlineColourId, 0xfff2b705 },
    };

    // JUCE's headers list colour IDs in hexadecimal, so a failing ID printed this way can be
    // looked up directly.
    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
}

TEST (KesLookAndFeel, KnobFrameIndex)
{
    struct Row
    {
        float position;
        int frames;
        int expected;
    };

    // Positions outside 0 to 1 clamp to the first or last frame. A strip with no frames gives 0,
    // not -1, and position 1 gives 127, since 128 would lie past the end.
    const std::vector<Row> rows {
        { 0.0f, 128, 0 },
        { 0.25f, 128, 32 },
        { 0.5f, 128, 64 },
        { 1.0f, 128, 127 },
        { -0.2f, 128, 0 },
        { 1.3f, 128, 127 },
        { 1.0f, 1, 0 },
        { 0.7f, 0, 0 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (Kes::LookAndFeel::knobFrameIndex (row.position, row.frames), row.expected)
            << row.position << " of " << row.frames;
}

TEST (KesLookAndFeel, KnobShowsItsFrameInsideTheKnobSquare)
{
    Kes::LookAndFeel lnf;
    lnf.setImages ({}, numberedStrip (10, 128));

    // At 108 x 108 the knob square is (11, 11, 86, 86).
    for (const auto& [position, frame] : std::vector<std::pair<float, int>> { { 0.0f, 0 }, { 0.25f, 32 }, { 1.0f, 127 } })
    {
        // The square covers pixels 11 to 96. The points at 12 and 95 lie just inside its edges and
        // show that the frame is stretched over all of it; x = 10 lies just outside.
        const auto image = paintKnob (lnf, position);
        EXPECT_EQ (frameShownAt (image, 54, 54), frame) << position;
        EXPECT_EQ (frameShownAt (image, 12, 54), frame) << position;
        EXPECT_EQ (frameShownAt (image, 95, 95), frame) << position;
        // Strip pixels have a green value of 0x40, so any other value means that the strip was not
        // drawn here.
        EXPECT_NE (image.getPixelAt (10, 54).getGreen(), 0x40) << "outside the square";
    }

    // Stretched to 10 x 19, the strip holds one whole frame and most of a second. The partial one
    // must not count, so even the end position shows frame 0.
    const auto shortStrip = numberedStrip (10, 1);
    lnf.setImages ({}, juce::Image (shortStrip).rescaled (10, 19));
    EXPECT_EQ (frameShownAt (paintKnob (lnf, 1.0f), 54, 54), 0);
}

TEST (KesLookAndFeel, KnobWithoutStripDrawsShadowAndArcs)
{
    // No images are set, which selects the drawn knob instead of the film strip.
    Kes::LookAndFeel lnf;
    // Position 0.25 puts the value at 215 + 0.25 * 290 = 287.5 degrees. That is just past 9
    // o'clock (270) and well short of 3 o'clock (450), so one sample point is lit and the other is
    // not.
    const auto image = paintKnob (lnf, 0.25f);

    // Centre: the shadow's dark core. 9 o'clock on the arc: lit. 3 o'clock: only the faint track.
    EXPECT_TRUE (near (image.getPixelAt (54, 54), juce::Colour (0xa6000000), 6));

    const auto lit = image.getPixelAt (5, 54);
    EXPECT_GT (lit.getAlpha(), 0xc0);
    EXPECT_GT (lit.getRed(), 0xe0);
    EXPECT_LT (lit.getBlue(), 0x40);

    // Bounded on both sides: the track has to be visible, yet much fainter than the lit arc.
    const auto track = image.getPixelAt (103, 54);
    EXPECT_LT (track.getAlpha(), 0x40);
    EXPECT_GT (track.getAlpha(), 0x10);
}

TEST (KesLookAndFeel, ButtonStates)
{
    struct Row
    {
        const char* label;
        bool over;
        bool down;
        bool toggled;
        juce::uint32 fill; // at (4, 3), near the top of the body
        juce::uint32 outline; // at (0, 12) over the fill
        juce::uint32 caption; // at the centre of a solid block caption
    };

    // Lit bodies run from the highlight at the top to the accent at the bottom.
    const std::vector<Row> rows {
        { "normal", false, false, false, 0xff0b0b0f, 0xcc8d8d8d, 0xffeaeaea },
        { "mouse over", true, false, false, 0x38f2b705, 0xfff2b705, 0xffeaeaea },
        { "pressed", false, true, false, 0xfffee102, 0xfff2b705, 0xff0b0b0f },
        { "toggled", false, false, true, 0xfffee102, 0xfff2b705, 0xff0b0b0f },
        { "toggled, mouse over", true, false, true, 0xfffee102, 0xfff2b705, 0xff0b0b0f },
    };

    Kes::LookAndFeel lnf;
    std::map<std::string, int> cornerAlpha;

    for (const auto& row : rows)
    {
        juce::TextButton button ("MMMM");
        button.setSize (60, 24);
        button.setToggleState (row.toggled, juce::dontSendNotification);

        // Red is passed as the button's colour but appears in no expected value, so a body painted
        // with that argument would fail. The mouse states are plain arguments too, so no mouse
        // events are needed.
        const auto image = paintInto (60, 24, [&] (juce::Graphics& g) {
            lnf.drawButtonBackground (g, button, juce::Colours::red, row.over, row.down);
        });

        EXPECT_TRUE (near (image.getPixelAt (4, 3), juce::Colour (row.fill), 12))
            << row.label << ": " << image.getPixelAt (4, 3).toString();
        EXPECT_TRUE (near (image.getPixelAt (0, 12), juce::Colour (row.outline), 12))
            << row.label << ": " << image.getPixelAt (0, 12).toString();
        // Kept for the comparison after the loop, which needs two states at once.
        cornerAlpha[row.label] = image.getPixelAt (58, 1).getAlpha();

        // The caption gets its own transparent image, so that pixels of the body cannot be
        // mistaken for text.
        juce::Image text (juce::Image::ARGB, 60, 24, true, juce::SoftwareImageType());
        {
            // The inner block ends the graphics context before the pixels are read.
            juce::Graphics g (text);
            lnf.drawButtonText (g, button, row.over, row.down);
        }

        // Holds the most opaque pixel found, whatever its brightness. Such a pixel lies inside a
        // stroke and has the pure caption colour, while glyph edges are blended. Searching for it
        // avoids relying on where the font puts its strokes.
        juce::Colour darkest = juce::Colours::transparentBlack;

        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 24; ++y)
                if (text.getPixelAt (x, y).getAlpha() > darkest.getAlpha())
                    darkest = text.getPixelAt (x, y);

        EXPECT_TRUE (near (darkest, juce::Colour (row.caption), 2)) << row.label << ": " << darkest.toString();
    }

    // The toggled glow shows just outside the body's rounded corner.
    EXPECT_GT (cornerAlpha["toggled"], cornerAlpha["pressed"]);
}

TEST (KesLookAndFeel, ComboBoxOutlineAndArrow)
{
    Kes::LookAndFeel lnf;
    juce::ComboBox box;
    // Colours that the box does not set itself are looked up through its look and feel, so lnf has
    // to be attached as well as called directly.
    box.setLookAndFeel (&lnf);
    box.setSize (100, 30);

    const auto image = paintInto (100, 30, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 100, 30, false, 0, 0, 0, 0, box); });

    EXPECT_TRUE (near (image.getPixelAt (50, 15), kBackground, 1));
    // The outline's alpha of 0x99 is 0.6, so 0xb8 over the background's 0x0b gives 184 * 0.6 + 11
    // * 0.4, about 115, which is close to the expected grey.
    EXPECT_TRUE (near (image.getPixelAt (0, 15), juce::Colour (0xff77777a), 6)) << image.getPixelAt (0, 15).toString();
    EXPECT_TRUE (near (image.getPixelAt (84, 14), kAccent, 30)) << "arrow";

    // A colour set on the box itself takes precedence over the one from the look and feel, and the
    // drawing has to respect that.
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::white);
    const auto ownColour = paintInto (100, 30, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 100, 30, false, 0, 0, 0, 0, box); });
    EXPECT_TRUE (near (ownColour.getPixelAt (0, 15), juce::Colours::white, 6));

    box.setLookAndFeel (nullptr);
}

TEST (KesLookAndFeel, EveryLabelUsesTheLabelFont)
{
    Kes::LookAndFeel lnf;
    juce::Label label;
    // Differs from the expected font in height, style and spacing, so the checks below fail if the
    // label's own font gets through.
    label.setFont (juce::Font (30.0f, juce::Font::italic));

    const auto font = lnf.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FALSE (font.isItalic());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.12f);

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 14.0f);
}

TEST (VUMeter, FrameForLevel)
{
    // The rows fit a decibel scale on which 0.01 (-40 dB) is frame 0 and 1.0 (0 dB) is frame 127.
    // A level of 0.707 is about -3 dB, or 37/40 of the way, which gives frame 117. Levels above 1
    // stay on the last frame, and negative ones on the first.
    const std::vector<std::pair<float, int>> rows {
        { 0.0f, 0 },
        { 0.01f, 0 },
        { 0.0102f, 1 },
        { 0.707f, 117 },
        { 1.0f, 127 },
        { 3.0f, 127 },
        { -1.0f, 0 },
    };

    for (const auto& [level, frame] : rows)
        EXPECT_EQ (VUMeter::frameForLevel (level), frame) << level;
}

TEST (VUMeter, SmoothingRisesFastAndFallsSlowly)
{
    VUMeter meter;

    meter.setLevel (1.0f);
    // The input is scaled by 0.707 to give the target, and a rising meter covers 22 % of the
    // remaining distance per call: from 0 that is 0.707 * 0.22, about 0.156.
    EXPECT_NEAR (meter.getLevel(), 0.707f * 0.22f, 1e-6f);

    // Each call leaves 78 % of the distance, so after 200 calls nothing measurable remains.
    for (int i = 0; i < 200; ++i)
        meter.setLevel (1.0f);

    EXPECT_NEAR (meter.getLevel(), 0.707f, 1e-4f);
    EXPECT_EQ (meter.getFrameIndex(), 117);

    const auto settled = meter.getLevel();
    meter.setLevel (0.0f);
    // A falling meter covers only 9 % of the distance per call, so 91 % of the level is left after
    // one step towards 0.
    EXPECT_NEAR (meter.getLevel(), settled * 0.91f, 1e-6f);

    // An equal target counts as falling.
    VUMeter steady;
    steady.setLevel (1.0f);
    const auto before = steady.getLevel();
    // Dividing by 0.707 undoes the input scaling, so the target equals the level already reached
    // and the meter must not move.
    steady.setLevel (before / 0.707f);
    EXPECT_NEAR (steady.getLevel(), before, 1e-6f);
}

TEST (VUMeter, PaintsTheFrameAboveItsCaption)
{
    VUMeter meter;
    meter.setSize (40, 60);
    meter.setCaption ("IN");

    EXPECT_EQ (meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (20, 20).getAlpha(), 0)
        << "no strip, nothing drawn";

    meter.setImage (numberedStrip (10, 4));

    auto snapshot = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (frameShownAt (snapshot, 20, 20), 0);
    // Frame 0 has a red value of 0, which an empty pixel would show as well; the green value
    // proves that the strip was painted.
    EXPECT_EQ (snapshot.getPixelAt (20, 20).getGreen(), 0x40);

    for (int i = 0; i < 200; ++i)
        meter.setLevel (1.0f);

    // Frame 117 is beyond this four-frame strip, so its last frame shows.
    snapshot = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (frameShownAt (snapshot, 20, 20), 3);
    // The frame reaches almost into the corner, so it spans the meter's whole width.
    EXPECT_EQ (frameShownAt (snapshot, 1, 1), 3);
    // A square frame as wide as the meter takes the top 40 of its 60 pixels, so y = 41 is already
    // in the caption's area.
    EXPECT_NE (snapshot.getPixelAt (20, 41).getGreen(), 0x40) << "caption strip";
}

TEST (DuckMeter, LitSegmentsRunFromAccentTowardsHighlight)
{
    DuckMeter meter;
    meter.setSize (140, 46);

    // 14 segments at a pitch of 10, 14 high from y = 6.
    const auto segmentCentre = [] (int i) { return juce::Point<int> (i * 10 + 5, 13); };

    // None, some and all of the segments lit, to cover both ends of the range.
    for (const auto lit : { 0, 5, 14 })
    {
        // Set directly, so the test depends on the painting alone and not on how a level becomes a
        // segment count.
        meter.litSegments = lit;
        const auto snapshot = meter.createComponentSnapshot (meter.getLocalBounds());

        for (int i = 0; i < DuckMeter::numSegments; ++i)
        {
            const auto pixel = snapshot.getPixelAt (segmentCentre (i).x, segmentCentre (i).y);
            // The blend divides by the number of segments, not by the last index, so the final
            // segment is 13/14 of the way to the highlight and does not quite reach it.
            const auto expected = i < lit ? kAccent.interpolatedWith (kHighlight, (float) i / 14.0f)
                                          : atAlpha (kDimText, 0x26);
            EXPECT_TRUE (near (pixel, expected, 4)) << lit << " lit, segment " << i << ": " << pixel.toString();
        }
    }
}

TEST (LogoBypassButton, States)
{
    struct Row
    {
        const char* label;
        bool bypassed;
        bool over;
        bool down;
    };

    const std::vector<Row> rows {
        { "normal", false, false, false },
        { "mouse over", false, true, false },
        { "pressed", false, false, true },
        { "bypassed", true, false, false },
        { "bypassed, mouse over", true, true, false },
    };

    // A white 64 x 32 logo in a 60 x 40 button fills (0, 5, 60, 30); its glow reaches 8 further.
    std::map<std::string, juce::Image> painted;

    for (const auto& row : rows)
    {
        // A new button for each row, so no toggle state carries over from the one before.
        LogoBypassButton button;
        button.setImage (solidImage (64, 32, juce::Colours::white));
        button.setSize (60, 40);
        button.setToggleState (row.bypassed, juce::dontSendNotification);
        // Calling paintButton directly lets the test choose the hover and pressed states without
        // simulating a mouse.
        painted[row.label] = paintInto (60, 40, [&] (juce::Graphics& g) { button.paintButton (g, row.over, row.down); });
    }

    // The logo starts at y = 5, so a pixel at y = 2 shows the glow alone.
    const auto glow = [&] (const char* label) { return painted[label].getPixelAt (30, 2); };
    const auto logo = [&] (const char* label) { return painted[label].getPixelAt (30, 15); };
    // Near the lower left corner of the logo, where the badge covers it while bypassed. In the
    // other states the white logo shows here.
    const auto badge = [&] (const char* label) { return painted[label].getPixelAt (4, 33); };

    EXPECT_TRUE (near (logo ("normal"), juce::Colours::white, 1));
    EXPECT_GT (glow ("mouse over").getAlpha(), glow ("normal").getAlpha());
    EXPECT_EQ (glow ("normal").getBlue(), 0) << "yellow glow";
    EXPECT_TRUE (near (painted["normal"].getPixelAt (0, 20), juce::Colours::white, 1));
    // The leftmost column belongs to the logo at its full size, so a logo inset by one pixel
    // leaves it.
    EXPECT_FALSE (near (painted["pressed"].getPixelAt (0, 20), juce::Colours::white, 1)) << "pressed shrinks by 1";

    EXPECT_LT (logo ("bypassed").getAlpha(), 0xc0) << "dimmed logo";
    // A yellow glow has strong red and green, so red at more than four times green shows that the
    // bypassed glow has changed to red.
    EXPECT_GT (glow ("bypassed").getRed(), 4 * glow ("bypassed").getGreen());
    EXPECT_LT (glow ("bypassed").getAlpha(), glow ("normal").getAlpha());
    EXPECT_GT (glow ("bypassed, mouse over").getAlpha(), glow ("bypassed").getAlpha());
    EXPECT_LT (badge ("bypassed").getRed(), 0x40) << "dark badge";
    EXPECT_TRUE (near (badge ("normal"), juce::Colours::white, 1)) << "no badge";

    LogoBypassButton empty;
    empty.setSize (60, 40);
    // Hover and pressed are both on, the states most likely to draw something, yet without an
    // image the button stays empty.
    const auto nothing = paintInto (60, 40, [&] (juce::Graphics& g) { empty.paintButton (g, true, true); });
    EXPECT_EQ (nothing.getPixelAt (30, 20).getAlpha(), 0);
}

TEST (ValueText, Formats)
{
    struct Row
    {
        // A pointer to one of the formatting functions that take a single double; time needs more
        // arguments and is checked after the loop.
        juce::String (*format) (double);
        double value;
        const char* expected;
    };

    // The rows sit on the edges of each format. A division index drops its fraction (5.9 gives
    // entry 5) and clamps to the list (9 gives the last, -3 the first). Tone changes to kHz at
    // exactly 1000. Attack keeps one decimal below 10 ms, but from there on drops it for whole
    // numbers. unitPercent takes a fraction, so 0.253 becomes 25.3 %.
    const std::vector<Row> rows {
        { ValueText::signedDecibels, 0.0, "0.0 dB" },
        { ValueText::signedDecibels, 0.1, "+0.1 dB" },
        { ValueText::signedDecibels, 0.05, "0.1 dB" },
        { ValueText::signedDecibels, -24.0, "-24.0 dB" },
        { ValueText::percent, 35.0, "35.0 %" },
        { ValueText::percent, 21.0, "21.0 %" },
        { ValueText::unitPercent, 0.25, "25 %" },
        { ValueText::unitPercent, 0.253, "25.3 %" },
        { ValueText::division, 4.0, "1/8D" },
        { ValueText::division, 0.0, "1/2" },
        { ValueText::division, 7.0, "1/16D" },
        { ValueText::division, 9.0, "1/16D" },
        { ValueText::division, -3.0, "1/2" },
        { ValueText::division, 5.9, "1/8T" },
        { ValueText::tone, 6000.0, "6.0 kHz" },
        { ValueText::tone, 1000.0, "1.0 kHz" },
        { ValueText::tone, 999.0, "999.0 Hz" },
        { ValueText::lowCut, 120.0, "120 Hz" },
        { ValueText::modDepth, 2.5, "2.50 ms" },
        { ValueText::modRate, 0.13, "0.13 Hz" },
        { ValueText::attack, 5.0, "5.0 ms" },
        { ValueText::attack, 9.9, "9.9 ms" },
        { ValueText::attack, 10.0, "10 ms" },
        { ValueText::attack, 12.5, "12.5 ms" },
        { ValueText::release, 120.0, "120 ms" },
        { ValueText::release, 333.3333, "333.333 ms" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.format (row.value), row.expected) << row.value;

    EXPECT_EQ (ValueText::time (375.0, false, 326.087f), "375.0 ms");
    // With sync on, the text shows the delay in use, passed as the third argument, and ignores the
    // knob's value. The sample figure equals a dotted eighth at 138 BPM: 60000 / 138 * 0.75 =
    // 326.087 ms.
    EXPECT_EQ (ValueText::time (375.0, true, 326.087f), "326.087 ms");
    EXPECT_EQ (ValueText::time (1.0, true, 326.087f), "326.087 ms");
}

TEST (EditorLayout, LogoButtonFollowsTheLogo)
{
    struct Row
    {
        const char* label;
        juce::Image logo;
        juce::Rectangle<int> expected;
    };

    // The right edge stays at 856 and the height at 32, while the width follows the logo's
    // proportions: 32 * 320 / 251 is about 41, so x is 856 - 41 = 815. Without a logo the width
    // falls back to 46.
    const std::vector<Row> rows {
        { "320 x 251 emblem", solidImage (320, 251, juce::Colours::white), { 815, 624, 41, 32 } },
        { "square logo", solidImage (100, 100, juce::Colours::white), { 824, 624, 32, 32 } },
        { "no logo", {}, { 810, 624, 46, 32 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (computeEditorLayout (880, 660, row.logo).logoButton, row.expected) << row.label;
}

TEST (EditorLayout, ZeroSizeCollapsesEverything)
{
    const auto layout = computeEditorLayout (0, 0, {});

    for (const auto& rect : { layout.header, layout.footer, layout.presetBox, layout.resetButton, layout.panels[0],
                              layout.panels[2] })
        EXPECT_TRUE (rect.isEmpty()) << rect.toString();

    // An empty size gives an invalid image, so callers have to be ready for one.
    EXPECT_FALSE (renderBackgroundCache (0, 0, {}).isValid());
}

TEST (EditorPainting, CacheWithoutBackgroundImageIsTheGradientAlone)
{
    const auto cache = renderBackgroundCache (880, 660, {});
    // The cache holds two pixels for each editor pixel in both directions, so the sample points
    // below are in doubled coordinates. The size is asserted because those points mean nothing at
    // any other size.
    ASSERT_EQ (cache.getWidth(), 1760);
    ASSERT_EQ (cache.getHeight(), 1320);

    // No frames or vignette: the corner is the gradient's top colour, the bottom row its bottom colour.
    EXPECT_TRUE (near (cache.getPixelAt (3, 3), kBackground, 2)) << cache.getPixelAt (3, 3).toString();
    EXPECT_TRUE (near (cache.getPixelAt (880, 0), kBackground, 2));
    EXPECT_TRUE (near (cache.getPixelAt (880, 1319), kPanel, 2));

    // The image is one flat grey, so any difference between the centre and the corner comes from
    // the shading laid over it.
    const auto withImage = renderBackgroundCache (880, 660, solidImage (1344, 768, juce::Colour (0xff808080)));
    EXPECT_TRUE (near (withImage.getPixelAt (880, 660), juce::Colour (0xff808080), 2)) << "centre unvignetted";
    EXPECT_LT (withImage.getPixelAt (30, 30).getRed(), 0x50) << "corner darkened";
}

TEST (EditorPainting, SectionPanelAndGlow)
{
    const auto panel = paintInto (100, 60, [] (juce::Graphics& g) { drawSectionPanel (g, { 0.0f, 0.0f, 100.0f, 60.0f }, 8.0f); });

    EXPECT_TRUE (near (panel.getPixelAt (50, 30), juce::Colour (0x61000000), 2));
    EXPECT_TRUE (near (panel.getPixelAt (50, 0), atAlpha (juce::Colours::black, 0xd9), 30)) << "top shade";
    // The panel's fill and shade are black, so any red at all must come from the highlight line.
    EXPECT_GT (panel.getPixelAt (50, 2).getRed(), 0) << "top highlight";
    // The point (3, 0) lies in the corner cut away by the radius of 8, where a shade drawn
    // straight across would show up.
    EXPECT_LT (panel.getPixelAt (3, 0).getAlpha(), 0x30) << "the shade stops short of the rounded corner";

    const auto glow = paintInto (100, 20, [] (juce::Graphics& g) { drawHeaderGlow (g, 0.0f, 100.0f, 10.0f); });
    EXPECT_GT (glow.getPixelAt (50, 10).getAlpha(), 0xe0) << "bright middle";
    // The alpha is forced to full before comparing, so this checks the colour alone; the line
    // above has checked the opacity.
    EXPECT_TRUE (near (glow.getPixelAt (50, 10).withAlpha ((juce::uint8) 0xff), kHighlight, 30));
    EXPECT_LT (glow.getPixelAt (1, 10).getAlpha(), 0x20) << "faded end";
    EXPECT_GT (glow.getPixelAt (50, 8).getAlpha(), 0) << "halo";
    // The glow is centred on y = 10. Its halo is still visible 2 pixels above that and must have
    // ended by 5 pixels above.
    EXPECT_EQ (glow.getPixelAt (50, 5).getAlpha(), 0);
}
