/*
 * Draws the fixed parts of the editor: background, header, section panels and footer. The
 * background can be rendered once into an image at double resolution, or be replaced by a plain
 * gradient that both routes share. The other functions draw straight into the caller's graphics
 * context from rectangles passed in, and keep no state between calls. Since they paint over what
 * is already there, the background has to come first.
 */
#include "editor/EditorPainting.h"

#include "editor/Palette.h"

namespace
{
    constexpr float cacheScale = 2.0f;
    constexpr float logoMaxWidth = 150.0f;
    constexpr int logoInsetX = 24;
    constexpr int logoInsetY = 6;
    constexpr int textInsetRight = 24;

    constexpr std::array<const char*, 3> sectionTitles { "TIME  /  LEVEL", "TONE  /  MOTION", "DUCKING / OUTPUT" };

    juce::ColourGradient baseGradient (float height)
    {
        return juce::ColourGradient::vertical (kBackground, 0.0f, kPanel, height);
    }

    // Radial gradient, clear at the centre and darkest from a radius of three quarters of the
    // height outwards, because its outer point lies a quarter of the height above the top edge.
    // For a height of 700 the radius is 350 + 175 = 525.
    void drawVignette (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        const auto w = bounds.getWidth();
        const auto h = bounds.getHeight();
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w * 0.5f, h * 0.5f,
                                                 atAlpha (juce::Colours::black, 0x8c), w * 0.5f, -h * 0.25f, true));
        g.fillRect (bounds);
    }

    // Strokes are centred on their path, so the light frame covers 0.75 to 2.25 pixels from the
    // edge and the dark one 3.75 to 5.25.
    void drawFrames (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        g.setColour (atAlpha (kLightGrey, 0x2e));
        g.drawRoundedRectangle (bounds.reduced (1.5f), 6.0f, 1.5f);
        g.setColour (atAlpha (juce::Colours::black, 0xcc));
        g.drawRoundedRectangle (bounds.reduced (4.5f), 4.0f, 1.5f);
    }

    void drawCacheContent (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::Image& backgroundImage)
    {
        // Painted first, so it shows through wherever the background image is translucent and
        // stands alone when there is none.
        g.setGradientFill (baseGradient (bounds.getHeight()));
        g.fillAll();

        if (! backgroundImage.isValid())
            return;

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (backgroundImage, bounds, juce::RectanglePlacement::stretchToFit);
        drawVignette (g, bounds);
        drawFrames (g, bounds);
    }

    // The header without its right inset and with insetBottom cut from its foot. Bottom-aligned
    // text therefore stands that far above the header's lower edge; the limits at 0 keep a tiny
    // header from giving a negative size.
    juce::Rectangle<int> textArea (juce::Rectangle<int> header, int insetBottom)
    {
        return { header.getX(), header.getY(), juce::jmax (header.getWidth() - textInsetRight, 0),
                 juce::jmax (header.getHeight() - insetBottom, 0) };
    }
} // namespace

void drawBackgroundFallback (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setGradientFill (baseGradient ((float) bounds.getHeight()));
    g.fillAll();
}

void drawHeaderGlow (juce::Graphics& g, float x1, float x2, float y)
{
    const auto fadedAccent = atAlpha (kAccent, 0x00);

    juce::ColourGradient line (fadedAccent, x1, y, fadedAccent, x2, y, false);
    line.addColour (0.5, kHighlight);
    g.setGradientFill (line);
    g.fillRect (x1, y, x2 - x1, 1.5f);

    // The halo is 7 high and starts 3 above the rule; being translucent, it tints the rule without
    // hiding it.
    juce::ColourGradient halo (fadedAccent, x1, y, fadedAccent, x2, y, false);
    halo.addColour (0.5, atAlpha (kAccent, 0x40));
    g.setGradientFill (halo);
    g.fillRect (x1, y - 3.0f, x2 - x1, 7.0f);
}

void drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setColour (atAlpha (juce::Colours::black, 0x61));
    g.fillRoundedRectangle (area, cornerSize);

    g.setGradientFill (juce::ColourGradient (atAlpha (kLightGrey, 0x59), area.getTopLeft(),
                                             atAlpha (kDimText, 0x1a), area.getBottomRight(), false));
    // The half-pixel inset keeps the one-pixel stroke inside the area instead of straddling its
    // edge.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), cornerSize, 1.0f);

    // The dark and light strips along the top stop one corner size short of each side, so they do
    // not stick out past the rounding. An area 300 wide with corners of 8 gets strips of 284.
    const auto innerWidth = area.getWidth() - 2.0f * cornerSize;
    g.setColour (atAlpha (juce::Colours::black, 0xd9));
    g.fillRect (area.getX() + cornerSize, area.getY(), innerWidth, 2.0f);
    g.setColour (atAlpha (kLightGrey, 0x1a));
    g.fillRect (area.getX() + cornerSize, area.getY() + 2.0f, innerWidth, 1.0f);
}

juce::Image renderBackgroundCache (int width, int height, const juce::Image& backgroundImage)
{
    if (width <= 0 || height <= 0)
        return {};

    // A 900 x 700 editor gets an 1800 x 1400 image, so whoever draws it has to scale it by half.
    juce::Image cache (juce::Image::ARGB, (int) ((float) width * cacheScale), (int) ((float) height * cacheScale),
                       true, juce::NativeImageType());

    if (cache.isValid())
    {
        juce::Graphics g (cache);
        // With this transform the drawing code keeps working in editor coordinates and still fills
        // the larger image.
        g.addTransform (juce::AffineTransform::scale (cacheScale));
        drawCacheContent (g, juce::Rectangle<int> (width, height).toFloat(), backgroundImage);
    }

    return cache;
}

void drawHeaderLogo (juce::Graphics& g, const juce::Image& logo, juce::Rectangle<int> header)
{
    if (! logo.isValid())
        return;

    const auto available = juce::jmax (header.getHeight() - 2 * logoInsetY, 0);
    const auto aspect = (float) logo.getWidth() / (float) logo.getHeight();
    auto drawWidth = (float) available * aspect;
    auto drawHeight = (float) available;

    // Limits the width and derives the height again to keep the proportions. In a 48 high header
    // 36 are available; a logo five times as wide as high would be 180 wide and is drawn at 150 x
    // 30 instead, still centred vertically.
    if (drawWidth > logoMaxWidth)
    {
        drawWidth = logoMaxWidth;
        drawHeight = logoMaxWidth / aspect;
    }

    const auto centreY = (float) (header.getY() + logoInsetY + available / 2);
    const juce::Rectangle<float> destination ((float) (header.getX() + logoInsetX), centreY - drawHeight * 0.5f,
                                              drawWidth, drawHeight);
    g.drawImage (logo, destination, juce::RectanglePlacement::centred);
}

void drawHeaderTexts (juce::Graphics& g, juce::Rectangle<int> header)
{
    g.setColour (kLightGrey);
    g.setFont (makeFont (20.0f, true, 0.3f));
    // Both texts are bottom-aligned, so the larger inset of 16 lifts the title above the subtitle,
    // which uses 3.
    g.drawText ("NIMBREL", textArea (header, 16), juce::Justification::bottomRight, true);

    g.setColour (kAccent);
    g.setFont (makeFont (10.0f, true, 0.35f));
    g.drawText ("SPACE / TONE / DUCKING", textArea (header, 3), juce::Justification::bottomRight, true);
}

void drawSectionTitles (juce::Graphics& g, const std::array<juce::Rectangle<int>, 3>& panels)
{
    g.setColour (atAlpha (kAccent, 0xd9));
    g.setFont (makeFont (10.0f, true, 0.3f));

    for (size_t i = 0; i < panels.size(); ++i)
        g.drawText (sectionTitles[i], juce::Rectangle<int> (panels[i].getX() + 16, panels[i].getY() + 8, 200, 14),
                    juce::Justification::centredLeft, true);
}

void drawFooterCredit (juce::Graphics& g, juce::Rectangle<int> footer)
{
    g.setColour (atAlpha (kLightGrey, 0x99));
    g.setFont (makeFont (10.5f, true, 0.2f));
    // The juce::String makes the plus a concatenation; two plain literals could not be added.
    g.drawText (juce::String ("NIMBREL ") + JucePlugin_VersionString + "  /  KESTRUNE",
                footer.withTrimmedLeft (logoInsetX), juce::Justification::centredLeft, true);
}
