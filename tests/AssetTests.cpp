/*
 * Checks the images embedded in the plug-in: their sizes and alpha channels, the frame layout of
 * the film strips, and the movement that the strips show. Tests decode the embedded bytes afresh,
 * and frameOf cuts single frames out of a strip. The last two tests measure pixels, finding the
 * knob's pointer by its brightness and the meter's needle by what changed between two frames. They
 * pick their strips from embeddedImages by index, so the order of that list matters.
 */
#include <NimbrelAssets.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
    struct EmbeddedImage
    {
        const char* name;
        const char* data;
        int dataSize;
        int width, height;
        bool hasAlpha;
        int frames; // 0 for a single picture
    };

    // A strip's height is its width times its frame count: 150 * 128 = 19200 for the knob and 220
    // * 128 = 28160 for the meter.
    const std::vector<EmbeddedImage> embeddedImages {
        { "background", NimbrelAssets::background_png, NimbrelAssets::background_pngSize, 1344, 768, false, 0 },
        { "knob strip", NimbrelAssets::knob_strip_png, NimbrelAssets::knob_strip_pngSize, 150, 19200, true, 128 },
        { "meter strip", NimbrelAssets::vu_strip_png, NimbrelAssets::vu_strip_pngSize, 220, 28160, true, 128 },
        { "header logo", NimbrelAssets::header_logo_png, NimbrelAssets::header_logo_pngSize, 700, 108, true, 0 },
        { "bypass logo", NimbrelAssets::bypass_logo_png, NimbrelAssets::bypass_logo_pngSize, 320, 251, true, 0 },
    };

    juce::Image decode (const EmbeddedImage& embedded)
    {
        return juce::ImageFileFormat::loadFrom (embedded.data, (size_t) embedded.dataSize);
    }

    juce::Image frameOf (const juce::Image& strip, int frame)
    {
        // Frames are square and stacked downwards, so the strip's width is also the frame height:
        // frame 2 of a strip 150 wide starts at y = 300.
        const auto size = strip.getWidth();
        return strip.getClippedImage ({ 0, frame * size, size, size });
    }

    float luma (juce::Colour c)
    {
        // The weights add up to 1, so black gives 0 and white gives 1.
        return 0.3f * c.getFloatRed() + 0.59f * c.getFloatGreen() + 0.11f * c.getFloatBlue();
    }

    // The direction of the brightest ray across the knob's flat face: the pointer line.
    float pointerDegrees (const juce::Image& frame)
    {
        const auto centre = (float) frame.getWidth() * 0.5f;
        auto best = 0.0f;
        // Lower than any possible sum, so the first ray is taken even if it is black.
        auto brightest = -1.0f;

        for (int degrees = -180; degrees < 180; ++degrees)
        {
            // Zero points straight up and positive angles turn clockwise, because x grows with the
            // sine and y shrinks with the cosine.
            const auto angle = juce::degreesToRadians ((float) degrees);
            auto sum = 0.0f;

            // Samples a short stretch of the ray, about 39 to 48 pixels from the centre of a frame
            // 150 wide. Summing several samples keeps one bright speck from deciding the angle.
            for (auto r = 0.26f; r < 0.32f; r += 0.005f)
            {
                const auto x = centre + std::sin (angle) * r * (float) frame.getWidth();
                const auto y = centre - std::cos (angle) * r * (float) frame.getWidth();
                sum += luma (frame.getPixelAt ((int) x, (int) y));
            }

            if (sum > brightest)
            {
                brightest = sum;
                best = (float) degrees;
            }
        }

        return best;
    }

    // Mean position, as fractions of the frame, of the pixels that one frame shows clearly
    // brighter (or darker) than another: where the moving part went.
    juce::Point<float> centreOfChange (const juce::Image& from, const juce::Image& to, bool brighter)
    {
        juce::Point<float> sum;
        auto count = 0;

        for (int y = 0; y < from.getHeight(); ++y)
        {
            for (int x = 0; x < from.getWidth(); ++x)
            {
                const auto change = luma (to.getPixelAt (x, y)) - luma (from.getPixelAt (x, y));

                // The threshold leaves out faint differences, such as soft edges and slight
                // shading, that would pull the mean away from the moving part.
                if (brighter ? change > 0.3f : change < -0.3f)
                {
                    sum += { (float) x, (float) y };
                    ++count;
                }
            }
        }

        EXPECT_GT (count, 0);
        // Dividing by the count gives the mean pixel, and by the width a fraction; one width
        // serves both axes because frames are square. EXPECT_GT does not stop the function, so
        // jmax keeps the division defined when nothing changed.
        return sum / (float) juce::jmax (1, count * from.getWidth());
    }
} // namespace

TEST (Assets, EmbeddedImagesHaveTheirSizesAndFormats)
{
    for (const auto& embedded : embeddedImages)
    {
        const auto image = decode (embedded);
        ASSERT_TRUE (image.isValid()) << embedded.name;
        EXPECT_EQ (image.getWidth(), embedded.width) << embedded.name;
        EXPECT_EQ (image.getHeight(), embedded.height) << embedded.name;
        EXPECT_EQ (image.hasAlphaChannel(), embedded.hasAlpha) << embedded.name;

        if (embedded.hasAlpha)
        {
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << embedded.name << ": the background shows through";
        }
    }
}

TEST (Assets, FilmStripFramesAreRoundOnTransparentSquares)
{
    for (const auto& embedded : embeddedImages)
    {
        if (embedded.frames == 0)
            continue;

        const auto strip = decode (embedded);
        const auto size = strip.getWidth();
        // The remainder is tested on its own because the integer division below would hide a
        // partial frame.
        ASSERT_EQ (strip.getHeight() % size, 0) << embedded.name;
        EXPECT_EQ (strip.getHeight() / size, embedded.frames) << embedded.name;

        for (int frame = 0; frame < embedded.frames; ++frame)
        {
            const auto top = frame * size;

            for (const auto& corner : { juce::Point<int> (0, 0), { size - 1, 0 }, { 0, size - 1 }, { size - 1, size - 1 } })
                EXPECT_EQ (strip.getPixelAt (corner.x, top + corner.y).getAlpha(), 0) << embedded.name << " frame " << frame;

            EXPECT_EQ (strip.getPixelAt (size / 2, top + size / 2).getAlpha(), 255) << embedded.name << " frame " << frame;
        }
    }
}

TEST (Assets, KnobPointerTurnsClockwiseFromSevenToFiveOClock)
{
    struct Row
    {
        int frame;
        float degrees; // clockwise from 12 o'clock
    };

    const auto strip = decode (embeddedImages[1]);

    // The pointer turns 290 degrees in 127 steps, about 2.3 degrees a frame, so a tolerance of 12
    // allows an error of roughly five frames.
    for (const auto& row : { Row { 0, -145.0f }, Row { 32, -72.0f }, Row { 64, 0.0f }, Row { 96, 74.0f }, Row { 127, 145.0f } })
        EXPECT_NEAR (pointerDegrees (frameOf (strip, row.frame)), row.degrees, 12.0f) << "frame " << row.frame;
}

TEST (Assets, MeterNeedleSweepsFromLeftToRight)
{
    const auto strip = decode (embeddedImages[2]);
    const auto first = frameOf (strip, 0);
    const auto last = frameOf (strip, 127);

    // The dark needle leaves the left half of the dial and arrives in the right half.
    EXPECT_LT (centreOfChange (last, first, false).x, 0.4f);
    // With the two frames swapped, the darker pixels are those that the needle covers in the last
    // frame instead of the first.
    EXPECT_GT (centreOfChange (first, last, false).x, 0.6f);
}
