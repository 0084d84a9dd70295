/*
 * Paints an analogue level meter as a film strip: one image holding a frame for each needle
 * position, stacked from top to bottom. The parts that never change, namely the dial face, the
 * glass reflection and the bezel, are drawn once and reused, while needle and hub are drawn anew
 * for each frame. Everything on the scale goes through one mapping, from VU to a sweep position of
 * 0 to 1, then to an angle, then to a point around the pivot, so marks and needle agree. Flat
 * parts use juce::Graphics; glass and bezel are computed per pixel on a Canvas.
 */
#include "Artwork.h"
#include "Raster.h"

#include <cmath>

namespace Artwork
{
    namespace
    {
        static constexpr float centre = (float) vuFrameSize * 0.5f;
        // The bezel radii are measured from the frame's centre, so the ring needs a frame of at
        // least 217 pixels to fit.
        static constexpr float bezelOuter = 108.5f;
        static constexpr float bezelInner = 95.0f;
        static constexpr float trimWidth = 1.6f;
        // The scale radii and the needle length are measured from this point, not from the frame's
        // centre. Its y is a fixed pixel row and does not follow a change of the frame size.
        static constexpr juce::Point<float> pivot { centre, 170.0f };
        static constexpr float scaleRadius = 104.0f;
        static constexpr float percentRadius = 83.0f;
        static constexpr float halfSweepDegrees = 43.0f;
        static constexpr float needleLength = 108.0f;
        static constexpr float hubRadius = 13.0f;

        // Full scale is +3 VU; the reading is proportional to the signal's amplitude, as on
        // a classic meter, so 0 VU sits at 1 / 1.4125 of the sweep.
        static constexpr float fullScaleAmplitude = 1.4125375f;

        const juce::Colour ink (0xff1b1a17);
        const juce::Colour red (0xffcc2222);

        float positionOfVu (float vu)
        {
            // Turns decibels back into amplitude: -20 VU gives 0.1 / 1.4125 = 0.071, 0 VU gives
            // 0.708 and +3 VU gives 1.
            return std::pow (10.0f, vu / 20.0f) / fullScaleAmplitude;
        }

        // Angle clockwise from 12 o'clock for a sweep position of 0 to 1.
        float angleOf (float position)
        {
            // Position 0.5 points straight up, and the whole sweep spans 86 degrees. Positions
            // outside 0 to 1 are not clamped, which the scale uses to place marks beyond its ends.
            return juce::degreesToRadians (-halfSweepDegrees + 2.0f * halfSweepDegrees * position);
        }

        juce::Point<float> onArc (float radius, float angle)
        {
            // juce measures this angle clockwise from 12 o'clock too, so angleOf can be passed on
            // unchanged.
            return pivot.getPointOnCircumference (radius, angle);
        }

        juce::Font dialFont (float height, bool bold)
        {
            return juce::Font (typefaceName, height, bold ? juce::Font::bold : juce::Font::plain);
        }

        // Text on the arc at the given angle, turned to stand along the radius unless upright.
        void drawRadialText (juce::Graphics& g, const juce::String& text, float radius, float angle, float fontHeight, juce::Colour colour, bool upright = false)
        {
            const auto at = onArc (radius, angle);
            // Restores the transform on return; otherwise the rotation would carry over into
            // whatever is drawn next.
            juce::Graphics::ScopedSaveState state (g);
            // Rotates about the text's own centre, so turning it does not move it off its place on
            // the arc.
            g.addTransform (juce::AffineTransform::rotation (upright ? 0.0f : angle, at.x, at.y));
            g.setColour (colour);
            g.setFont (dialFont (fontHeight, true));
            g.drawText (text, juce::Rectangle<float> (40.0f, fontHeight + 2.0f).withCentre (at), juce::Justification::centred, false);
        }

        void drawTick (juce::Graphics& g, float position, float inner, float outer, float thickness, juce::Colour colour)
        {
            const auto angle = angleOf (position);
            g.setColour (colour);
            g.drawLine ({ onArc (inner, angle), onArc (outer, angle) }, thickness);
        }

        void drawArc (juce::Graphics& g, float radius, float from, float to, float thickness, juce::Colour colour)
        {
            juce::Path arc;
            // from and to are sweep positions, not angles, so arcs line up with ticks given the
            // same values.
            arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, angleOf (from), angleOf (to), true);
            g.setColour (colour);
            // Butt ends stop exactly at the given positions, so the ink arc and the red arc meet
            // at 0 VU without overlapping.
            g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }

