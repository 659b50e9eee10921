#include "platform/Files.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using TestSupport::TempDir;

TEST(FilesTest, ResolvePathFindsNamesExactlyThenIgnoringCase)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Textures/Sub");
    std::ofstream(dir / "Textures/Sub/Stone.PNG") << "x";
    std::ofstream(dir / "Textures/Sub/stone.png") << "y";
    const std::string root = dir.Path().string();

    EXPECT_EQ(Platform::ResolvePath(root + "/Textures/Sub/stone.png"), root + "/Textures/Sub/stone.png");
    EXPECT_EQ(Platform::ResolvePath(root + "/textures/SUB/Stone.PNG"), root + "/Textures/Sub/Stone.PNG");
    EXPECT_EQ(Platform::ResolvePath(root + "/TEXTURES/missing/x.png"), root + "/Textures/missing/x.png");
    EXPECT_EQ(Platform::ResolvePath(root + "/textures/./sub/../Sub/"), root + "/Textures/./Sub/../Sub/");
    EXPECT_EQ(Platform::ResolvePath(""), "");
}
