/*
 * Checks that OpenUrl passes only http and https addresses, with the scheme matched without regard
 * to case, to the opener as one unsplit argument. Every other address is refused with EINVAL, and
 * nothing is run.
 */
#include "platform/Shell.h"

#include "support/FakeOpener.h"

#include <gtest/gtest.h>

#include <cerrno>

using TestSupport::FakeOpener;

TEST(ShellTest, OpensHttpAddressesAsOneArgument)
{
    FakeOpener opener;
    // The query, the shell characters and the space all reach the opener inside that one argument.
    ASSERT_EQ(Platform::OpenUrl("HTTPS://example.org/report?a=1&b=$(id) x"), 0);
    EXPECT_EQ(opener.Arguments(), "HTTPS://example.org/report?a=1&b=$(id) x|\n");
}

TEST(ShellTest, RefusesEveryOtherAddress)
{
    // The fake opener records whether anything ran, so the check after the loop proves that no
    // refused address started a process.
    FakeOpener opener;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "ftp://example.org/", "http:/x",
             "", "/usr/bin/xterm"})
    {
        EXPECT_EQ(Platform::OpenUrl(url), EINVAL) << url;
    }
    EXPECT_FALSE(opener.Ran());
    EXPECT_TRUE(Platform::IsWebAddress("Http://x/"));
    // Case is ignored in the scheme, but leading whitespace is not.
    EXPECT_FALSE(Platform::IsWebAddress(" http://x/"));
}
