#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace TestSupport
{

// Prints the failures among the results on standard error, which the test that
// started the fresh run shows; answers the fresh run's exit code.
inline int ReportFreshRun(const ::testing::TestPartResultArray& results)
{
    int failures = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (result.failed())
        {
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                result.summary());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}

// Runs the statement in a fresh run of the test program, so that it meets the
// engine's process-wide state (the live-object registry, Main's lists, the log's
// clock) as a program does at its start. It passes when its expectations pass. Use
// it as the whole body of a test: the fresh run repeats the test up to this point.
#define EXPECT_IN_FRESH_PROCESS(statement) \
    do \
    { \
        GTEST_FLAG_SET(death_test_style, "threadsafe"); \
        EXPECT_EXIT( \
            { \
                ::testing::TestPartResultArray freshResults; \
                { \
                    ::testing::ScopedFakeTestPartResultReporter reporter( \
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &freshResults); \
                    statement; \
                } \
                std::exit(::TestSupport::ReportFreshRun(freshResults)); \
            }, \
            ::testing::ExitedWithCode(0), ""); \
    } \
    while (false)
