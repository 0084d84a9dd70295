#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Artwork
{
    struct Vec3
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;

        Vec3 operator+ (Vec3 o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
        Vec3 operator- (Vec3 o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
        Vec3 operator* (float s) const noexcept { return { x * s, y * s, z * s }; }
        Vec3 operator* (Vec3 o) const noexcept { return { x * o.x, y * o.y, z * o.z }; }
        float dot (Vec3 o) const noexcept { return x * o.x + y * o.y + z * o.z; }
        Vec3 normalised() const noexcept;
    };

    /** Straight-alpha colour in floats, 0 to 1 per channel. */
    struct Rgba
    {
        Vec3 rgb;
        float alpha = 0.0f;
    };

    Vec3 rgbOf (juce::uint32 argb);
    Vec3 mix (Vec3 a, Vec3 b, float t);
    float smoothStep (float edge0, float edge1, float x);

    /** One channel of float samples, such as a coverage mask or a height field. */
    class Plane
    {
    public:
        Plane (int widthToUse, int heightToUse, float fill = 0.0f);

        float& at (int x, int y) { return values[index (x, y)]; }
        float at (int x, int y) const { return values[index (x, y)]; }

        /** Reads with the coordinates clamped to the edges. */
        float clampedAt (int x, int y) const;

        int width, height;

    private:
        size_t index (int x, int y) const { return (size_t) y * (size_t) width + (size_t) x; }

        std::vector<float> values;
    };

    /** Anti-aliased coverage of a path, 0 outside to 1 inside, optionally cut to a rectangle. */
    Plane renderMask (const juce::Path& path, int width, int height, juce::Rectangle<float> clip = {});

    /** Three box-blur passes of the given radius: close to a Gaussian, cheap to compute. */
    Plane blurred (const Plane& source, int radius);

    /** Surface normal of a height field by central differences; strength scales the slopes. */
    Vec3 normalAt (const Plane& height, int x, int y, float strength);

    /** Premultiplied float RGBA pixels, composited with the usual "over" rule. */
    class Canvas
    {
    public:
        Canvas (int widthToUse, int heightToUse);

        void blend (int x, int y, Rgba colour);
        void blend (const Canvas& top);
        Rgba get (int x, int y) const;

        juce::Image toImage (bool withAlpha) const;
        static Canvas fromImage (const juce::Image& image);

        int width, height;

    private:
        struct Premultiplied
        {
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
        };

        std::vector<Premultiplied> pixels;
    };

    /** Shades an area of the canvas with oversampling x oversampling samples per pixel, taken at
        coordinates relative to the area's top left; a sample for which shade returns nothing lies
        outside the shape and lowers the pixel's coverage instead. */
    void drawSupersampled (Canvas& canvas, juce::Rectangle<int> area, int oversampling,
                           const std::function<std::optional<Vec3> (float, float)>& shade);

    /** Deterministic hash noise in 0 to 1. */
    float hash01 (std::uint32_t x, std::uint32_t y, std::uint32_t seed);

    /** Smooth one-dimensional value noise in 0 to 1. */
    float valueNoise (float x, std::uint32_t row, std::uint32_t seed);

    /** Brushed-metal grain in about -1 to 1: long horizontal streaks that differ row by row. */
    float brushedGrain (float x, int y, std::uint32_t seed);

    /** Fixed studio lighting shared by every image, so all parts look lit from the same place. */
    namespace Light
    {
        Vec3 keyDirection();
        /** Brightness of the surroundings reflected along a surface's mirror direction. */
        float environment (Vec3 normal);
        float specular (Vec3 normal, float shininess);
        float diffuse (Vec3 normal);
    } // namespace Light

    /** Polished or brushed metal of the given tint. */
    Vec3 shadeMetal (Vec3 normal, Vec3 tint, float grain);

    bool writePng (const juce::Image& image, const juce::File& file);
} // namespace Artwork
