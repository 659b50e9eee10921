/*
 * Checks WriteUpdaterHash, which reads a file, prints its SHA-256 hex digest and a newline to the
 * given stream and stores the bare digest in updater.hash, compared against sha256sum output. It
 * also checks the failure messages when the hash file cannot be written or the input cannot be
 * read.
 */
#include "updater/release/UpdaterHash.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

std::string Printed(std::FILE* output)
{
    // Rewinds the stream written by WriteUpdaterHash and returns at most 255 bytes of it, leaving
    // room for the final zero.
    std::rewind(output);
    char text[256] = {};
    const std::size_t count = std::fread(text, 1, sizeof(text) - 1, output);
    return std::string(text, count);
}

}

using ModesTest = InTemporaryDirectory;

TEST_F(ModesTest, HashModePrintsAndWritesThePlainSha256)
{
    // An empty file must hash like any other.
    for (const char* content : {"", "updater program"})
    {
        UpdaterTest::WriteFile("updater", content);
        const std::string expected = UpdaterTest::CoreutilsDigest("sha256sum", "updater");
        std::FILE* output = std::tmpfile();
        std::u16string error;
        ASSERT_TRUE(Updater::WriteUpdaterHash(String("updater"), error, output));
        EXPECT_EQ(Printed(output), expected + "\n");
        std::fclose(output);
        EXPECT_EQ(TestSupport::ReadFile("updater.hash"), expected);
    }

    std::filesystem::remove("updater.hash");
    // A non-empty directory named updater.hash makes the hash file unwritable.
    std::filesystem::create_directories("updater.hash/inside");
    std::FILE* output = std::tmpfile();
    std::u16string error;
    EXPECT_FALSE(Updater::WriteUpdaterHash(String("updater"), error, output));
    std::fclose(output);
    EXPECT_EQ(error, u"File Error: could not write hash file\n");
    // An empty name with no output stream still reports success.
    EXPECT_TRUE(Updater::WriteUpdaterHash(String(), error, nullptr));

    // A file that cannot be read has no hash to publish.
    std::filesystem::remove_all("updater.hash");
    output = std::tmpfile();
    // A missing input fails before anything is printed or written.
    EXPECT_FALSE(Updater::WriteUpdaterHash(String("missing"), error, output));
    EXPECT_EQ(Printed(output), "");
    std::fclose(output);
    EXPECT_EQ(error, u"File Error: could not read from file 'missing'");
    EXPECT_FALSE(std::filesystem::exists("updater.hash"));
}
