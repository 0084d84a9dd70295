/*
 * Builds both logos in the same stages: vector strokes become coverage masks, blurred masks serve
 * as heights, and the slopes of those heights are shaded as metal. The finished layers and their
 * soft shadows are blended onto one canvas from back to front, so the order of the blend calls
 * decides what covers what. The header sorts its letters into a silver and a gold mask as it walks
 * along the word. The emblem instead splits its letter forms by quadrant, so that one part is
 * blended before the ring and the other after it.
 */
#include "Artwork.h"
#include "Raster.h"

#include <cmath>
#include <functional>

namespace Artwork
{
    namespace
    {
        const Vec3 silver { 0.9f, 0.91f, 0.94f };
        const Vec3 gold { 1.0f, 0.78f, 0.12f };

        using Point = juce::Point<float>;

        // A stroke along a polyline with flat ends, its corners rounded when cornerRadius > 0.
        juce::Path polylineStroke (std::initializer_list<Point> points, float thickness, float cornerRadius)
        {
            juce::Path line;
            auto first = true;

            for (auto p : points)
            {
                if (first)
                    line.startNewSubPath (p);
                else
                    line.lineTo (p);

                first = false;
            }

            // The centre line is rounded before it is stroked; rounding the finished outline would
            // also soften the flat ends.
            if (cornerRadius > 0.0f)
                line = line.createPathWithRoundedCorners (cornerRadius);

            juce::Path outline;
            juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, line);
            return outline;
        }

        // A curved blade along a quadratic curve, its width a function of the curve's parameter.
        juce::Path taperedCurve (Point start, Point control, Point end, const std::function<float (float)>& widthAt)
        {
            static constexpr int steps = 64;
            std::vector<Point> left, right;

            // Runs to steps inclusive, giving 65 points a side, so that the curve's end at t = 1
            // is part of the blade.
            for (int i = 0; i <= steps; ++i)
            {
                const auto t = (float) i / (float) steps;
                // a and b slide along the two legs of the control polygon, and p slides between
                // them. The line from a to b is tangent to the curve at p, so the direction needed
                // for the width comes without a separate derivative.
                const auto a = start + (control - start) * t;
                const auto b = control + (end - control) * t;
                const auto p = a + (b - a) * t;
                const auto tangent = b - a;
                // The lower limit avoids a division by zero where a and b coincide.
                const auto normal = Point (-tangent.y, tangent.x) / juce::jmax (0.001f, tangent.getDistanceFromOrigin());
                const auto halfWidth = 0.5f * widthAt (t);
                left.push_back (p + normal * halfWidth);
                right.push_back (p - normal * halfWidth);
            }

            juce::Path blade;
            blade.startNewSubPath (left.front());

            for (size_t i = 1; i < left.size(); ++i)
                blade.lineTo (left[i]);

            // The right side is walked backwards, so the outline goes round the blade instead of
            // crossing over at its tip.
            for (auto it = right.rbegin(); it != right.rend(); ++it)
                blade.lineTo (*it);

            blade.closeSubPath();
            return blade;
        }

        // Joins two shapes without adding up their overlap: coverages of 0.6 and 0.7 give 0.7, so
        // soft edges stay at or below 1. The loops follow a's size, so b must be at least as
        // large.
        Plane maximum (const Plane& a, const Plane& b)
        {
            Plane result (a.width, a.height);

            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    result.at (x, y) = juce::jmax (a.at (x, y), b.at (x, y));

            return result;
        }

        // Bevelled metal: the blurred coverage is the height, so every edge rounds off
        // over a few pixels while the flat top keeps the brushed grain.
        Canvas shadeLayer (const Plane& mask, const Plane& height, float bevelStrength,
                           const std::function<Vec3 (int, int)>& tintAt, float grainAmount, std::uint32_t grainSeed)
        {
            Canvas canvas (mask.width, mask.height);

            for (int y = 0; y < mask.height; ++y)
            {
                for (int x = 0; x < mask.width; ++x)
                {
                    const auto coverage = mask.at (x, y);

                    if (coverage <= 0.0f)
                        continue;

                    // The height is separate from the mask and may describe a larger shape; a mask
                    // edge that is merely a cut through that shape then gets no bevel.
                    const auto n = normalAt (height, x, y, bevelStrength);
                    const auto colour = shadeMetal (n, tintAt (x, y), grainAmount * brushedGrain ((float) x, y, grainSeed));
                    canvas.blend (x, y, { colour, coverage });
                }
            }

            return canvas;
        }

