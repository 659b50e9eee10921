#include "platform/Files.h"

#include "support/Eventually.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// On a case-sensitive file system a folder may hold several spellings of a name;
// the one found must not depend on the order the folder lists them in.
TEST(FilesTest, ResolvePathPrefersTheSpellingThatAgreesLongestWithTheName)
{
    const struct
    {
        const char* mWanted;
        const char* mFound;
    } cases[] = {
        {"Stone.jpg", "Stone.JPG"},
        {"stone.JPG", "stone.jpg"},
        {"STONE.jpg", "Stone.JPG"},
        {"sTONE.JPG", "stone.jpg"},
        {"xtone.jpg", "xtone.jpg"},
    };
    for (const bool reversed : {false, true})
    {
        TempDir dir;
        const char* names[] = {"stone.jpg", "Stone.JPG", "STONE.PNG"};
        for (int i = 0; i < 3; ++i)
        {
            std::ofstream(dir / names[reversed ? 2 - i : i]) << "x";
        }
        const std::string root = dir.Path().string() + "/";
        for (const auto& c : cases)
        {
            EXPECT_EQ(Platform::ResolvePath(root + c.mWanted), root + c.mFound) << c.mWanted;
        }
    }
}

// The converter's own writes keep the folder's names true without reading it
// again, and a change by anyone else is still seen.
TEST(FilesTest, NamesStayTrueAcrossOwnWritesAndSeeOtherChanges)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Folder");
    std::ofstream(dir / "Folder/Old.png") << "x";
    const std::string root = dir.Path().string() + "/";
    ASSERT_EQ(Platform::ResolvePath(root + "folder/old.PNG"), root + "Folder/Old.png");

    ASSERT_TRUE(Platform::ReplaceFile(root + "Folder/New.dds", "dds", 3));
    ASSERT_TRUE(Platform::RemoveFile(root + "Folder/Old.png"));
    EXPECT_EQ(Platform::ResolvePath(root + "folder/new.DDS"), root + "Folder/New.dds");
    EXPECT_EQ(Platform::ResolvePath(root + "folder/old.PNG"), root + "Folder/old.PNG");
    std::ofstream(dir / "Folder/Other.PNG") << "x";
    EXPECT_EQ(Platform::ResolvePath(root + "folder/other.png"), root + "Folder/Other.PNG");
    ASSERT_EQ(Platform::RenameNoReplace(root + "Folder/Other.PNG", root + "Folder/Renamed.png"), 0);
    EXPECT_EQ(Platform::ResolvePath(root + "folder/renamed.PNG"), root + "Folder/Renamed.png");
    EXPECT_EQ(Platform::ResolvePath(root + "folder/other.png"), root + "Folder/other.png");
}

// The target is written under its own name, even beside another spelling of it,
// through a temporary file that does not outlive the write.
TEST(FilesTest, ReplaceFileWritesTheNameAsGiven)
{
    TempDir dir;
    std::ofstream(dir / "stone.dds") << "other";
    const std::string path = (dir / "Stone.dds").string();
    ASSERT_TRUE(Platform::ReplaceFile(path, "first", 5));
    ASSERT_TRUE(Platform::ReplaceFile(path, "second", 6));
    EXPECT_EQ(TestSupport::ReadFile(dir / "Stone.dds"), "second");
    EXPECT_EQ(TestSupport::ReadFile(dir / "stone.dds"), "other");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    EXPECT_FALSE(Platform::ReplaceFile((dir / "missing/x.dds").string(), "x", 1));
}

// A program that runs keeps its file from writers; the probe sees that without
// changing the file, and never follows a link.
TEST(FilesTest, ProbeFileWritableWaitsForTheProgramThatRunsTheFile)
{
    TempDir dir;
    const std::filesystem::path program = dir / "sleeper";
    std::filesystem::copy_file("/bin/sleep", program);
    const std::string bytes = TestSupport::ReadFile(program);
    EXPECT_TRUE(Platform::IsExecutableFile(program.string()));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        execl(program.c_str(), "sleeper", "10", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The child runs the file once its exec is done.
    int probe = 0;
    TestSupport::Eventually([&] { return (probe = Platform::ProbeFileWritable(program.string())) != 0; });
    EXPECT_EQ(probe, ETXTBSY);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(Platform::ProbeFileWritable(program.string()), 0);
    EXPECT_EQ(TestSupport::ReadFile(program), bytes);

    std::filesystem::create_symlink(program, dir / "link");
    EXPECT_EQ(Platform::ProbeFileWritable((dir / "link").string()), ELOOP);
    EXPECT_EQ(Platform::ProbeFileWritable((dir / "missing").string()), ENOENT);
    std::ofstream(dir / "plain") << "x";
    EXPECT_FALSE(Platform::IsExecutableFile((dir / "plain").string()));
    EXPECT_FALSE(Platform::IsExecutableFile(dir.Path().string()));
}