        void drawVuScale (juce::Graphics& g)
        {
            struct Mark
            {
                float vu;
                const char* text;
            };

            // Labels carry no sign, so 1, 2 and 3 appear on both sides of zero; colour and the two
            // marks at the ends tell them apart.
            static constexpr Mark marks[] {
                { -20.0f, "20" },
                { -10.0f, "10" },
                { -7.0f, "7" },
                { -5.0f, "5" },
                { -3.0f, "3" },
                { -2.0f, "2" },
                { -1.0f, "1" },
                { 0.0f, "0" },
                { 1.0f, "1" },
                { 2.0f, "2" },
                { 3.0f, "3" },
            };

            const auto zero = positionOfVu (0.0f);
            drawArc (g, scaleRadius, positionOfVu (-20.0f), zero, 1.3f, ink);
            // The thicker red arc is moved outwards so that the inner edges nearly match: 106.2 -
            // 2.75 = 103.45 against 104 - 0.65 = 103.35 for the ink arc.
            drawArc (g, scaleRadius + 2.2f, zero, 1.0f, 5.5f, red);

            for (const auto& mark : marks)
            {
                const auto position = positionOfVu (mark.vu);
                // Zero itself stays in ink; red starts above it.
                const auto colour = mark.vu > 0.0f ? red : ink;
                drawTick (g, position, scaleRadius - 1.0f, scaleRadius + 8.0f, 1.6f, colour);
                drawRadialText (g, mark.text, scaleRadius + 14.0f, angleOf (position), 11.0f, colour);
            }

            // Shorter, thinner ticks without labels between the main marks.
            for (const auto vu : { -15.0f, -8.5f, -6.0f, -4.0f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f })
                drawTick (g, positionOfVu (vu), scaleRadius - 1.0f, scaleRadius + 4.5f, 1.0f, vu > 0.0f ? red : ink);

            // Both end marks sit 0.07 of the sweep, about 6 degrees, beyond the scale and stand
            // upright instead of following the arc.
            drawRadialText (g, juce::String::fromUTF8 ("\xe2\x88\x92"), scaleRadius + 8.0f, angleOf (-0.07f), 17.0f, ink, true);
            drawRadialText (g, "+", scaleRadius + 8.0f, angleOf (1.07f), 17.0f, red, true);
        }

        void drawPercentScale (juce::Graphics& g)
        {
            // 100 percent lies at the same position as 0 VU, so the two scales agree under one
            // needle. The percentages are linear in amplitude: 50 falls at 0.354.
            const auto full = 1.0f / fullScaleAmplitude;
            drawArc (g, percentRadius, 0.0f, full, 1.0f, ink);

            for (int percent = 0; percent <= 100; percent += 10)
            {
                const auto position = full * (float) percent / 100.0f;
                // Multiples of 20 get a longer, thicker tick and a number; the tens between them
                // get only a short tick.
                const auto major = percent % 20 == 0;
                drawTick (g, position, percentRadius - (major ? 5.0f : 3.0f), percentRadius, major ? 1.2f : 0.8f, ink);

                if (major)
                    drawRadialText (g, juce::String (percent), percentRadius - 11.0f, angleOf (position), 7.5f, ink);
            }

            drawRadialText (g, "%", percentRadius - 11.0f, angleOf (full + 0.09f), 8.5f, ink);
        }

        void drawFace (juce::Graphics& g)
        {
            // The disc reaches to the bezel's inner radius, so the trim, which starts 1.6 pixels
            // further in, covers its edge.
            const auto dial = juce::Rectangle<float> (bezelInner * 2.0f, bezelInner * 2.0f).withCentre ({ centre, centre });
            g.setColour (juce::Colour (0xfff2e6c6));
            g.fillEllipse (dial);

            drawVuScale (g);
            drawPercentScale (g);

            g.setColour (ink);
            g.setFont (dialFont (13.0f, true).withExtraKerningFactor (0.18f));
            g.drawText ("VU METER", juce::Rectangle<float> (120.0f, 16.0f).withCentre ({ centre, 132.0f }), juce::Justification::centred, false);
        }