        // A soft dark halo under a shape, moved down and to the right, away from the lamp;
        // when a receiving mask is given, only the part that falls on it.
        Canvas shadowOf (const Plane& mask, int radius, int dx, int dy, float strength, const Plane* onto = nullptr)
        {
            // The blur spreads the shadow past the shape's outline, so the caller has to blend it
            // before the shape that casts it.
            const auto soft = blurred (mask, radius);
            Canvas canvas (mask.width, mask.height);

            for (int y = 0; y < mask.height; ++y)
            {
                for (int x = 0; x < mask.width; ++x)
                {
                    const auto receiving = onto != nullptr ? onto->at (x, y) : 1.0f;
                    // Reading at (x - dx, y - dy) moves the shadow by (+dx, +dy): with offsets 2
                    // and 3, pixel (10, 10) takes its darkness from (8, 7). Near the top and left
                    // edges the position falls outside the mask, hence the clamped read.
                    canvas.blend (x, y, { {}, strength * receiving * soft.clampedAt (x - dx, y - dy) });
                }
            }

            return canvas;
        }

        // Chrome-like shading over the height of the letters: bright above, a darker band
        // just under the middle, lighter again towards the bottom.
        float capsLight (float v)
        {
            // A bell-shaped dip centred at 0.56 of the letter height. The result is 2.2 at the
            // top, about 1.5 in the dip and about 1.9 at the bottom.
            const auto horizon = std::exp (-std::pow ((v - 0.56f) * 5.5f, 2.0f));
            return 2.2f - 0.6f * v - 0.35f * horizon + 0.3f * smoothStep (0.7f, 1.0f, v);
        }

        //==============================================================================
        static constexpr int headerWidth = 700;
        static constexpr int headerHeight = 108;
        // Caps run from y = 13 to 91, which leaves room below for the shadow's offset and blur.
        static constexpr float capTop = 13.0f;
        static constexpr float capHeight = 78.0f;
        static constexpr float stroke = 18.0f;
        static constexpr float corner = 16.0f;
        static constexpr float letterGap = 17.0f;

        struct Letter
        {
            juce::juce_wchar glyph;
            float width;
        };

        // The order carries meaning: drawHeaderLogo gives the first E the chevron and makes the
        // last entry gold. The widths add up to 558 and the seven gaps to 119, so the word takes
        // 677 of the 700 pixels.
        static constexpr Letter wordmark[] {
            { 'K', 72.0f },
            { 'E', 64.0f },
            { 'S', 72.0f },
            { 'T', 68.0f },
            { 'R', 72.0f },
            { 'U', 72.0f },
            { 'N', 74.0f },
            { 'E', 64.0f },
        };

