/*
 * Renders the knob as a height field, with no stored shape: each sample inside the outline is
 * turned into radius and angle, its slope is taken from neighbouring heights, and the slope is
 * lit. The rotation is subtracted in toPolar, so whatever works from the polar angle, such as
 * flutes and pointer, turns with the knob. Sheen and glints use the plain sample position and
 * therefore stand still. The strip repeats this for each frame with a new rotation and nothing
 * carried over from the one before.
 */
#include "Artwork.h"
#include "Raster.h"

#include <cmath>

namespace Artwork
{
    namespace
    {
        // Geometry in frame pixels around the frame's centre; heights in pixels too, so the
        // slopes that light the surface are true to the drawn shape.
        static constexpr float centre = (float) knobFrameSize * 0.5f;
        // Must be a whole number, or the flute pattern would not meet itself after a full turn.
        static constexpr int flutes = 24;
        static constexpr float recessRadius = 31.0f;
        static constexpr float faceRadius = 48.0f;
        // With lobeBulge added the crests reach 72.1, which keeps them inside the frame's half
        // width of 75.
        static constexpr float rimRadius = 69.5f;
        static constexpr float lobeBulge = 2.6f;
        static constexpr float pointerInner = 37.0f;
        static constexpr float pointerOuter = 67.0f;
        static constexpr float pointerHalfWidth = 2.6f;
        static constexpr int oversampling = 3;

        // Rotation of frame 0 and of the last frame, clockwise from 12 o'clock.
        static constexpr float startDegrees = -145.0f;
        static constexpr float sweepDegrees = 290.0f;

        struct Polar
        {
            float radius, angle;
        };

        // Angle measured clockwise from 12 o'clock, in the knob's own turning frame.
        Polar toPolar (float x, float y, float rotation)
        {
            const auto dx = x - centre;
            const auto dy = y - centre;
            // Image y grows downwards, hence -dy: a point straight above the centre gives 0 and
            // one to its right gives 90 degrees. The difference is not wrapped back into one turn,
            // so users of the angle must be periodic, as lobeAt and the sine and cosine in
            // pointerCoverage are.
            return { std::sqrt (dx * dx + dy * dy), std::atan2 (dx, -dy) - rotation };
        }

        // 0 in a flute's groove, 1 on the crest between two grooves; a crest sits at angle 0,
        // under the pointer.
        float lobeAt (float angle)
        {
            // Flutes are 15 degrees apart. Angle 0 gives phase 0.5 and so the crest; 7.5 degrees
            // gives phase 0, the groove.
            const auto turns = angle * (float) flutes / juce::MathConstants<float>::twoPi + 0.5f;
            const auto phase = turns - std::floor (turns);
            return std::sqrt (std::sin (juce::MathConstants<float>::pi * phase));
        }

        // Serves both as the cut-off in drawFrame and as the place where heightAt rounds the
        // surface down, so outline and shading agree.
        float edgeRadius (float angle)
        {
            return rimRadius + lobeBulge * lobeAt (angle);
        }

        // Builds the profile from the centre outwards: a shallow dish, a step up to the face, a
        // slight fall across it, a small step at its edge, then a skirt that curves down to the
        // fluted rim. The steps are smooth ramps because surfaceNormal differentiates this
        // function and a sudden jump would show as a hard line.
        float heightAt (Polar p)
        {
            const auto r = p.radius;
            auto z = 11.0f + 0.6f * juce::jmin (1.0f, r / recessRadius) * juce::jmin (1.0f, r / recessRadius);
            z += 3.4f * smoothStep (recessRadius - 0.5f, recessRadius + 2.0f, r);
            z -= 0.02f * juce::jmax (0.0f, r - recessRadius - 2.5f);
            z -= 1.2f * smoothStep (faceRadius - 1.5f, faceRadius + 0.5f, r);
            // The limit matters inside the face, where the quotient is negative and a fractional
            // power of it would be NaN.
            z -= 7.0f * std::pow (juce::jlimit (0.0f, 1.0f, (r - faceRadius) / (rimRadius + 3.0f - faceRadius)), 1.6f);
            // The bracket runs from -1 to 0, so flutes only cut into the skirt, and they fade in
            // between radius 49 and 57 to leave the face round.
            z += 2.4f * (lobeAt (p.angle) - 1.0f) * smoothStep (faceRadius + 1.0f, faceRadius + 9.0f, r);
            const auto edge = edgeRadius (p.angle);
            z -= 4.0f * smoothStep (edge - 3.0f, edge, r);
            return z;
        }

        // Distance to a line segment from pointerInner to pointerOuter, which gives the mark
        // rounded ends. At angle 0 and radius 69.6 the distance is 2.6, the middle of the soft
        // edge. On the opposite side the along value is negative and clamps to 37, far away, so no
        // second mark appears.
        float pointerCoverage (Polar p)
        {
            const auto along = p.radius * std::cos (p.angle);
            const auto across = std::abs (p.radius * std::sin (p.angle));
            const auto clampedAlong = juce::jlimit (pointerInner, pointerOuter, along);
            const auto dAlong = along - clampedAlong;
            const auto distance = std::sqrt (dAlong * dAlong + across * across);
            return 1.0f - smoothStep (pointerHalfWidth - 0.5f, pointerHalfWidth + 0.5f, distance);
        }

