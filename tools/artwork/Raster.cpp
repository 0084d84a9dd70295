/*
 * Turns shapes and surface normals into float pixels, composites them and hands the result on as a
 * juce image or a PNG file. Plane carries one channel of samples, which blurred and normalAt read;
 * normals feed the Light functions, and shadeMetal combines those into a colour. Canvas stores
 * premultiplied pixels while blend and get exchange straight alpha, so the conversion happens only
 * at that border. The noise functions depend on nothing but their arguments, so equal seeds repeat
 * equal grain. Normals use picture axes: x to the right, y down, z towards the viewer.
 */
#include "Raster.h"

#include <cmath>

namespace Artwork
{
    Vec3 Vec3::normalised() const noexcept
    {
        const auto length = std::sqrt (dot (*this));
        // A zero vector has no direction, so it becomes the normal of a flat surface facing the
        // viewer instead of dividing by zero.
        return length > 0.0f ? *this * (1.0f / length) : Vec3 { 0.0f, 0.0f, 1.0f };
    }

    Vec3 rgbOf (juce::uint32 argb)
    {
        // The alpha byte takes no part in the result; callers that need it must carry it
        // separately.
        const juce::Colour c (argb);
        return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() };
    }

    Vec3 mix (Vec3 a, Vec3 b, float t)
    {
        // t is not clamped: values outside 0 to 1 extrapolate beyond a or b.
        return a + (b - a) * t;
    }

    float smoothStep (float edge0, float edge1, float x)
    {
        // The edges may be given in descending order, which makes the ramp fall as x grows;
        // Light::environment relies on this. With edges 0.15 and -0.75, x = -0.3 gives t = -0.45 /
        // -0.9 = 0.5. The edges must differ, as their difference is the divisor.
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    //==============================================================================
    Plane::Plane (int widthToUse, int heightToUse, float fill)
        : width (widthToUse),
          height (heightToUse),
          values ((size_t) widthToUse * (size_t) heightToUse, fill)
    {
    }

    float Plane::clampedAt (int x, int y) const
    {
        // Needs a plane of at least one pixel each way, since otherwise there is no valid edge to
        // clamp to.
        return at (juce::jlimit (0, width - 1, x), juce::jlimit (0, height - 1, y));
    }

    Plane renderMask (const juce::Path& path, int width, int height, juce::Rectangle<float> clip)
    {
        juce::Image image (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);

            // An empty rectangle, the default, means no clipping rather than an empty mask. Other
            // clips are rounded to whole pixels, so their edges are hard even when the path's own
            // edges are soft.
            if (! clip.isEmpty())
                g.reduceClipRegion (clip.toNearestInt());

            g.setColour (juce::Colours::white);
            g.fillPath (path);
        }

        Plane mask (width, height);
        // The drawing context has ended its scope by now, so the finished coverage is what gets
        // read. One byte per pixel maps 0 to 255 onto 0 to 1.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mask.at (x, y) = (float) *data.getPixelPointer (x, y) / 255.0f;

        return mask;
    }

    namespace
    {
        // One box pass along rows or columns, with the edges clamped.
        Plane boxPass (const Plane& source, int radius, bool horizontal)
        {
            Plane result (source.width, source.height);
            const auto length = horizontal ? source.width : source.height;
            const auto lines = horizontal ? source.height : source.width;
            const auto scale = 1.0f / (float) (2 * radius + 1);

            for (int line = 0; line < lines; ++line)
            {
                // Clamping here repeats the edge sample for reads past either end, so the window
                // always holds 2 * radius + 1 values and the fixed scale stays right at the
                // borders.
                auto read = [&] (int i) {
                    i = juce::jlimit (0, length - 1, i);
                    return horizontal ? source.at (i, line) : source.at (line, i);
                };

                float sum = 0.0f;

                // Fill the window centred on index 0; from there it only slides.
                for (int i = -radius; i <= radius; ++i)
                    sum += read (i);

                for (int i = 0; i < length; ++i)
                {
                    (horizontal ? result.at (i, line) : result.at (line, i)) = sum * scale;
                    // Sliding by one adds the sample entering on the right and drops the one
                    // leaving on the left, so the cost per pixel does not grow with the radius.
                    // For the samples 0, 3, 6 and radius 1 the sums are 3, 9 and 15, giving 1, 3
                    // and 5.
                    sum += read (i + radius + 1) - read (i - radius);
                }
            }

            return result;
        }
    } // namespace

    Plane blurred (const Plane& source, int radius)
    {
        // Works on a copy, as each box pass needs a complete input and source must stay unchanged.
        // Blurring rows and then columns equals one square box.
        auto result = source;

        for (int pass = 0; pass < 3; ++pass)
            result = boxPass (boxPass (result, radius, true), radius, false);

        return result;
    }

    Vec3 normalAt (const Plane& height, int x, int y, float strength)
    {
        // Half the difference between both neighbours is the slope per pixel. At a border the
        // clamped read repeats the edge pixel, so the slope there comes out at half strength.
        const auto dx = (height.clampedAt (x + 1, y) - height.clampedAt (x - 1, y)) * 0.5f * strength;
        const auto dy = (height.clampedAt (x, y + 1) - height.clampedAt (x, y - 1)) * 0.5f * strength;
        // The normal leans away from rising ground: a height growing by 1 per pixel along x at
        // strength 1 gives (-1, 0, 1), or about (-0.71, 0, 0.71) after normalising.
        return Vec3 { -dx, -dy, 1.0f }.normalised();
    }

    //==============================================================================
    Canvas::Canvas (int widthToUse, int heightToUse)
        : width (widthToUse),
          height (heightToUse),
          pixels ((size_t) widthToUse * (size_t) heightToUse)
    {
    }

    void Canvas::blend (int x, int y, Rgba colour)
    {
        // Pixels off the canvas are skipped silently, so callers may draw shapes that overhang the
        // edges.
        if (x < 0 || y < 0 || x >= width || y >= height || colour.alpha <= 0.0f)
            return;

        auto& p = pixels[(size_t) y * (size_t) width + (size_t) x];
        const auto a = juce::jlimit (0.0f, 1.0f, colour.alpha);
        // The stored pixel is already premultiplied, so it is only scaled by what shows through.
        // White at alpha 0.5 over opaque black stores 0.5 per channel and an alpha of 0.5 + 1 *
        // 0.5 = 1.
        const auto keep = 1.0f - a;
        p.r = colour.rgb.x * a + p.r * keep;
        p.g = colour.rgb.y * a + p.g * keep;
        p.b = colour.rgb.z * a + p.b * keep;
        p.a = a + p.a * keep;
    }

    void Canvas::blend (const Canvas& top)
    {
        // Both canvases are aligned at their top left, and only the area they share is touched.
        for (int y = 0; y < juce::jmin (height, top.height); ++y)
            for (int x = 0; x < juce::jmin (width, top.width); ++x)
                blend (x, y, top.get (x, y));
    }

    Rgba Canvas::get (int x, int y) const
    {
        // Unlike blend, this does no bounds check; x and y must lie on the canvas.
        const auto& p = pixels[(size_t) y * (size_t) width + (size_t) x];

        // An empty pixel has no colour to recover, and dividing by its alpha would fail.
        if (p.a <= 0.0f)
            return {};

        return { Vec3 { p.r, p.g, p.b } * (1.0f / p.a), p.a };
    }

    juce::Image Canvas::toImage (bool withAlpha) const
    {
        juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        // Shading may exceed 1, so values are clamped before narrowing: 1.2 becomes 306 and then
        // 255 instead of wrapping round.
        auto toByte = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v * 255.0f)); };

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto c = get (x, y);
                // Without alpha the straight colour is written at full opacity, so a partly
                // covered pixel keeps its colour and does not fade to black.
                const auto alpha = withAlpha ? c.alpha : 1.0f;
                image.setPixelAt (x, y, juce::Colour (toByte (c.rgb.x), toByte (c.rgb.y), toByte (c.rgb.z), toByte (alpha)));
            }
        }

        return image;
    }

    Canvas Canvas::fromImage (const juce::Image& image)
    {
        Canvas canvas (image.getWidth(), image.getHeight());

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Blending onto an empty canvas just stores the pixel, premultiplied on the way
                // in.
                canvas.blend (x, y, { { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() }, c.getFloatAlpha() });
            }
        }

        return canvas;
    }

    void drawSupersampled (Canvas& canvas, juce::Rectangle<int> area, int oversampling,
                           const std::function<std::optional<Vec3> (float, float)>& shade)
    {
        // The sample count divides here and below, so oversampling must be at least 1.
        const auto weight = 1.0f / (float) (oversampling * oversampling);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                Vec3 sum;
                float coverage = 0.0f;

                for (int sy = 0; sy < oversampling; ++sy)
                {
                    for (int sx = 0; sx < oversampling; ++sx)
                    {
                        // Samples sit at the centres of the sub-cells: with oversampling 3 they
                        // fall at 1/6, 1/2 and 5/6 of the pixel.
                        const auto px = (float) x + ((float) sx + 0.5f) / (float) oversampling;
                        const auto py = (float) y + ((float) sy + 0.5f) / (float) oversampling;

                        if (const auto colour = shade (px, py))
                        {
                            sum = sum + *colour * weight;
                            coverage += weight;
                        }
                    }
                }

                // Dividing by the coverage averages over the hits alone, so misses do not darken
                // the edge. With 6 hits out of 9 the pixel gets their mean colour at alpha 0.67.
                if (coverage > 0.0f)
                    canvas.blend (area.getX() + x, area.getY() + y, { sum * (1.0f / coverage), coverage });
            }
        }
    }

    //==============================================================================
    float hash01 (std::uint32_t x, std::uint32_t y, std::uint32_t seed)
    {
        // Unsigned arithmetic wraps by definition, so the result is the same on every platform.
        auto h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        h *= 0x846ca68bu;
        h ^= h >> 16;
        // Keeping 24 bits lets the float hold the value exactly, so the result can reach 0 but not
        // 1.
        return (float) (h >> 8) / (float) (1u << 24);
    }

    float valueNoise (float x, std::uint32_t row, std::uint32_t seed)
    {
        const auto cell = std::floor (x);
        const auto t = smoothStep (0.0f, 1.0f, x - cell);
        // Going through a signed integer keeps cells left of zero well defined: for x = -0.25 the
        // cell is -1, which wraps to the largest unsigned value, and i + 1 wraps on to 0. The
        // noise thus stays continuous across zero.
        const auto i = (std::uint32_t) (std::int32_t) cell;
        return juce::jmap (t, hash01 (i, row, seed), hash01 (i + 1, row, seed));
    }

    float brushedGrain (float x, int y, std::uint32_t seed)
    {
        // Octaves of long, thin streaks: each row has its own noise, stretched along x.
        static constexpr float lengths[] = { 220.0f, 70.0f, 24.0f };
        // The weights add up to 1, which keeps the sum within -1 to 1.
        static constexpr float weights[] = { 0.45f, 0.35f, 0.2f };
        float sum = 0.0f;

        for (size_t octave = 0; octave < 3; ++octave)
        {
            // Each octave of each line gets a noise row of its own: y = 2 uses rows 6, 7 and 8.
            const auto row = (std::uint32_t) y * 3u + (std::uint32_t) octave;
            // The shift moves the cell borders of every row, so streaks do not all begin at the
            // same x.
            const auto offset = hash01 (row, 7u, seed) * 1000.0f;
            sum += weights[octave] * (valueNoise (x / lengths[octave] + offset, row, seed) * 2.0f - 1.0f);
        }

        return sum;
    }

    //==============================================================================
    namespace Light
    {
        Vec3 keyDirection()
        {
            // Points from the surface to the light, at the upper left and in front of the picture.
            return Vec3 { -0.45f, -0.7f, 0.85f }.normalised();
        }

        float environment (Vec3 normal)
        {
            // Mirror direction for a viewer straight above: a bright soft box overhead towards
            // the top of the picture, a dark floor towards the bottom.
            const auto n = normal.normalised();
            const Vec3 mirror { 2.0f * n.z * n.x, 2.0f * n.z * n.y, 2.0f * n.z * n.z - 1.0f };
            // Falls as mirror.y rises: 0 from 0.15 upwards and 1 from -0.75 down. A flat surface
            // has mirror.y = 0, which gives about 0.07 here and about 0.33 for the whole result.
            const auto sky = smoothStep (0.15f, -0.75f, mirror.y);
            const auto band = std::exp (-std::pow ((mirror.y + 0.35f) * 5.0f, 2.0f)) * 0.35f;
            return 0.28f + 0.55f * sky * (0.6f + 0.4f * smoothStep (0.9f, -0.6f, mirror.x)) + band;
        }

        float specular (Vec3 normal, float shininess)
        {
            // Halfway between the light and the viewer; a normal along it gives the full
            // highlight, and a higher shininess narrows it.
            const auto halfway = (keyDirection() + Vec3 { 0.0f, 0.0f, 1.0f }).normalised();
            return std::pow (juce::jmax (0.0f, normal.normalised().dot (halfway)), shininess);
        }

        float diffuse (Vec3 normal)
        {
            return juce::jmax (0.0f, normal.normalised().dot (keyDirection()));
        }
    } // namespace Light

    Vec3 shadeMetal (Vec3 normal, Vec3 tint, float grain)
    {
        const auto env = Light::environment (normal) * (1.0f + 0.16f * grain);
        // A tight highlight on top of a broad sheen. It is added after the tint, so highlights
        // stay nearly white on coloured metal.
        const auto glint = 0.55f * Light::specular (normal, 60.0f) + 0.25f * Light::specular (normal, 8.0f);
        const auto colour = tint * (0.12f + 0.95f * env) + Vec3 { 1.0f, 0.98f, 0.94f } * glint;
        return { juce::jmin (1.0f, colour.x), juce::jmin (1.0f, colour.y), juce::jmin (1.0f, colour.z) };
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream appends to an existing file, so the old one has to go first.
        file.deleteFile();
        juce::FileOutputStream stream (file);

        if (! stream.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream);
    }
} // namespace Artwork
