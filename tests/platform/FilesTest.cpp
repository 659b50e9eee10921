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

// Windows compares every letter of a name ignoring its case, not only ASCII ones.
TEST(FilesTest, ResolvePathIgnoresTheCaseOfEveryLetter)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Ébène/Камень");
    std::ofstream(dir / "Ébène/Камень/Ωmega Straße.PNG") << "x";
    // A name that is not UTF-8 (Latin-1 "été") still matches in ASCII letters.
    std::ofstream(dir / "\xE9t\xE9.png") << "y";
    const std::string root = dir.Path().string();

    EXPECT_EQ(Platform::ResolvePath(root + "/ÉBÈNE/камень/ωMEGA STRASSE.png"), root + "/Ébène/Камень/ωMEGA STRASSE.png")
        << "ß has no single upper-case letter: STRASSE is another name";
    EXPECT_EQ(Platform::ResolvePath(root + "/ébène/КАМЕНЬ/ωMEGA STRAßE.png"), root + "/Ébène/Камень/Ωmega Straße.PNG");
    EXPECT_EQ(Platform::ResolvePath(root + "/\xE9T\xE9.PNG"), root + "/\xE9t\xE9.png");
    EXPECT_EQ(Platform::ResolvePath(root + "/\xC9T\xC9.PNG"), root + "/\xC9T\xC9.PNG")
        << "bytes that are no UTF-8 letters are compared as they are";
}