        // Central differences over one pixel, taken along the image axes rather than the knob's.
        // The normal is thus already in the lamp's frame and needs no turning back.
        Vec3 surfaceNormal (float x, float y, float rotation)
        {
            static constexpr float d = 0.5f;
            const auto dzdx = heightAt (toPolar (x + d, y, rotation)) - heightAt (toPolar (x - d, y, rotation));
            const auto dzdy = heightAt (toPolar (x, y + d, rotation)) - heightAt (toPolar (x, y - d, rotation));
            return Vec3 { -dzdx / (2.0f * d), -dzdy / (2.0f * d), 1.0f }.normalised();
        }

        // Fine concentric turning marks on the face: a lit band that points towards the lamp
        // and stays put while the knob turns.
        float spunSheen (float x, float y, float radius)
        {
            const auto key = Light::keyDirection();
            const auto lampAngle = std::atan2 (key.x, -key.y);
            const auto angle = std::atan2 (x - centre, -(y - centre));
            // The absolute value lights the band on both sides of the centre; 45 degrees off the
            // lamp's direction it is down to a quarter.
            const auto band = std::pow (std::abs (std::cos (angle - lampAngle)), 4.0f);
            const auto rings = 0.75f + 0.25f * valueNoise (radius * 2.5f, 3u, 0x4b0bu);
            const auto onFace = smoothStep (recessRadius + 3.0f, recessRadius + 5.0f, radius)
                                * (1.0f - smoothStep (faceRadius - 3.0f, faceRadius, radius));
            return 0.13f * band * rings * onFace;
        }

        // The lamp's small reflections on the rim, at the upper left; they stay where the
        // lamp puts them while the flutes turn beneath them.
        float glintDots (float x, float y, float lobe)
        {
            struct Dot
            {
                float degrees, radius, size;
            };

            // These radii lie beyond 57, where the flutes have full depth, so the dimming by lobe
            // below matches real grooves.
            static constexpr Dot dots[] { { -62.0f, 58.0f, 1.9f }, { -44.0f, 61.0f, 1.6f }, { -27.0f, 57.5f, 1.7f }, { -80.0f, 61.5f, 1.3f } };
            float sum = 0.0f;

            for (const auto& dot : dots)
            {
                const auto angle = juce::degreesToRadians (dot.degrees);
                const auto dx = x - (centre + dot.radius * std::sin (angle));
                const auto dy = y - (centre - dot.radius * std::cos (angle));
                sum += std::exp (-(dx * dx + dy * dy) / (dot.size * dot.size));
            }

            return 0.85f * sum * (0.55f + 0.45f * lobe);
        }

        Vec3 shadeSample (float x, float y, float rotation)
        {
            const auto p = toPolar (x, y, rotation);
            const auto n = surfaceNormal (x, y, rotation);
            const auto diffuse = Light::diffuse (n);
            const auto glint = 0.8f * Light::specular (n, 260.0f) + 0.06f * Light::specular (n, 10.0f);

            const Vec3 plastic { 0.036f, 0.037f, 0.042f };
            // An environment value below 0.28 takes light away instead of adding it.
            auto colour = plastic * (0.45f + 1.1f * diffuse) + Vec3 { 0.08f, 0.08f, 0.088f } * (Light::environment (n) - 0.28f);
            colour = colour * (1.0f - 0.35f * (1.0f - smoothStep (recessRadius - 4.0f, recessRadius, p.radius)));

            // A weak back light from the lower right keeps the rim's outline readable there.
            const auto backLight = std::pow (juce::jmax (0.0f, n.dot (Vec3 { 0.6f, 0.6f, 0.35f }.normalised())), 3.0f);
            colour = colour + Vec3 { 0.13f, 0.13f, 0.145f } * backLight;
            colour = colour + Vec3 { 1.0f, 1.0f, 1.0f } * (glint + spunSheen (x, y, p.radius) + glintDots (x, y, lobeAt (p.angle)));

            const Vec3 paint { 0.86f, 0.87f, 0.89f };
            const auto painted = paint * (0.55f + 0.55f * diffuse) + Vec3 { 1.0f, 1.0f, 1.0f } * (0.4f * Light::specular (n, 30.0f));
            // The paint goes on last and has its own highlight, so the plastic's glints do not
            // shine through the pointer.
            return mix (colour, painted, pointerCoverage (p));
        }

        void drawFrame (Canvas& canvas, int frameIndex)
        {
            // Dividing by 127 rather than 128 lets the last frame reach exactly +145 degrees;
            // frame 64 stands about 1.1 degrees past 12 o'clock.
            const auto position = (float) frameIndex / (float) (stripFrames - 1);
            const auto rotation = juce::degreesToRadians (startDegrees + sweepDegrees * position);
            // The rectangle places the frame in the strip; the shading functions measure from (75,
            // 75) and so need coordinates local to it.
            const juce::Rectangle<int> frame (0, frameIndex * knobFrameSize, knobFrameSize, knobFrameSize);

            drawSupersampled (canvas, frame, oversampling, [rotation] (float x, float y) -> std::optional<Vec3> {
                const auto p = toPolar (x, y, rotation);

                if (p.radius >= edgeRadius (p.angle))
                    return {};

                return shadeSample (x, y, rotation);
            });
        }
    } // namespace

    juce::Image drawKnobStrip()
    {
        Canvas canvas (knobFrameSize, knobFrameSize * stripFrames);

        for (int frame = 0; frame < stripFrames; ++frame)
            drawFrame (canvas, frame);

        return canvas.toImage (true);
    }
} // namespace Artwork
