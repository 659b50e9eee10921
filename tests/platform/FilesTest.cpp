#include "platform/Files.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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

// A directory's names are kept between lookups; whatever changes it afterwards must
// still be seen. The listing is read long enough after the directory's last change
// to be kept.
TEST(FilesTest, ResolvePathSeesChangesAfterADirectoryWasRead)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Old");
    std::ofstream(dir / "Old/Gone.png") << "x";
    std::ofstream(dir / "Old/Kept.png") << "x";
    const std::string root = dir.Path().string();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(Platform::ResolvePath(root + "/old/kept.PNG"), root + "/Old/Kept.png");

    std::ofstream(dir / "Old/Late.PNG") << "x";
    std::filesystem::remove(dir / "Old/Gone.png");
    EXPECT_EQ(Platform::ResolvePath(root + "/old/late.png"), root + "/Old/Late.PNG");
    EXPECT_EQ(Platform::ResolvePath(root + "/old/gone.PNG"), root + "/Old/gone.PNG");

    std::filesystem::rename(dir / "Old", dir / "Moved");
    std::filesystem::create_directories(dir / "Old");
    std::ofstream(dir / "Old/Other.png") << "x";
    EXPECT_EQ(Platform::ResolvePath(root + "/old/kept.png"), root + "/Old/kept.png")
        << "a new directory under the same name is read anew";
    EXPECT_EQ(Platform::ResolvePath(root + "/old/OTHER.png"), root + "/Old/Other.png");
}
