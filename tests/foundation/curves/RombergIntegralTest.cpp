/*
 * Checks RombergIntegral(order, a, b, f, data): order 1 is the trapezoid rule, higher orders
 * converge, the function is evaluated 2^(order-1) + 1 times, and orders outside 1 to
 * MAX_ROMBERG_ORDER or NaN input answer NaN. The data pointer reaches f, which Square uses to
 * count its calls.
 */
#include "foundation/curves/RombergIntegral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Wm3::RombergIntegral;

namespace
{

// f(x) = x * x, counting its evaluations in the user data.
double Square(double x, void* calls)
{
    ++*static_cast<int*>(calls);
    return x * x;
}

double Exponential(double x, void*)
{
    return std::exp(x);
}

float Sine(float x, void*)
{
    return std::sin(x);
}

double NotANumber(double, void*)
{
    return std::numeric_limits<double>::quiet_NaN();
}

}

TEST(RombergIntegralTest, OrderOneIsTheTrapezoidRuleAndHigherOrdersConverge)
{
    int calls = 0;
    // With h = 2, the rule gives h/2 × (0 + 4) = 4 from the two end evaluations.
    EXPECT_DOUBLE_EQ(RombergIntegral(1, 0.0, 2.0, &Square, &calls), 4.0) << "h/2 (f(a) + f(b))";
    EXPECT_EQ(calls, 2);

    // One extrapolation integrates a quadratic exactly.
    EXPECT_NEAR(RombergIntegral(2, 0.0, 2.0, &Square, &calls), 8.0 / 3.0, 1e-15);
    EXPECT_NEAR(RombergIntegral(8, 0.0, 1.0, &Exponential, nullptr), std::exp(1.0) - 1.0, 1e-14);
    EXPECT_NEAR(RombergIntegral(8, 1.0, 0.0, &Exponential, nullptr), 1.0 - std::exp(1.0), 1e-14)
        << "reversed bounds change the sign";
    EXPECT_NEAR(RombergIntegral(8, 0.0f, 3.14159265f, &Sine, nullptr), 2.0f, 1e-6f);
}

TEST(RombergIntegralTest, OrderEightEvaluatesTheFunction129Times)
{
    int calls = 0;
    RombergIntegral(8, 0.0, 1.0, &Square, &calls);
    // 2^7 + 1 = 129: order 8 evaluates the 129 points of 128 intervals, each point once.
    EXPECT_EQ(calls, 129);
}

TEST(RombergIntegralTest, UnusableOrdersAndNaNAnswerNaN)
{
    for (int order : {0, -3, Wm3::MAX_ROMBERG_ORDER + 1})
    {
        int calls = 0;
        // A rejected order returns before any call to f.
        EXPECT_TRUE(std::isnan(RombergIntegral(order, 0.0, 1.0, &Square, &calls))) << order;
        EXPECT_EQ(calls, 0) << order;
    }
    int calls = 0;
    EXPECT_FALSE(std::isnan(RombergIntegral(Wm3::MAX_ROMBERG_ORDER, 0.0, 1.0, &Square, &calls)));
    EXPECT_EQ(calls, (1 << (Wm3::MAX_ROMBERG_ORDER - 1)) + 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(RombergIntegral(8, nan, 1.0, &Square, &calls)));
    EXPECT_TRUE(std::isnan(RombergIntegral(8, 0.0, 1.0, &NotANumber, nullptr)));
}