        void drawNeedle (juce::Graphics& g, float position)
        {
            const auto angle = angleOf (position);
            juce::Path needle;
            // The needle is outlined pointing straight up with the pivot at the origin, hence the
            // negative y values. It narrows from 4.4 pixels at the base to 1.6 at 45 percent of
            // its length and 1 at the tip.
            needle.startNewSubPath (-2.2f, 0.0f);
            needle.lineTo (-0.8f, -needleLength * 0.45f);
            needle.lineTo (-0.5f, -needleLength);
            needle.lineTo (0.5f, -needleLength);
            needle.lineTo (0.8f, -needleLength * 0.45f);
            needle.lineTo (2.2f, 0.0f);
            needle.closeSubPath();
            // Rotation has to come before the move; the other way round, the needle would swing
            // about the frame's corner.
            const auto placed = juce::AffineTransform::rotation (angle).translated (pivot);

            // A soft shadow on the dial, cast by the lamp at the top left: a filled core with a
            // fainter fringe around it.
            const auto shadowPlace = placed.translated (2.0f, 2.8f);
            g.setColour (juce::Colours::black.withAlpha (0.07f));
            g.strokePath (needle, juce::PathStrokeType (3.0f), shadowPlace);
            g.setColour (juce::Colours::black.withAlpha (0.16f));
            g.fillPath (needle, shadowPlace);

            g.setColour (ink);
            g.fillPath (needle, placed);
        }

