/*
 * Checks that SSE is reported on x86-64 builds and skips elsewhere.
 */
#include "foundation/math/CpuFeatures.h"

#include <gtest/gtest.h>

TEST(CpuFeaturesTest, EveryX86_64ProcessorHasSse)
{
#if defined(__x86_64__)
    EXPECT_TRUE(Wm3::CpuHasSse());
#else
    GTEST_SKIP() << "SSE is an x86 feature";
#endif
}
