/*
 * Draws the five pictures in table order and writes each as a PNG into the folder named by the
 * first argument, stopping at the first one that cannot be written. The drawn images stay in
 * memory, so a second argument can turn them into previews without drawing anything again. The
 * previews are cut from the strips or from one composed editor picture, and they find their
 * sources by position in that same table. The exit code is 2 for a missing argument, 1 for a
 * missing typeface or a failed asset, and 0 otherwise.
 */
#include "Artwork.h"
#include "Raster.h"

#include <iostream>

namespace
{
    struct Asset
    {
        const char* fileName;
        juce::Image (*draw)();
    };

    // The order is relied on further down: the preview code takes images[0] as the background, [1]
    // as the knob strip, [2] as the meter strip, [3] and [4] as the logos. A new picture belongs
    // at the end.
    static constexpr Asset assets[] {
        { "background.png", Artwork::drawBackground },
        { "knob_strip.png", Artwork::drawKnobStrip },
        { "vu_strip.png", Artwork::drawVuStrip },
        { "header_logo.png", Artwork::drawHeaderLogo },
        { "bypass_logo.png", Artwork::drawBypassLogo },
    };

    // editorMock gives its four knobs entries 1 to 4, so at least five are needed, and none may
    // reach stripFrames.
    static constexpr int sheetFrames[] { 0, 32, 64, 96, 127 };

    juce::Image frameOf (const juce::Image& strip, int frame)
    {
        // Frames are square and stacked downwards, so the strip's width is also the frame height:
        // frame 64 of the 150 pixel knob strip starts at y = 9600.
        const auto size = strip.getWidth();
        return strip.getClippedImage ({ 0, frame * size, size, size });
    }

    // The strip's sample frames at full size over the panel colour, with the same frames
    // below at the size the editor shows them.
    juce::Image contactSheet (const juce::Image& strip, int shownSize)
    {
        const auto size = strip.getWidth();
        const auto count = (int) std::size (sheetFrames);
        // The extra 8 pixels leave 4 above and 4 below the small row; the knob sheet comes to 750
        // x 219.
        juce::Image sheet (juce::Image::RGB, size * count, size + shownSize + 8, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff111111));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        for (int i = 0; i < count; ++i)
        {
            const auto frame = frameOf (strip, sheetFrames[i]);
            g.drawImageAt (frame, i * size, 0);
            // Centres the small copy in its column; for a 61 pixel knob the integer division gives
            // an inset of 44.
            g.drawImage (frame, juce::Rectangle<int> (i * size + (size - shownSize) / 2, size + 4, shownSize, shownSize).toFloat());
        }