        void drawHub (juce::Graphics& g)
        {
            const auto hub = juce::Rectangle<float> (hubRadius * 2.0f, hubRadius * 2.0f).withCentre (pivot);
            g.setColour (juce::Colours::black.withAlpha (0.25f));
            // The hub's own shadow, offset to the lower right like the needle's and slightly
            // larger than the hub.
            g.fillEllipse (hub.translated (1.5f, 2.5f).expanded (1.5f));
            // Runs from light at the upper left to dark at the lower right, in keeping with the
            // lamp's side.
            g.setGradientFill ({ juce::Colour (0xff4a4a4e), hub.getX() + 5.0f, hub.getY() + 3.0f, juce::Colour (0xff050506), hub.getRight() - 3.0f, hub.getBottom(), false });
            g.fillEllipse (hub);
            g.setColour (juce::Colour (0xff000000));
            // Half a pixel inwards keeps the one pixel outline within the disc.
            g.drawEllipse (hub.reduced (0.5f), 1.0f);
            g.setGradientFill ({ juce::Colour (0xff9a9aa0), pivot.x - 2.0f, pivot.y - 2.0f, juce::Colour (0xff1a1a1c), pivot.x + 2.5f, pivot.y + 3.0f, false });
            g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (pivot));
        }

        // A faint crescent of light reflected by the glass, on the lamp's side.
        juce::Image drawGlass()
        {
            const auto dial = juce::Rectangle<float> (bezelInner * 2.0f, bezelInner * 2.0f).withCentre ({ centre, centre });
            juce::Path glass, shadowed;
            glass.addEllipse (dial);
            // The cutting circle has radius 101 and is shifted by about 28.8 pixels, so it covers
            // the dial's lower right completely. At the upper left it leaves a crescent 95 - (101
            // - 28.8) = 22.8 pixels wide at most.
            shadowed.addEllipse (dial.translated (16.0f, 24.0f).expanded (6.0f));
            const auto lit = renderMask (glass, vuFrameSize, vuFrameSize);
            const auto unlit = renderMask (shadowed, vuFrameSize, vuFrameSize);
            Canvas canvas (vuFrameSize, vuFrameSize);

            for (int y = 0; y < vuFrameSize; ++y)
                for (int x = 0; x < vuFrameSize; ++x)
                    canvas.blend (x, y, { { 1.0f, 1.0f, 1.0f }, 0.09f * lit.at (x, y) * (1.0f - unlit.at (x, y)) });

            return canvas.toImage (true);
        }

        float bezelRadiusAt (float x, float y)
        {
            return std::hypot (x - centre, y - centre);
        }

        // A rounded ring rising from the dial's edge and falling away to the outside.
        float bezelHeightAt (float radius)
        {
            // The clamp matters at the dial's edge, where bezelSample also probes half a pixel
            // inside the ring.
            const auto t = juce::jlimit (0.0f, 1.0f, (radius - bezelInner) / (bezelOuter - bezelInner));
            // Starting at 0.15 of the half wave lets the ring begin with a step of about 4 at the
            // dial. The crest of 7 lies near radius 100.6, and the power below 1 rounds the
            // profile.
            return 7.0f * std::pow (std::sin (juce::MathConstants<float>::pi * (0.15f + 0.85f * t)), 0.7f);
        }

        // Lacquered black, with a thin bright trim where the bezel meets the dial.
        std::optional<Vec3> bezelSample (float x, float y)
        {
            const auto r = bezelRadiusAt (x, y);

            // No value means outside the ring, which drawSupersampled counts as missing coverage.
            // This smooths both edges and leaves the dial area transparent.
            if (r < bezelInner - trimWidth || r > bezelOuter)
                return {};

            if (r < bezelInner)
            {
                // The trim is a narrow chamfer facing the dial's centre.
                const Vec3 inward { -0.8f * (x - centre) / r, -0.8f * (y - centre) / r, 1.0f };
                return shadeMetal (inward, { 0.78f, 0.78f, 0.8f }, 0.0f);
            }

            static constexpr float d = 0.5f;
            // The two probes lie one pixel apart, so their difference is already the slope per
            // pixel.
            const auto dzdx = bezelHeightAt (bezelRadiusAt (x + d, y)) - bezelHeightAt (bezelRadiusAt (x - d, y));
            const auto dzdy = bezelHeightAt (bezelRadiusAt (x, y + d)) - bezelHeightAt (bezelRadiusAt (x, y - d));
            const auto n = Vec3 { -dzdx, -dzdy, 1.0f }.normalised();
            const auto env = Light::environment (n);
            const auto shine = 0.9f * Light::specular (n, 90.0f) + 0.12f * Light::specular (n, 9.0f);
            // Squaring the reflection deepens the dark parts: 0.33 becomes 0.11. The sum may
            // exceed 1, which Canvas::toImage clamps.
            return Vec3 { 0.022f, 0.022f, 0.025f } + Vec3 { 0.16f, 0.16f, 0.17f } * (env * env) + Vec3 { 1.0f, 1.0f, 1.0f } * shine;
        }

        // The bezel, with the soft shade it throws on the dial's rim.
        juce::Image drawBezel()
        {
            Canvas canvas (vuFrameSize, vuFrameSize);
            // Samples come relative to the area's corner; as the area starts at 0, 0 they equal
            // the frame coordinates that bezelSample expects.
            drawSupersampled (canvas, { 0, 0, vuFrameSize, vuFrameSize }, 3, bezelSample);

            auto image = canvas.toImage (true);
            juce::Graphics g (image);
            // Ends at the trim's inner edge, so the shade falls on the dial and leaves the trim
            // bright.
            const auto dial = juce::Rectangle<float> ((bezelInner - trimWidth) * 2.0f, (bezelInner - trimWidth) * 2.0f).withCentre ({ centre, centre });
            // Centred a little towards the lower right: the raised bezel shades the dial most on
            // the lamp's side.
            const juce::Point<float> middle { centre + 3.0f, centre + 4.0f };
            juce::ColourGradient shade (juce::Colours::transparentBlack, middle.x, middle.y, juce::Colours::black.withAlpha (0.5f), middle.x, middle.y - dial.getHeight() * 0.5f, true);
            // Stays clear up to 93 percent of the radius, about 86.9 of 93.4 pixels, then darkens
            // quickly. As the middle is offset by 5 pixels, the rim at the upper left reaches the
            // full 0.5 while the one at the lower right gets only about 0.12.
            shade.addColour (0.93, juce::Colours::transparentBlack);
            g.setGradientFill (shade);
            g.fillEllipse (dial);
            return image;
        }
    } // namespace

    juce::Image drawVuStrip()
    {
        juce::Image face (juce::Image::ARGB, vuFrameSize, vuFrameSize, true, juce::SoftwareImageType());
        {
            // The inner scope finishes the drawing context before the face is used as a source
            // image.
            juce::Graphics g (face);
            drawFace (g);
        }

        // Both are the same for every frame, and computing them per pixel is costly, so they are
        // made once ahead of the loop.
        const auto glass = drawGlass();
        const auto bezel = drawBezel();
        juce::Image strip (juce::Image::ARGB, vuFrameSize, vuFrameSize * stripFrames, true, juce::SoftwareImageType());
        juce::Graphics g (strip);

        for (int frame = 0; frame < stripFrames; ++frame)
        {
            // Without restoring the state for each frame, the origin shifts would add up and the
            // clip regions would intersect to nothing.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ({ 0, frame * vuFrameSize });
            // Keeps anything that overhangs, such as a shadow, from spilling into the neighbouring
            // frames.
            g.reduceClipRegion (0, 0, vuFrameSize, vuFrameSize);
            g.drawImageAt (face, 0, 0);
            // Frames are evenly spaced in sweep position, hence in amplitude and not in decibels.
            // The first is 0 and the last is exactly 1; with 5 frames the steps would be 0.25.
            // stripFrames must be at least 2. The hub follows to cover the needle's base, then
            // glass and bezel lie over both.
            drawNeedle (g, (float) frame / (float) (stripFrames - 1));
            drawHub (g);
            g.drawImageAt (glass, 0, 0);
            g.drawImageAt (bezel, 0, 0);
        }

        return strip;
    }
} // namespace Artwork
