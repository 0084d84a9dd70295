#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Single-precision sin, tanh and log10 for the engine's inner loops, accurate to float rounding (a few units
    in the last place), written without branches so loops over blocks of them vectorise. */
namespace FastMath
{
    inline float fromBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    inline std::uint32_t toBits (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    /** condition ? a : b, chosen by bits so that both sides stay computed and loops of it vectorise. */
    inline float select (bool condition, float a, float b) noexcept
    {
        const auto mask = 0u - static_cast<std::uint32_t> (condition);
        return fromBits ((toBits (a) & mask) | (toBits (b) & ~mask));
    }

    /** The smaller and the larger of two values, chosen by bits like select. */
    inline float min (float a, float b) noexcept
    {
        return select (b < a, b, a);
    }

    inline float max (float a, float b) noexcept
    {
        return select (a < b, b, a);
    }

    /** sin (x) for a phase x in [0, 2 pi]. */
    inline float sinOfPhase (float x) noexcept
    {
        // Nearest multiple of pi/2, subtracted in three exact parts so the remainder keeps its precision.
        const auto quadrant = static_cast<int> (x * 0.63661977f + 0.5f);
        const auto q = static_cast<float> (quadrant);
        const auto r = ((x - q * 1.5703125f) - q * 4.837512969970703125e-4f) - q * 7.54978995489188216e-8f;
        const auto r2 = r * r;

        const auto sine = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
        const auto cosine = 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));

        // Odd quadrants take the cosine; the upper two are negative.
        const auto value = select ((quadrant & 1) != 0, cosine, sine);
        return fromBits (toBits (value) ^ (static_cast<std::uint32_t> (quadrant & 2) << 30));
    }

    /** e^x for x in [0, 88]. */
    inline float exp (float x) noexcept
    {
        const auto n = static_cast<float> (static_cast<int> (x * 1.44269504088896341f + 0.5f));
        const auto r = (x - n * 0.693359375f) - n * -2.12194440e-4f;
        const auto r2 = r * r;
        // clang-format off
        const auto p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                          + 1.6666665459e-1f) * r + 5.0000001201e-1f) * r2) + r + 1.0f;
        // clang-format on
        const auto scale = fromBits (static_cast<std::uint32_t> (static_cast<int> (n) + 127) << 23);
        return p * scale;
    }

    inline float tanh (float x) noexcept
    {
        const auto a = std::abs (x);

        // Beyond 10 the result rounds to 1 in single precision; the limit also keeps e^2a finite.
        const auto e = FastMath::exp (2.0f * min (a, 10.0f));
        const auto large = 1.0f - 2.0f / (e + 1.0f);

        const auto z = x * x;
        // clang-format off
        const auto small = ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z + 1.33314422036e-1f) * z
                            - 3.33332819422e-1f) * z * a + a;
        // clang-format on

        return std::copysign (select (a < 0.625f, small, large), x);
    }

    /** log10 (x) for a positive, normal x. */
    inline float log10 (float x) noexcept
    {
        const auto bits = toBits (x);
        auto exponent = static_cast<int> (bits >> 23) - 126;
        auto m = fromBits ((bits & 0x007fffffu) | 0x3f000000u); // mantissa in [0.5, 1)

        // Centre the mantissa on 1: [sqrt(1/2), sqrt(2)).
        const auto low = m < 0.707106781186547524f;
        exponent -= static_cast<int> (low);
        m = select (low, m + m, m) - 1.0f;

        const auto z = m * m;
        // clang-format off
        auto y = (((((((( 7.0376836292e-2f * m - 1.1514610310e-1f) * m + 1.1676998740e-1f) * m - 1.2420140846e-1f) * m
                      + 1.4249322787e-1f) * m - 1.6668057665e-1f) * m + 2.0000714765e-1f) * m - 2.4999993993e-1f) * m
                   + 3.3333331174e-1f) * m * z;
        // clang-format on

        const auto e = static_cast<float> (exponent);
        y += e * -2.12194440e-4f;
        y -= 0.5f * z;
        const auto ln = m + y + e * 0.693359375f;
        return ln * 0.43429448190325182765f;
    }
} // namespace FastMath