        // The letters' strokes in a box of the given width whose top left is the origin.
        juce::Path letterPath (juce::juce_wchar glyph, float w, bool chevronArm)
        {
            // l, r, top and bottom are centre lines set in by half a stroke, so the stroke's outer
            // edge lies flush with the box: 9 pixels in for an 18 pixel stroke.
            const auto l = stroke * 0.5f;
            const auto r = w - stroke * 0.5f;
            const auto top = stroke * 0.5f;
            const auto bottom = capHeight - stroke * 0.5f;
            const auto mid = capHeight * 0.5f;
            // Ends at this depth, like those at -8, lie outside the box on purpose; limiting the
            // letter to its box then leaves a straight edge on the cap line or baseline, even
            // under a slanted stroke.
            const auto over = capHeight + 8.0f;
            juce::Path path;

            switch (glyph)
            {
                case 'K':
                    path.addPath (polylineStroke ({ { l, -8.0f }, { l, over } }, stroke, 0.0f));
                    path.addPath (polylineStroke ({ { l + 2.0f, mid + 3.0f }, { w + 6.0f, -10.0f } }, stroke * 1.05f, 0.0f));
                    path.addPath (polylineStroke ({ { l + stroke * 1.1f, mid - 4.0f }, { w + 6.0f, over + 2.0f } }, stroke * 1.05f, 0.0f));
                    break;

                case 'E':
                    path.addPath (polylineStroke ({ { w, top }, { l, top }, { l, bottom }, { w, bottom } }, stroke, corner * 0.5f));

                    // The chevron is left to a path of its own because it belongs in the gold mask
                    // while this E is silver.
                    if (! chevronArm)
                        path.addPath (polylineStroke ({ { l, mid }, { w - 6.0f, mid } }, stroke, 0.0f));
                    break;

                case 'S':
                    path.addPath (polylineStroke ({ { w, top }, { l, top }, { l, mid }, { r, mid }, { r, bottom }, { 0.0f, bottom } }, stroke, corner));
                    break;

                case 'T':
                    path.addPath (polylineStroke ({ { 0.0f, top }, { w, top } }, stroke, 0.0f));
                    path.addPath (polylineStroke ({ { w * 0.5f, top }, { w * 0.5f, over } }, stroke, 0.0f));
                    break;

                case 'R':
                    // One line draws stem and bowl and comes back to the stem at mid height; the
                    // leg is a separate stroke because it has to stay straight.
                    path.addPath (polylineStroke ({ { l, over }, { l, top }, { r, top }, { r, mid }, { l, mid } }, stroke, corner));
                    path.addPath (polylineStroke ({ { w * 0.42f, mid }, { w + 4.0f, over + 6.0f } }, stroke * 1.05f, 0.0f));
                    break;

                case 'U':
                    path.addPath (polylineStroke ({ { l, -8.0f }, { l, bottom }, { r, bottom }, { r, -8.0f } }, stroke, corner));
                    break;

                case 'N':
                    // The diagonal's ends are pushed 4 pixels outwards, and the corners stay sharp
                    // because no rounding is asked for.
                    path.addPath (polylineStroke ({ { l, over }, { l, top - 4.0f }, { r, bottom + 4.0f }, { r, -8.0f } }, stroke, 0.0f));
                    break;

                // A glyph without a case yields no strokes, though drawHeaderLogo would still
                // advance by its width.
                default:
                    break;
            }

            return path;
        }

        // The gold chevron that stands in for the first E's middle arm.
        juce::Path chevron (float x, float w)
        {
            // Unlike letterPath this works in picture coordinates, with capTop already added, so
            // the result must not be translated again.
            const auto mid = capTop + capHeight * 0.5f;
            // Starts one pixel inside the stem's right edge, so no gap opens between gold and
            // silver.
            const auto left = x + stroke - 1.0f;
            return polylineStroke ({ { left, mid - 12.0f }, { x + w - 4.0f, mid }, { left, mid + 12.0f } }, stroke * 0.75f, 0.0f);
        }

        float wordmarkWidth()
        {
            // Starting at minus one gap cancels the one the loop adds after the last letter.
            auto total = -letterGap;

            for (const auto& letter : wordmark)
                total += letter.width + letterGap;

            return total;
        }
        //==============================================================================
        static constexpr int emblemWidth = 320;
        static constexpr int emblemHeight = 251;
        static constexpr Point ringCentre { 150.0f, 125.5f };
        static constexpr float ringOuter = 92.0f;
        static constexpr float ringInner = 64.0f;

        Plane ringMask()
        {
            juce::Path ring;
            ring.addEllipse (juce::Rectangle<float> (ringOuter * 2.0f, ringOuter * 2.0f).withCentre (ringCentre));
            ring.addEllipse (juce::Rectangle<float> (ringInner * 2.0f, ringInner * 2.0f).withCentre (ringCentre));
            // Even-odd filling turns the inner ellipse into a hole; with the non-zero rule two
            // ellipses wound the same way would give a solid disc.
            ring.setUsingNonZeroWinding (false);
            return renderMask (ring, emblemWidth, emblemHeight);
        }

        // The K: a slightly bowed stem and two blades sweeping out to the right.
        juce::Path stemPath()
        {
            // The control point pulls the middle of the stem left to x = 103, and the width swells
            // from 13.6 at the tips to 34 there.
            return taperedCurve ({ 114.0f, 6.0f }, { 92.0f, 125.5f }, { 114.0f, 245.0f },
                                 [] (float t) { return 34.0f * (0.4f + 0.6f * std::sin (juce::MathConstants<float>::pi * t)); });
        }

