/*
 * Draws the bypass toggle as a logo with a glow behind it. The button's toggle state is the only
 * record of bypass: paintButton reads it at each paint to choose the glow, the logo's opacity and
 * whether drawBadge runs. Until setImage supplies a valid logo nothing is painted, though the
 * button still takes clicks.
 */
#include "editor/LogoBypassButton.h"

#include "editor/Palette.h"

namespace
{
    // Share of the logo's height at which the glow has faded out, measured from the centre.
    constexpr float glowReach = 0.9f;
    constexpr float glowSpread = 8.0f;
    constexpr float bypassedOpacity = 0.35f;
    constexpr float badgeHeightMax = 11.0f;

    // Hovering wins over the bypass state, so both states glow equally strongly under the mouse
    // and differ only in colour.
    juce::uint8 glowAlpha (bool highlighted, bool bypassed)
    {
        if (highlighted)
            return 0x80;

        return bypassed ? 0x2e : 0x52;
    }

    // Tries the full width first and falls back to the full height if that is too tall, then
    // centres the result. A 200 x 100 image in 100 x 30 would be 50 high, so it becomes 60 x 30 at
    // x = 20. The image must be valid, as its height is a divisor.
    juce::Rectangle<float> fitKeepingProportions (const juce::Image& image, float width, float height)
    {
        const auto aspect = (float) image.getWidth() / (float) image.getHeight();
        auto drawWidth = width;
        auto drawHeight = width / aspect;

        if (drawHeight > height)
        {
            drawHeight = height;
            drawWidth = height * aspect;
        }

        return { width * 0.5f - drawWidth * 0.5f, height * 0.5f - drawHeight * 0.5f, drawWidth, drawHeight };
    }
} // namespace

LogoBypassButton::LogoBypassButton()
    : juce::Button ("Bypass")
{
    // Without this a click would leave the toggle state, and so the bypass parameter attached to
    // it, unchanged.
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LogoBypassButton::setImage (const juce::Image& logoImage)
{
    logo = logoImage;
    repaint();
}

void LogoBypassButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! logo.isValid())
        return;

    const auto bypassed = getToggleState();
    auto logoArea = fitKeepingProportions (logo, (float) getWidth(), (float) getHeight());

    // Pressed, the logo shrinks by one pixel on each side about the same centre.
    if (shouldDrawButtonAsDown)
        logoArea = { logoArea.getX() + 1.0f, logoArea.getY() + 1.0f,
                     juce::jmax (logoArea.getWidth() - 2.0f, 0.0f), juce::jmax (logoArea.getHeight() - 2.0f, 0.0f) };

    const auto centre = logoArea.getCentre();
    const auto glowColour = atAlpha (bypassed ? kWarningRed : kHighlight, glowAlpha (shouldDrawButtonAsHighlighted, bypassed));

    g.setGradientFill (juce::ColourGradient (glowColour, centre, juce::Colours::transparentBlack,
                                             { centre.x, centre.y + glowReach * logoArea.getHeight() }, true));
    g.fillEllipse (logoArea.expanded (glowSpread));

    // Applies to the image drawn next; the glow is already painted and keeps its own alpha.
    g.setOpacity (bypassed ? bypassedOpacity : 1.0f);
    g.drawImage (logo, logoArea, juce::RectanglePlacement::centred);
    g.setOpacity (1.0f);

    if (bypassed)
        drawBadge (g);
}

// Uses the button's full width and bottom edge rather than the logo's area. It is drawn after the
// logo, so it stays at full strength over the dimmed image.
void LogoBypassButton::drawBadge (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto badgeHeight = juce::jmin ((float) getHeight(), badgeHeightMax);
    const auto badgeTop = (float) getHeight() - badgeHeight;

    g.setColour (atAlpha (juce::Colours::black, 0xa6));
    g.fillRoundedRectangle (1.0f, badgeTop + 1.0f, juce::jmax (width - 2.0f, 0.0f),
                            juce::jmax (badgeHeight - 2.0f, 0.0f), 2.0f);

    g.setColour (kHighlight);
    g.setFont (makeFont (8.5f, true, 0.15f));
    g.drawText ("BYPASS", juce::Rectangle<float> (0.0f, badgeTop, width, badgeHeight), juce::Justification::centred, true);
}
