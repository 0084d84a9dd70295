/*
 * Sweeps fast approximations of sine, hyperbolic tangent and base-10 logarithm over ranges of
 * float inputs and holds their worst error to a few float spacings. A sweep takes the
 * double-precision result as exact, and the C library's float functions go through the same sweep
 * so that their error can be printed beside the fast one's. A second test pins single inputs at
 * the edges of the domains.
 */
#include "processor/FastMath.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    struct ErrorReport
    {
        double absolute = 0.0;
        double ulps = 0.0; // relative to the spacing of floats at the exact result
    };

    // The lower clamp keeps the spacing above zero when the exact result is 0, so measure can
    // divide by it. An exact result of 1.0 gives 2^-23, about 1.19e-7, and 0.75 gives half that.
    double ulpAt (double exact)
    {
        const auto magnitude = static_cast<float> (std::max (std::abs (exact), static_cast<double> (std::numeric_limits<float>::min())));
        return static_cast<double> (std::nextafter (magnitude, std::numeric_limits<float>::infinity()) - magnitude);
    }

    /** Largest error of a single-precision function against the double-precision one over float inputs. */
    ErrorReport measure (const std::function<float (float)>& fast, const std::function<double (double)>& exact,
                         float from, float to, int steps)
    {
        ErrorReport report;

        // The bound is inclusive, so 2000000 steps test 2000001 points. Counts up to 2^24 convert
        // to float exactly.
        for (int i = 0; i <= steps; ++i)
        {
            const auto x = from + (to - from) * static_cast<float> (i) / static_cast<float> (steps);
            const auto reference = exact (static_cast<double> (x));
            const auto error = std::abs (static_cast<double> (fast (x)) - reference);
            report.absolute = std::max (report.absolute, error);
            report.ulps = std::max (report.ulps, error / ulpAt (reference));
        }

        return report;
    }
} // namespace

TEST (FastMath, ErrorsStayAtFloatRounding)
{
    struct Case
    {
        const char* label;
        std::function<float (float)> fast;
        std::function<float (float)> library;
        std::function<double (double)> exact;
        float from;
        float to;
    };

    const auto twoPi = 6.2831855f;
    // std::sin is overloaded and cannot be handed to std::function by name; the lambda's parameter
    // type picks the float or the double version.
    const auto sinf = [] (float x) { return std::sin (x); };
    const auto sin = [] (double x) { return std::sin (x); };
    const auto tanhf = [] (float x) { return std::tanh (x); };
    const auto tanh = [] (double x) { return std::tanh (x); };
    const auto log10f = [] (float x) { return std::log10 (x); };
    const auto log10 = [] (double x) { return std::log10 (x); };

    const std::vector<Case> cases {
        { "sin of a phase", FastMath::sinOfPhase, sinf, sin, 0.0f, twoPi },
        { "tanh near 0", FastMath::tanh, tanhf, tanh, -1.0f, 1.0f },
        { "tanh, driven", FastMath::tanh, tanhf, tanh, -20.0f, 20.0f },
        { "log10 of a quiet envelope", FastMath::log10, log10f, log10, 1.0e-6f, 1.0e-2f },
        { "log10 of an envelope", FastMath::log10, log10f, log10, 1.0e-2f, 4.0f },
        { "log10 of a large envelope", FastMath::log10, log10f, log10, 4.0f, 1.0e6f },
    };

    // Within a few units in the last place of the exact result, as the C library itself is.
    const auto maxUlps = 2.5;

    for (const auto& row : cases)
    {
        const auto fast = measure (row.fast, row.exact, row.from, row.to, 2000000);
        const auto library = measure (row.library, row.exact, row.from, row.to, 2000000);
        std::printf ("%-28s largest error %.3g (%.2f ulp); the C library's %.3g (%.2f ulp)\n", row.label, fast.absolute,
                     fast.ulps, library.absolute, library.ulps);

        EXPECT_LE (fast.ulps, maxUlps) << row.label;
    }
}

TEST (FastMath, EdgesOfTheDomains)
{
    EXPECT_EQ (FastMath::sinOfPhase (0.0f), 0.0f);
    EXPECT_NEAR (FastMath::sinOfPhase (1.5707964f), 1.0f, 6.0e-8f);
    // The float nearest 2 pi lies about 1.75e-7 above it, so the true sine here is about 1.75e-7
    // and not 0; the tolerance has to cover that.
    EXPECT_NEAR (FastMath::sinOfPhase (6.2831855f), 0.0f, 2.0e-7f);

    EXPECT_EQ (FastMath::tanh (0.0f), 0.0f);
    EXPECT_EQ (FastMath::tanh (30.0f), 1.0f);
    EXPECT_EQ (FastMath::tanh (-1.0e30f), -1.0f);
    EXPECT_EQ (FastMath::tanh (1.0e-30f), 1.0e-30f);

    EXPECT_EQ (FastMath::log10 (1.0f), 0.0f);
    EXPECT_NEAR (FastMath::log10 (0.001f), -3.0f, 3.0e-7f);
    EXPECT_NEAR (FastMath::log10 (std::numeric_limits<float>::min()), -37.929779f, 1.0e-5f);
}