        return sheet;
    }

    // A rough stand-in for the editor window: the background as the editor stretches and
    // darkens it, with the logos, a knob and a meter at their shown sizes.
    juce::Image editorMock (const std::vector<juce::Image>& images)
    {
        juce::Image mock (juce::Image::RGB, 880, 660, true);
        juce::Graphics g (mock);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (images[0], mock.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        // The gradient is radial with a radius of 495, while the corners lie 550 from the centre,
        // so they get the full outer darkness.
        g.setGradientFill ({ juce::Colours::transparentBlack, 440.0f, 330.0f, juce::Colour (0x8c000000), 440.0f, -165.0f, true });
        g.fillAll();
        g.setColour (juce::Colour (0x61000000));
        g.fillRoundedRectangle (24.0f, 98.0f, 656.0f, 170.0f, 8.0f);
        // Images are drawn with the opacity of the current fill, so without this reset the logos
        // would inherit the panel colour's transparency.
        g.setOpacity (1.0f);
        g.drawImage (images[3], { 24.0f, 12.43f, 150.0f, 23.14f }, juce::RectanglePlacement::centred);
        g.drawImage (images[4], { 815.0f, 624.0f, 41.0f, 32.0f }, juce::RectanglePlacement::centred);

        for (int i = 0; i < 4; ++i)
        {
            const juce::Rectangle<float> knob (200.0f + (float) i * 128.0f, 137.0f, 61.0f, 61.0f);
            g.setOpacity (1.0f);
            g.drawImage (frameOf (images[1], sheetFrames[i + 1]), knob);
            juce::Path arc;
            const auto start = juce::degreesToRadians (215.0f);
            // The arc follows the strip's own travel: 215 degrees is -145 plus a full turn, and
            // frame 32 adds 290 * 32 / 127, about 73 degrees.
            const auto value = start + juce::degreesToRadians (290.0f) * (float) sheetFrames[i + 1] / 127.0f;
            arc.addCentredArc (knob.getCentreX(), knob.getCentreY(), 34.5f, 34.5f, 0.0f, start, value, true);
            g.setColour (juce::Colour (0xfff2b705));
            g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        g.setOpacity (1.0f);
        g.drawImage (frameOf (images[2], 40), { 711.0f, 108.0f, 130.0f, 130.0f });
        g.drawImage (frameOf (images[2], 117), { 711.0f, 290.0f, 130.0f, 130.0f });
        return mock;
    }

    // Parts of the mock enlarged three times without smoothing, to judge single pixels.
    juce::Image zoomed (const juce::Image& source, juce::Rectangle<int> area)
    {
        static constexpr int factor = 3;
        juce::Image zoom (juce::Image::RGB, area.getWidth() * factor, area.getHeight() * factor, true);
        juce::Graphics g (zoom);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The area has to lie inside the source, because the target is sized from the requested
        // area and not from what the clip returns.
        g.drawImageTransformed (source.getClippedImage (area), juce::AffineTransform::scale ((float) factor));
        return zoom;
    }

    void writePreviews (const std::vector<juce::Image>& images, const juce::File& folder)
    {
        folder.createDirectory();
        // Composed once and shared by the crops below, whose areas are in this picture's 880 x 660
        // pixels; moving an item in editorMock means moving its crop too.
        const auto mock = editorMock (images);
        Artwork::writePng (zoomed (mock, { 16, 4, 180, 40 }), folder.getChildFile ("zoom_logo.png"));
        Artwork::writePng (zoomed (mock, { 700, 100, 150, 145 }), folder.getChildFile ("zoom_meter.png"));
        Artwork::writePng (zoomed (mock, { 440, 125, 90, 85 }), folder.getChildFile ("zoom_knob.png"));
        Artwork::writePng (zoomed (mock, { 800, 615, 70, 45 }), folder.getChildFile ("zoom_emblem.png"));
        Artwork::writePng (zoomed (frameOf (images[2], 127), { 110, 40, 110, 140 }), folder.getChildFile ("zoom_needle.png"));
        Artwork::writePng (frameOf (images[2], 64).rescaled (440, 440), folder.getChildFile ("meter_large.png"));
        Artwork::writePng (frameOf (images[1], 80).rescaled (450, 450), folder.getChildFile ("knob_large.png"));
        Artwork::writePng (zoomed (mock, { 300, 0, 260, 120 }), folder.getChildFile ("zoom_background.png"));
        // 61 and 130 repeat the sizes at which editorMock draws the knob and the meter.
        Artwork::writePng (contactSheet (images[1], 61), folder.getChildFile ("knob_sheet.png"));
        Artwork::writePng (contactSheet (images[2], 130), folder.getChildFile ("vu_sheet.png"));
        Artwork::writePng (mock, folder.getChildFile ("editor_mock.png"));
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: NimbrelArtwork <assets folder> [preview folder]\n";
        return 2;
    }

    // Without its typeface the meter's lettering would fall back to whatever the system has,
    // and the pictures would differ from machine to machine.
    if (! juce::Font::findAllTypefaceNames().contains (Artwork::typefaceName))
    {
        std::cerr << "the typeface " << Artwork::typefaceName << " is missing (Debian: fonts-dejavu-core)\n";
        return 1;
    }

    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    std::vector<juce::Image> images;

    for (const auto& asset : assets)
    {
        images.push_back (asset.draw());

        if (! Artwork::writePng (images.back(), folder.getChildFile (asset.fileName)))
        {
            std::cerr << "could not write " << asset.fileName << "\n";
            return 1;
        }
    }

    if (argc > 2)
        writePreviews (images, juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    return 0;
}
