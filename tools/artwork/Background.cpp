/*
 * Computes the panel pixel by pixel from its coordinates and two fixed seeds. The sheen is worked
 * out first because it feeds three later steps: it brightens the base colour, strengthens the
 * grain and makes the scratches more visible. Falloff and grain multiply the colour, while
 * scratches are added last, so they are not dimmed by the falloff.
 */
#include "Artwork.h"
#include "Raster.h"

#include <cmath>

namespace Artwork
{
    namespace
    {
        static constexpr int width = 1344;
        static constexpr int height = 768;
        static constexpr std::uint32_t grainSeed = 0x5eed0001u;
        static constexpr std::uint32_t scratchSeed = 0x5eed0002u;

        // Soft light pooled at the top centre, as if from a lamp above the panel.
        float sheenAt (float x, float y)
        {
            // The ellipse is centred 80 pixels above the picture, so the top middle already gets
            // about 0.95, not 1.
            const auto dx = (x - (float) width * 0.5f) / 560.0f;
            const auto dy = (y + 80.0f) / 470.0f;
            return std::exp (-(dx * dx + dy * dy) * 1.6f);
        }

        // Darkening towards the bottom and the sides.
        float falloffAt (float x, float y)
        {
            const auto side = std::abs (x / (float) width - 0.5f) * 2.0f;
            const auto bottom = y / (float) height;
            // Both terms together leave about 0.15 in the bottom corners, so the factor stays
            // positive.
            return 1.0f - 0.45f * smoothStep (0.35f, 1.0f, side) - 0.4f * smoothStep (0.3f, 1.0f, bottom);
        }

        // Sparse hairline scratches along the brushing direction.
        float scratchAt (int x, int y)
        {
            const auto row = (std::uint32_t) y;

            // Keyed by the row alone, so all pixels of a row agree on its single scratch or on
            // having none.
            if (hash01 (row, 1u, scratchSeed) > 0.12f)
                return 0.0f;

            const auto centre = hash01 (row, 2u, scratchSeed) * (float) width;
            const auto halfLength = 60.0f + hash01 (row, 3u, scratchSeed) * 260.0f;
            const auto t = std::abs ((float) x - centre) / halfLength;
            return t < 1.0f ? (1.0f - t * t) * (0.004f + 0.012f * hash01 (row, 4u, scratchSeed)) : 0.0f;
        }
    } // namespace

    juce::Image drawBackground()
    {
        const auto base = rgbOf (0xff0b0b0f);
        const Vec3 sheenColour { 0.24f, 0.24f, 0.255f };
        Canvas canvas (width, height);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto fx = (float) x;
                const auto fy = (float) y;
                const auto sheen = sheenAt (fx, fy);
                const auto grain = brushedGrain (fx, y, grainSeed);
                auto colour = (base + sheenColour * sheen) * falloffAt (fx, fy);
                // The grain's weight runs from 0.07 in the dark to 0.23 under full sheen.
                colour = colour * (1.0f + (0.07f + 0.16f * sheen) * grain);
                const auto lift = scratchAt (x, y) * (1.0f + 3.0f * sheen);
                canvas.blend (x, y, { colour + Vec3 { lift, lift, lift }, 1.0f });
            }
        }

        return canvas.toImage (false);
    }
} // namespace Artwork