        juce::Path armPath (bool upper)
        {
            // The sign mirrors the blade about y = 125.5. The roots start just 6 pixels off that
            // line with a width of 30, so the two blades overlap and merge at the stem.
            const auto sign = upper ? -1.0f : 1.0f;
            return taperedCurve ({ 104.0f, 125.5f + sign * 6.0f }, { 197.0f, 125.5f + sign * 12.0f }, { 298.0f, 125.5f + sign * 118.0f },
                                 [] (float t) { return 30.0f - 21.0f * t; });
        }

        // A small four-pointed star inside the ring, between the blades.
        juce::Path sparkPath()
        {
            const Point c { 196.0f, 125.5f };
            juce::Path star;
            star.startNewSubPath (c.x, c.y - 17.0f);
            // Control points close to the centre pull the sides inwards, which leaves four thin
            // tips. The right tip at x = 208 stays clear of the ring, whose inner edge is at 214.
            star.quadraticTo (c.x + 2.5f, c.y - 2.5f, c.x + 12.0f, c.y);
            star.quadraticTo (c.x + 2.5f, c.y + 2.5f, c.x, c.y + 17.0f);
            star.quadraticTo (c.x - 2.5f, c.y + 2.5f, c.x - 12.0f, c.y);
            star.quadraticTo (c.x - 2.5f, c.y - 2.5f, c.x, c.y - 17.0f);
            star.closeSubPath();
            return star;
        }

        // The letters lie over the ring in the upper left (the stem's top) and the lower right
        // (the lower blade), and under it elsewhere, so the two interlock.
        Plane overRingPart (const Plane& mask, bool over)
        {
            auto result = mask;

            for (int y = 0; y < mask.height; ++y)
            {
                for (int x = 0; x < mask.width; ++x)
                {
                    const auto upperLeft = (float) x < ringCentre.x && (float) y < ringCentre.y;
                    const auto lowerRight = (float) x >= ringCentre.x && (float) y >= ringCentre.y;

                    // Calls with true and false are exact complements: a pixel is kept by one and
                    // cleared by the other, so together they give back the whole mask with no
                    // overlap or gap.
                    if ((upperLeft || lowerRight) != over)
                        result.at (x, y) = 0.0f;
                }
            }

            return result;
        }

