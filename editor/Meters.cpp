/*
 * Draws the level meters and the ducking meter, with a shared caption below each. For a VUMeter,
 * setLevel smooths the incoming peak, frameForLevel turns the result into a frame index, and paint
 * shows that frame. A DuckMeter does no smoothing of its own: its paint shows litSegments as it
 * stands.
 */
#include "editor/Meters.h"

#include "editor/Palette.h"

namespace
{
    constexpr float captionHeightMax = 20.0f;
    constexpr int lastMeterFrame = 127;
    constexpr float floorDb = -60.0f;
    constexpr float bottomOfScaleDb = -40.0f;

    // Peaks are shown at their RMS-equivalent for a sine, rising fast and falling slowly.
    constexpr float peakToLevel = 0.707f;
    // Shares of the remaining distance covered per setLevel call, so the meter's speed depends on
    // how often it is called.
    constexpr float riseCoefficient = 0.22f;
    constexpr float fallCoefficient = 0.09f;

    constexpr float segmentHeight = 14.0f;
} // namespace

void drawMeterCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.setColour (kLightGrey);
    g.setFont (makeFont (11.0f, true, 0.2f));
    g.drawText (text, area, juce::Justification::centred, true);
}

void VUMeter::setImage (const juce::Image& filmStrip)
{
    image = filmStrip;
    repaint();
}

void VUMeter::setCaption (const juce::String& text)
{
    caption = text;
    repaint();
}

int VUMeter::frameForLevel (float smoothedLevel)
{
    // The logarithm is taken only of positive levels; silence goes straight to the floor, which
    // lies below the scale and gives frame 0.
    const auto decibels = smoothedLevel > 0.0f ? juce::jmax (20.0f * std::log10 (smoothedLevel), floorDb) : floorDb;
    // Maps -40..0 dB to 0..1. A level of 0.1 is -20 dB, so position 0.5 and frame 64.
    const auto position = juce::jlimit (0.0f, 1.0f, (decibels - bottomOfScaleDb) / -bottomOfScaleDb);
    return juce::jlimit (0, lastMeterFrame, juce::roundToInt (position * (float) lastMeterFrame));
}

void VUMeter::setLevel (float peak)
{
    const auto target = peak * peakToLevel;
    const auto coefficient = target > level ? riseCoefficient : fallCoefficient;
    // From 0, a peak of 1 has the target 0.707 and moves the level to 0.156; a silent tick after
    // that lowers it to 0.142.
    level += (target - level) * coefficient;

    const auto index = frameForLevel (level);

    if (index != frameIndex)
    {
        frameIndex = index;
        repaint();
    }
}

void VUMeter::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // The caption gets its space first; in a component less than 20 high nothing is left for the
    // meter.
    const auto captionHeight = juce::jmin ((int) captionHeightMax, h);
    const auto meterHeight = h - captionHeight;

    const auto frameSize = image.getWidth();
    const auto frames = juce::jmax (1, image.getHeight() / frameSize);
    // The index assumes 128 frames, so it is limited to what the strip holds; a shorter strip
    // stays on its last frame for higher levels.
    const auto shown = juce::jlimit (0, frames - 1, frameIndex);

    const auto side = juce::jmin (w, meterHeight);
    const auto x = w / 2 - side / 2;
    const auto y = meterHeight / 2 - side / 2;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, x, y, side, side, 0, shown * frameSize, frameSize, frameSize, false);

    if (caption.isNotEmpty())
        drawMeterCaption (g, caption, juce::Rectangle<int> (0, meterHeight, w, captionHeight).toFloat());
}

void DuckMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto captionHeight = juce::jmin (height, captionHeightMax);
    const auto rowTop = (height - captionHeight - segmentHeight) * 0.5f;
    // Each segment gives up one pixel on either side as a gap: at width 140 the pitch is 10 and a
    // segment 8 wide.
    const auto pitch = width / (float) numSegments;
    const auto segmentWidth = pitch - 2.0f;

    for (int i = 0; i < numSegments; ++i)
    {
        const juce::Rectangle<float> segment ((float) i * pitch + 1.0f, rowTop, segmentWidth, segmentHeight);

        // A count of 0 or less lights nothing, and one above numSegments lights the whole row.
        if (i < litSegments)
        {
            // Goes from the accent at the left to 13/14 of the way to the highlight at the right.
            const auto colour = kAccent.interpolatedWith (kHighlight, (float) i / (float) numSegments);
            g.setColour (atAlpha (colour, 0x40));
            g.fillRoundedRectangle (segment.getX() - 1.5f, rowTop - 1.5f, juce::jmax (segmentWidth + 3.0f, 0.0f),
                                    segmentHeight + 3.0f, 3.0f);
            g.setColour (colour);
        }
        else
        {
            g.setColour (atAlpha (kDimText, 0x26));
        }

        g.fillRoundedRectangle (segment, 2.0f);
    }

    drawMeterCaption (g, "DUCK", { 0.0f, height - captionHeight, width, captionHeight });
}