        // A thick ring with a round cross-section, brushed around its circumference.
        Canvas shadeRing (const Plane& mask)
        {
            Canvas canvas (emblemWidth, emblemHeight);
            const auto middle = (ringOuter + ringInner) * 0.5f;
            const auto halfWidth = (ringOuter - ringInner) * 0.5f;

            for (int y = 0; y < emblemHeight; ++y)
            {
                for (int x = 0; x < emblemWidth; ++x)
                {
                    const auto coverage = mask.at (x, y);

                    if (coverage <= 0.0f)
                        continue;

                    const Point p ((float) x + 0.5f, (float) y + 0.5f);
                    const auto offset = p - ringCentre;
                    const auto radius = offset.getDistanceFromOrigin();
                    // Runs from -1 at the inner edge over 0 in the middle to 1 at the outer edge;
                    // radius 85 gives 0.5. With the limit, tilt stays below 0.83, so the square
                    // root below has a positive argument and the normal keeps facing the viewer.
                    const auto across = juce::jlimit (-0.97f, 0.97f, (radius - middle) / halfWidth);
                    const auto radial = offset / juce::jmax (0.001f, radius);
                    const auto tilt = across * 0.85f;
                    // The round cross-section is known exactly, so the normal comes from the
                    // geometry and no blurred height is needed.
                    const Vec3 n { radial.x * tilt, radial.y * tilt, std::sqrt (1.0f - tilt * tilt) };
                    // Angle times the middle radius of 78 is a length in pixels along the ring.
                    // Using it as the grain's running direction, with the radius choosing the row,
                    // bends the brushing around the ring.
                    const auto along = std::atan2 (offset.y, offset.x) * middle;
                    const auto grain = brushedGrain (along, (int) (radius * 1.5f), 0x20604u);
                    canvas.blend (x, y, { shadeMetal (n, silver * 1.35f, grain), coverage });
                }
            }

            return canvas;
        }
    } // namespace

    juce::Image drawHeaderLogo()
    {
        Plane silverMask (headerWidth, headerHeight);
        Plane goldMask (headerWidth, headerHeight);
        // Centres the word, which leaves a margin of 11.5 pixels on either side.
        auto x = ((float) headerWidth - wordmarkWidth()) * 0.5f;
        auto firstE = true;

        for (size_t i = 0; i < std::size (wordmark); ++i)
        {
            const auto& letter = wordmark[i];
            const auto isChevronE = letter.glyph == 'E' && firstE;
            const auto isLast = i + 1 == std::size (wordmark);
            const auto box = juce::Rectangle<float> (x, capTop, letter.width, capHeight);
            auto placed = letterPath (letter.glyph, letter.width, isChevronE);
            placed.applyTransform (juce::AffineTransform::translation (x, capTop));
            // The strokes overshoot the box, so it is handed over as the limit that trims the
            // letter flush.
            const auto letterMask = renderMask (placed, headerWidth, headerHeight, box);

            if (isLast)
                goldMask = maximum (goldMask, letterMask);
            else
                silverMask = maximum (silverMask, letterMask);

            if (isChevronE)
            {
                goldMask = maximum (goldMask, renderMask (chevron (x, letter.width), headerWidth, headerHeight, box));
                // Cleared after the first E, so the one at the end gets its ordinary middle arm.
                firstE = false;
            }

            x += letter.width + letterGap;
        }

        auto tintOf = [] (Vec3 tint) {
            // The tint is captured by value because the returned function is used after tintOf has
            // finished. Row 13 maps to 0 and row 91 to 1 for capsLight.
            return [tint] (int, int y) { return tint * capsLight (((float) y - capTop) / capHeight); };
        };

        Canvas canvas (headerWidth, headerHeight);
        // One shadow is cast from the union of both masks, so it does not double up where gold
        // meets silver, nor does one metal darken the other.
        const auto all = maximum (silverMask, goldMask);
        canvas.blend (shadowOf (all, 3, 2, 3, 0.45f));
        canvas.blend (shadeLayer (silverMask, blurred (silverMask, 1), 5.0f, tintOf (silver), 1.0f, 0x10601u));
        // Gold follows silver, so the chevron covers the stem where the two overlap.
        canvas.blend (shadeLayer (goldMask, blurred (goldMask, 1), 5.0f, tintOf (gold), 1.0f, 0x10602u));
        return canvas.toImage (true);
    }

    juce::Image drawBypassLogo()
    {
        Canvas canvas (emblemWidth, emblemHeight);
        const auto ring = ringMask();
        const auto letters = maximum (renderMask (stemPath(), emblemWidth, emblemHeight),
                                      maximum (renderMask (armPath (true), emblemWidth, emblemHeight),
                                               renderMask (armPath (false), emblemWidth, emblemHeight)));
        const auto spark = renderMask (sparkPath(), emblemWidth, emblemHeight);
        // Taken from the whole letters before they are split, and used for both parts below.
        // Heights blurred from the parts themselves would show a false bevel along the quadrant
        // borders.
        const auto letterHeight = blurred (letters, 3);
        const auto over = overRingPart (letters, true);
        const auto under = overRingPart (letters, false);

        // Brightness falls evenly from 1.7 at the top to about 1.1 at the bottom; the parts share
        // this tint, so their colour matches across the split.
        auto goldTint = [] (int, int y) { return gold * (1.7f - 0.6f * (float) y / (float) emblemHeight); };

        canvas.blend (shadowOf (maximum (maximum (ring, letters), spark), 4, 3, 4, 0.4f));
        canvas.blend (shadeLayer (under, letterHeight, 8.0f, goldTint, 0.3f, 0x20601u));
        // Limited to the letters beneath the ring: the background already has its darkness from
        // the first shadow and would otherwise get it twice.
        canvas.blend (shadowOf (ring, 2, 2, 3, 0.6f, &under));
        canvas.blend (shadeRing (ring));
        // Has to come after the ring, since it falls on the ring's surface, and before the letter
        // parts that cast it.
        canvas.blend (shadowOf (over, 2, 2, 3, 0.6f, &ring));
        canvas.blend (shadeLayer (over, letterHeight, 8.0f, goldTint, 0.3f, 0x20602u));
        // The star is small and thin, so its height uses a smaller blur than the letters' 3.
        canvas.blend (shadeLayer (spark, blurred (spark, 2), 8.0f, goldTint, 0.3f, 0x20603u));
        return canvas.toImage (true);
    }
} // namespace Artwork
