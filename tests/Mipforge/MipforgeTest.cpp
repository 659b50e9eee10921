/*
 * Tests the converter end to end by running its program in temporary directories and checking exit
 * codes, lines on standard error and the DDS files left behind. Most tests put images under art/
 * and pass -res art/, so names resolve there; others place scrambled files straight under the
 * current directory. The helpers strip time stamps from error lines, list DDS files and build a
 * large PNG through the image library. The table-driven command-line tests share one fixture and
 * clear every DDS before each case, so one case's output never satisfies another's check.
 */
#include "MipforgeRun.h"

#include "imaging/ImageLibraryLock.h"
#include "imaging/PixelImage.h"
#include "support/ImageLibraryImage.h"
#include "support/PngChunks.h"
#include "support/TestData.h"

#include <IL/il.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>

using MipforgeTest::CopyImage;
using MipforgeTest::CopyImageScrambled;
using MipforgeTest::Descramble;
using MipforgeTest::DdsInfo;
using MipforgeTest::ReadDdsInfo;
using MipforgeTest::RunMipforge;
using TestSupport::ReadBytes;
using TestSupport::WriteFile;
using testing::HasSubstr;
using testing::Not;

namespace fs = std::filesystem;

namespace
{

DdsInfo DdsAt(const fs::path& path)
{
    // A file too short or lacking the DDS magic gives mValid false, so tests use mValid to check
    // that a real DDS was written.
    return ReadDdsInfo(ReadBytes(path));
}

// A PNG of 640 x 480 RGBA pixels, written by the image library: large enough
// that its rows are unfiltered beside the thread inflating them and its top
// level is compressed while it is decoded.
std::vector<std::uint8_t> LargePng()
{
    // 640 x 480 x 4 gives 1,228,800 bytes, which are all filled below.
    Wm3::PixelImage image = Wm3::PixelImage::Uninitialised(640, 480, 4);
    for (std::size_t i = 0; i < image.mPixels.size(); ++i)
    {
        // Every fourth byte is alpha and depends only on the row (2560 bytes per row), so alpha
        // varies down the image. The colour bytes are a varied function of the byte index.
        image.mPixels[i] = std::uint8_t(i % 4 == 3 ? 255 - i / 2560 : (i * 7 + (i >> 11) * 13) ^ (i * 2654435761u >> 27));
    }
    // The library is initialised, and its lock is held for the whole save, because its bound
    // image, origin and error stack are shared global state.
    Wm3::InitializeImageLibrary();
    Wm3::ImageLibraryLock lock;
    // The buffer is twice the raw pixel size. ilSaveL returns the number of bytes it wrote, and
    // the vector is cut to that length, which leaves it empty if the save failed.
    std::vector<std::uint8_t> bytes(image.mPixels.size() * 2);
    {
        // The inner scope ends the bound image before the error stack is drained; the lock is
        // released only when the function returns.
        TestSupport::ImageLibraryImage pixels(image);
        // An upper-left origin makes row 0 of mPixels the top row of the PNG.
        ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
        bytes.resize(ilSaveL(IL_PNG, bytes.data(), ILuint(bytes.size())));
    }
    // Pops every pending library error, so none is left behind for later code that checks
    // ilGetError.
    while (ilGetError() != IL_NO_ERROR)
    {
    }
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// The lines a run wrote on standard error without their time stamps, up to the
// usage; whether the usage followed.
std::vector<std::string> LinesBeforeUsage(const std::string& errors, bool& usage)
{
    std::vector<std::string> lines;
    usage = false;
    std::istringstream stream(errors);
    for (std::string line; std::getline(stream, line);)
    {
        if (line.starts_with("Usage: Mipforge"))
        {
            usage = true;
            break;
        }
        // A line that starts with a digit and contains '||' counts as time-stamped and keeps only
        // what follows the first '||'. For example, 7||Mipforge: x becomes Mipforge: x. Any other
        // line is kept whole.
        const std::size_t stamp = line.find("||");
        lines.push_back(line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || stamp == std::string::npos
                ? line
                : line.substr(stamp + 2));
    }
    // A blank line just before the usage is dropped, so expected line lists need not include it.
    // Without the usage, a trailing blank line is kept.
    if (usage && !lines.empty() && lines.back().empty())
    {
        lines.pop_back();
    }
    return lines;
}

// Every DDS below the directory, relative to it.
std::vector<std::string> DdsFilesBelow(const fs::path& directory)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory))
    {
        if (entry.path().extension() == ".dds")
        {
            // Paths are relative with '/' separators and the list is sorted, so it compares equal
            // whatever the platform and directory order. The extension test is case-sensitive, so
            // a .DDS file is not listed.
            files.push_back(fs::relative(entry.path(), directory).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One run on the shared fixture. mConverted lists the sorted DDS paths expected afterwards,
// relative to the work directory and therefore starting with art/.
struct CommandLineCase
{
    std::vector<std::string> mArguments;
    int mExitCode;
    // Standard error's lines before the usage, without time stamps.
    std::vector<std::string> mLines;
    bool mUsage;
    std::vector<std::string> mConverted;
};

void WriteCommandLineFixture(const fs::path& work)
{
    // Sets up a.jpg and b.png as convertible, c.jpeg as a name that is not converted, text files
    // and a PNG-named text file one level below docs, and three job files: one with another root,
    // one whose first entry lacks a path, and one whose only entry is named DDS in upper case.
    CopyImage("go/video-001.jpeg", work / "art/tex/a.jpg");
    CopyImage("pngsuite/basn6a08.png", work / "art/tex/b.png");
    CopyImage("go/video-001.jpeg", work / "art/tex/c.jpeg");
    WriteFile(work / "art/readme.txt", "read me");
    WriteFile(work / "art/docs/notes.txt", "notes");
    WriteFile(work / "art/docs/sub/d.png", "not reached");
    WriteFile(work / "art/jobs/other.xml", "<config><dds path=\"tex\"/></config>");
    WriteFile(work / "art/jobs/nopath.xml", "<ddsconfig>\n  <dds recursive=\"true\"/>\n  <dds path=\"tex\"/>\n</ddsconfig>");
    WriteFile(work / "art/jobs/empty.xml", "<ddsconfig><DDS path=\"tex\"/></ddsconfig>");
}

// Runs each case on the fixture, from no DDS at all.
void CheckCommandLines(const fs::path& work, std::span<const CommandLineCase> cases)
{
    for (const CommandLineCase& c : cases)
    {
        // The arguments joined with spaces label each failure.
        std::string arguments;
        for (const std::string& argument : c.mArguments)
        {
            arguments += argument + " ";
        }
        // Every DDS left by earlier cases is removed first, so mConverted has to match exactly
        // what this run wrote.
        for (const std::string& converted : DdsFilesBelow(work))
        {
            fs::remove(work / converted);
        }
        const auto run = RunMipforge(work, c.mArguments);
        bool usage = false;
        EXPECT_EQ(run.mExitCode, c.mExitCode) << arguments << "\n" << run.mErrors;
        EXPECT_EQ(LinesBeforeUsage(run.mErrors, usage), c.mLines) << arguments;
        EXPECT_EQ(usage, c.mUsage) << arguments;
        EXPECT_EQ(DdsFilesBelow(work), c.mConverted) << arguments;
    }
}

}

TEST(MipforgeTest, ConvertsNamedFilesAndDirectoriesThroughTheResourceDirectory)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/a.jpg");
    CopyImage("pngsuite/basn6a08.png", work / "art/b/c.png");
    CopyImage("go/video-001.q50.420.jpeg", work / "art/b/sub/d.jpg");

    // Both a.jpg and b resolve below art/. b is a directory named on the command line, so only the
    // files directly inside it are converted.
    const auto run = RunMipforge(work.Path(), {"-res", "art/", "a.jpg", "b"});
    EXPECT_EQ(run.mExitCode, 0) << run.mErrors;

    const DdsInfo a = DdsAt(work / "art/a.dds");
    ASSERT_TRUE(a.mValid);
    EXPECT_EQ(a.mFourCc, "DXT1");
    // The opaque JPEG gives DXT1, and its mip chain must reach 1 x 1.
    EXPECT_EQ(a.mMipCount, MipforgeTest::FullChainLength(a.mWidth, a.mHeight));
    EXPECT_EQ(DdsAt(work / "art/b/c.dds").mFourCc, "DXT5");
    EXPECT_FALSE(fs::exists(work / "art/b/sub/d.dds")) << "command-line directories are not walked recursively";
}

TEST(MipforgeTest, TheSystemsOwnOptionsAreNoPaths)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/a.jpg");
    // In either order, -installation and -game must consume their values as options and not be
    // taken as names to convert. The run must write nothing at all on standard error.
    const std::vector<std::string> commandLines[] = {
        {"-res", "art/", "-installation", "0123456789abcdef0123456789abcdef", "-game", "racing", "a.jpg"},
        {"-game", "racing", "-installation", "ASNFZ4mrze8BI0VniavN7w==", "-res", "art/", "a.jpg"},
    };
    for (const std::vector<std::string>& arguments : commandLines)
    {
        fs::remove(work / "art/a.dds");
        const auto run = RunMipforge(work.Path(), arguments);
        EXPECT_EQ(run.mExitCode, 0) << arguments[2];
        EXPECT_EQ(run.mErrors, "") << arguments[2];
        EXPECT_TRUE(DdsAt(work / "art/a.dds").mValid) << arguments[2];
    }
}

TEST(MipforgeTest, FormatFollowsTheAlpha)
{
    struct Case
    {
        const char* image;
        const char* name;
        const char* fourCc;
    };
    // Images with an alpha channel or a transparent palette entry become DXT5; grey, opaque and
    // opaque palette images become DXT1.
    const Case cases[] = {
        {"go/video-001.jpeg", "opaque.jpg", "DXT1"},
        {"go/video-005.gray.jpeg", "grey.jpg", "DXT1"},
        {"pngsuite/basn0g08.png", "grey.png", "DXT1"},
        {"pngsuite/basn6a08.png", "rgba.png", "DXT5"},
        {"pngsuite/basn4a08.png", "greyalpha.png", "DXT5"},
        {"pngsuite/basn3p08-trns.png", "palette.png", "DXT5"},
        {"pngsuite/basn3p08.png", "opaquepalette.png", "DXT1"},
    };
    TestSupport::TempDir work;
    std::vector<std::string> arguments = {"-res", "art/"};
    for (const Case& c : cases)
    {
        CopyImage(c.image, work / "art" / c.name);
        arguments.push_back(c.name);
    }
    // Only companion.jpg is named. Both JPEGs are opaque, yet the sibling named with _alpha must
    // turn companion.dds into DXT5.
    CopyImage("go/video-001.jpeg", work / "art/companion.jpg");
    CopyImage("go/video-005.gray.jpeg", work / "art/companion_alpha.jpg");
    arguments.push_back("companion.jpg");

    const auto run = RunMipforge(work.Path(), arguments);
    EXPECT_EQ(run.mExitCode, 0) << run.mErrors;
    for (const Case& c : cases)
    {
        // The target swaps the extension for .dds, so grey.jpg and grey.png would share a name;
        // the stems in the table are distinct.
        const fs::path target = work / "art" / (fs::path(c.name).stem().string() + ".dds");
        EXPECT_EQ(DdsAt(target).mFourCc, c.fourCc) << c.name;
    }
    EXPECT_EQ(DdsAt(work / "art/companion.dds").mFourCc, "DXT5") << "an alpha companion makes DXT5";
}

TEST(MipforgeTest, JobFileEntriesFollowTheirRecursiveFlags)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/deep/one.jpg");
    CopyImage("go/video-001.jpeg", work / "art/deep/below/two.jpg");
    CopyImage("go/video-001.jpeg", work / "art/flat/three.jpg");
    CopyImage("go/video-001.jpeg", work / "art/flat/below/four.jpg");
    CopyImage("go/video-001.jpeg", work / "art/cased/five.jpg");
    CopyImage("go/video-001.jpeg", work / "art/cased/below/six.jpg");
    // TRUE is accepted as true and walks below deep, but yes is not, so flat's subdirectory is
    // left alone. Only the lower-case element dds counts, so DDS and other add no entries.
    WriteFile(work / "art/job.xml",
        "<ddsconfig>\n"
        "  <dds path=\"deep\" recursive=\"TRUE\"/>\n"
        "  <dds path=\"flat\" recursive=\"yes\"/>\n"
        "  <DDS path=\"cased\" recursive=\"true\"/>\n"
        "  <other path=\"cased\"/>\n"
        "</ddsconfig>\n");

    const auto run = RunMipforge(work.Path(), {"-res", "art/", "-xml", "job.xml"});
    EXPECT_EQ(run.mExitCode, 0) << run.mErrors;
    EXPECT_TRUE(fs::exists(work / "art/deep/one.dds"));
    EXPECT_TRUE(fs::exists(work / "art/deep/below/two.dds"));
    EXPECT_TRUE(fs::exists(work / "art/flat/three.dds"));
    EXPECT_FALSE(fs::exists(work / "art/flat/below/four.dds"));
    EXPECT_FALSE(fs::exists(work / "art/cased/five.dds")) << "only elements named exactly dds are entries";
    EXPECT_FALSE(fs::exists(work / "art/cased/below/six.dds"));
}

TEST(MipforgeTest, JobEntriesOutsideTheSearchDirectoriesAreRefused)
{
    TestSupport::TempDir work;
    const fs::path current = work / "current";
    CopyImage("go/video-001.jpeg", current / "art/tex/a.jpg");
    CopyImage("go/video-001.jpeg", work / "outside/b.jpg");
    const std::string outside = (work / "outside").string();
    // Each path leaves the search directories through a '..' step, a backslash form, an absolute
    // path or a drive letter, and each must be refused by name. tex/.. is among them even though
    // it ends at art itself.
    const char* refused[] = {"../outside", "tex/../../outside", "..\\outside\\b.jpg", "tex/..", outside.c_str(),
        "C:\\outside", "c:outside"};
    std::string job = "<ddsconfig>";
    for (const char* path : refused)
    {
        job += std::string("<dds path=\"") + path + "\" recursive=\"true\"/>";
    }
    // tex stays inside and is converted. In tex/..a.jpg, the '..' is only part of a name, so it
    // must not be refused.
    job += "<dds path=\"tex\"/><dds path=\"tex/..a.jpg\"/></ddsconfig>";
    WriteFile(current / "art/job.xml", job);

    const auto run = RunMipforge(current, {"-res", "art/", "-xml", "job.xml"});
    // The refusals make the run exit with 1, even though tex is converted.
    EXPECT_EQ(run.mExitCode, 1);
    for (const char* path : refused)
    {
        EXPECT_THAT(run.mErrors, HasSubstr(std::string("'") + path + "' refused")) << path;
    }
    EXPECT_FALSE(fs::exists(work / "outside/b.dds"));
    EXPECT_TRUE(DdsAt(current / "art/tex/a.dds").mValid) << "the other entries are converted";
    EXPECT_THAT(run.mErrors, Not(HasSubstr("'tex/..a.jpg' refused"))) << "only whole \"..\" steps leave";
}

TEST(MipforgeTest, OnlyJpegAndPngNamesAreSources)
{
    // Each name given directly and, in a second run, met in a recursive walk.
    struct Case
    {
        const char* name;
        const char* target;
        bool converted;
    };
    // Extensions match ignoring case, so Png and JPG are sources, but .jpeg is not. f.jpg.bak
    // keeps its inner .jpg in the target it must not produce.
    const Case cases[] = {
        {"a.jpg", "a.dds", true},
        {"b.Png", "b.dds", true},
        {"c.JPG", "c.dds", true},
        {"d.jpeg", "d.dds", false},
        {"e.txt", "e.dds", false},
        {"f.jpg.bak", "f.jpg.dds", false},
        {".hidden.jpg", ".hidden.dds", false},
        {".folder/g.jpg", ".folder/g.dds", false},
    };
    // First every visible name is given directly; then, in a fresh directory, the same files are
    // reached by a recursive job entry.
    for (const bool walked : {false, true})
    {
        TestSupport::TempDir work;
        std::vector<std::string> arguments = {"-res", "art/"};
        std::string job = "<ddsconfig><dds path=\"tex\" recursive=\"true\"/></ddsconfig>";
        WriteFile(work / "art/job.xml", job);
        for (const Case& c : cases)
        {
            CopyImage("go/video-001.jpeg", work / "art/tex" / c.name);
            // Names starting with a dot are only written to disk. In the direct run they are never
            // asked for; in the walk they must be skipped.
            if (!walked && c.name[0] != '.')
            {
                arguments.push_back(std::string("tex/") + c.name);
            }
        }
        // Existing DDS files, in either case, must come through byte for byte: a DDS is never
        // taken as a source, whether it is named or walked.
        WriteFile(work / "art/tex/old.dds", "old");
        WriteFile(work / "art/tex/OLD.DDS", "OLD");
        if (walked)
        {
            arguments.insert(arguments.end(), {"-xml", "job.xml"});
        }
        else
        {
            arguments.insert(arguments.end(), {"tex/old.dds", "tex/OLD.DDS"});
        }

        const auto run = RunMipforge(work.Path(), arguments);
        EXPECT_EQ(run.mExitCode, 0) << run.mErrors;
        for (const Case& c : cases)
        {
            EXPECT_EQ(fs::exists(work / "art/tex" / c.target), c.converted) << c.name << (walked ? " walked" : "");
        }
        EXPECT_EQ(ReadBytes(work / "art/tex/old.dds"), std::vector<std::uint8_t>({'o', 'l', 'd'}));
        EXPECT_EQ(ReadBytes(work / "art/tex/OLD.DDS"), std::vector<std::uint8_t>({'O', 'L', 'D'}));
    }
}

TEST(MipforgeTest, SecondRunConvertsNothing)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/a.jpg");
    ASSERT_EQ(RunMipforge(work.Path(), {"-res", "art/", "a.jpg"}).mExitCode, 0);
    const auto written = fs::last_write_time(work / "art/a.dds");
    // A DDS marked older than anything the second run could write tells whether it
    // was written again.
    fs::last_write_time(work / "art/a.jpg", written - std::chrono::hours(1));

    const auto run = RunMipforge(work.Path(), {"-res", "art/", "a.jpg"});
    EXPECT_EQ(run.mExitCode, 0) << run.mErrors;
    // The source is now an hour older than the DDS, so the second run must treat the DDS as
    // current and leave its time stamp unchanged.
    EXPECT_EQ(fs::last_write_time(work / "art/a.dds"), written);
}

TEST(MipforgeTest, CorruptSourceFailsAloneAndKeepsItsOldDds)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/tex/good.jpg");
    CopyImage("go/invalid-trunc.png", work / "art/tex/bad.png");
    CopyImage("go/video-001.png", work / "art/tex/later.png");
    const std::vector<std::uint8_t> oldDds = {'o', 'l', 'd'};
    WriteFile(work / "art/tex/bad.dds", oldDds);
    // The old DDS is made an hour older than bad.png, so it is out of date and the run does
    // attempt bad.png.
    fs::last_write_time(work / "art/tex/bad.dds",
        fs::last_write_time(work / "art/tex/bad.png") - std::chrono::hours(1));

    const auto run = RunMipforge(work.Path(), {"-res", "art/", "tex"});
    // One failing source makes the exit 1, but the good and later sources in the same directory
    // are still converted.
    EXPECT_EQ(run.mExitCode, 1);
    EXPECT_THAT(run.mErrors, HasSubstr("bad.png"));
    EXPECT_TRUE(DdsAt(work / "art/tex/good.dds").mValid);
    EXPECT_TRUE(DdsAt(work / "art/tex/later.dds").mValid);
    EXPECT_EQ(ReadBytes(work / "art/tex/bad.dds"), oldDds);
    // A failed conversion must leave no temporary file named after the target.
    EXPECT_FALSE(fs::exists(work / "art/tex/bad_tmp.dds"));
    EXPECT_FALSE(fs::exists(work / "AppLog.txt")) << "a failed conversion leaves no object alive";
}

TEST(MipforgeTest, PathsThatCannotBeFoundFail)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/a.jpg");
    const struct
    {
        // A missing directory, .jpg name and .png name each fail the run with exit 1, while a.jpg
        // in the same run is converted.
        const char* path;
    } cases[] = {{"missing"}, {"missing.jpg"}, {"missing.png"}};
    for (const auto& c : cases)
    {
        const auto run = RunMipforge(work.Path(), {"-res", "art/", "a.jpg", c.path});
        EXPECT_EQ(run.mExitCode, 1) << c.path;
        EXPECT_THAT(run.mErrors, HasSubstr("missing")) << c.path;
    }
    EXPECT_TRUE(DdsAt(work / "art/a.dds").mValid);
}

TEST(MipforgeTest, JobFileThatCannotBeReadFailsWithALine)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/a.jpg");
    // The job file names are a missing file, a directory and an unclosed document; each must be
    // named in the error.
    fs::create_directories(work / "art/folder.xml");
    WriteFile(work / "art/broken.xml", "<ddsconfig><dds path=\"a.jpg\"/>");
    for (const char* jobFile : {"missing.xml", "folder.xml", "broken.xml"})
    {
        const auto run = RunMipforge(work.Path(), {"-res", "art/", "-xml", jobFile, "a.jpg"});
        EXPECT_EQ(run.mExitCode, 1) << jobFile;
        EXPECT_THAT(run.mErrors, HasSubstr(jobFile));
    }
    EXPECT_TRUE(DdsAt(work / "art/a.dds").mValid) << "the command-line paths are converted all the same";
    EXPECT_FALSE(fs::exists(work / "AppLog.txt")) << "a failed job file leaves no object alive";
}

// The names and the job's entries run as one walk: a line of the job file comes
// after those of the names' conversions, however late they fail, and before those
// of its entries, on one thread as on several.
TEST(MipforgeTest, JobFileLinesFollowTheNamesConversions)
{
    // The same large truncated PNG is written four times as named sources, so each fails only
    // after its decoding has started.
    const std::vector<std::uint8_t> late = TestSupport::WithoutLastImageData(LargePng(), 3);
    std::vector<std::string> firstLines;
    for (const char* threads : {"1", "8"})
    {
        TestSupport::TempDir work;
        std::vector<std::string> arguments = {"-res", "art/", "-threads", threads, "-xml", "job.xml"};
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "tex/late-" + std::to_string(i) + ".png";
            WriteFile(work / "art" / name, late);
            arguments.push_back(name);
        }
        CopyImage("go/video-001.jpeg", work / "art/more/a.jpg");
        CopyImage("go/invalid-trunc.png", work / "art/more/broken.png");
        // The job's first entry has no path and gives the line-1 skip message. Its second entry,
        // more, holds a good image and a broken one, whose lines must come after that message.
        WriteFile(work / "art/job.xml", "<ddsconfig><dds recursive=\"true\"/><dds path=\"more\"/></ddsconfig>");

        const auto run = RunMipforge(work.Path(), arguments);
        EXPECT_EQ(run.mExitCode, 1) << threads;
        // Lines without their time stamps.
        std::vector<std::string> lines;
        std::istringstream errors(run.mErrors);
        for (std::string line; std::getline(errors, line);)
        {
            // Each line is kept from its first '|' onward. A line with no '|' becomes empty,
            // because the start is clamped to the line's length.
            lines.push_back(line.substr(std::min(line.find('|'), line.size())));
        }
        // Returns the index of the first line containing the text, or lines.size() when none does,
        // which is larger than any index that was found.
        const auto firstWith = [&lines](const std::string& text) {
            return std::find_if(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; })
                - lines.begin();
        };
        const auto job = firstWith("job entry on line 1 of 'job.xml' skipped");
        // Without the job line, every later comparison against job would mean nothing, so the test
        // stops here.
        ASSERT_LT(job, std::ssize(lines)) << threads << "\n" << run.mErrors;
        for (int i = 0; i < 4; ++i)
        {
            // A late file with no line gives lines.size(), which is not below job, so a missing
            // line also fails.
            EXPECT_LT(firstWith("tex/late-" + std::to_string(i) + ".png"), job) << threads << "\n" << run.mErrors;
        }
        EXPECT_LT(job, firstWith("more/broken.png")) << threads << "\n" << run.mErrors;
        EXPECT_TRUE(DdsAt(work / "art/more/a.dds").mValid) << threads;
        // The 1-thread run records the lines, and the 8-thread run must match them exactly, order
        // included.
        if (firstLines.empty())
        {
            firstLines = lines;
        }
        EXPECT_EQ(lines, firstLines) << threads << " threads";
    }
}

// Nothing to convert is a mistake shown with the usage on standard error; asking
// for help shows it on standard output and converts nothing.
TEST(MipforgeTest, UsageForNothingNamedAndForHelp)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/a.jpg");
    const struct
    {
        std::vector<std::string> mArguments;
        int mExitCode;
        bool mOnStandardOutput;
    } cases[] = {
        {{}, 2, false},
        {{"-res", "art/"}, 2, false},
        {{"-res", "art/", "-installation", "0123456789abcdef0123456789abcdef"}, 2, false},
        {{"-res", "art/", "-threads", "0", "a.jpg"}, 2, false},
        {{"-res", "art/", "-threads", "many", "a.jpg"}, 2, false},
        {{"-h"}, 0, true},
        {{"--help"}, 0, true},
        {{"-res", "art/", "a.jpg", "--help"}, 0, true},
    };
    for (const auto& c : cases)
    {
        std::string arguments;
        for (const std::string& argument : c.mArguments)
        {
            arguments += argument + " ";
        }
        const auto run = RunMipforge(work.Path(), c.mArguments);
        EXPECT_EQ(run.mExitCode, c.mExitCode) << arguments;
        EXPECT_THAT(c.mOnStandardOutput ? run.mOutput : run.mErrors, HasSubstr("Usage: Mipforge [-res <dir>]"))
            << arguments;
        // The usage must appear on one stream only.
        EXPECT_THAT(c.mOnStandardOutput ? run.mErrors : run.mOutput, Not(HasSubstr("Usage"))) << arguments;
        // a.dds is never removed between cases, so if any case wrote it, every later case would
        // fail here too.
        EXPECT_FALSE(fs::exists(work / "art/a.dds")) << arguments;
    }
    // Without -res, the out-of-range message still names the rejected value.
    EXPECT_THAT(RunMipforge(work.Path(), {"-threads", "0", "a.jpg"}).mErrors,
        HasSubstr("-threads takes a whole number from 1 to 256, not '0'"));
}

// An option after a name, an unknown, repeated or valueless option is refused
// with one line and the usage before anything is converted; runs with options
// first, the system's among them, convert.
TEST(MipforgeTest, WrongOptionsAreRefusedBeforeAnythingIsConverted)
{
    TestSupport::TempDir work;
    WriteCommandLineFixture(work.Path());
    // Every exit-2 case expects exactly one error line, then the usage, and no DDS. Any option
    // after a name is reported that way, even a valid one such as -threads or a system option such
    // as -game.
    const std::string first = "; options come before the names";
    // After -res, an -xml or an empty string counts as a missing directory. In the last case the
    // system's -installation sits among the options before -res, and only the named file is
    // converted.
    const CommandLineCase cases[] = {
        {{"-res", "art/", "tex/a.jpg", "-threads", "2"}, 2,
            {"Mipforge: option '-threads' after the name 'tex/a.jpg'" + first}, true, {}},
        {{"-res", "art/", "tex/a.jpg", "-threads", "2", "tex/b.png"}, 2,
            {"Mipforge: option '-threads' after the name 'tex/a.jpg'" + first}, true, {}},
        {{"tex/a.jpg", "-res", "art/"}, 2, {"Mipforge: option '-res' after the name 'tex/a.jpg'" + first}, true, {}},
        {{"-res", "art/", "tex", "-game", "racing"}, 2, {"Mipforge: option '-game' after the name 'tex'" + first},
            true, {}},
        {{"-res", "art/", "tex", "-bogus"}, 2, {"Mipforge: option '-bogus' after the name 'tex'" + first}, true, {}},
        {{"-bogus", "tex"}, 2, {"Mipforge: unknown option '-bogus'"}, true, {}},
        {{"--version"}, 2, {"Mipforge: unknown option '--version'"}, true, {}},
        {{"-res", "art/", "-v", "tex"}, 2, {"Mipforge: unknown option '-v'"}, true, {}},
        {{"-res"}, 2, {"Mipforge: -res takes a directory"}, true, {}},
        {{"-res", "-xml", "jobs/empty.xml", "tex"}, 2, {"Mipforge: -res takes a directory"}, true, {}},
        {{"-res", "", "tex"}, 2, {"Mipforge: -res takes a directory"}, true, {}},
        {{"-res", "art/", "-xml"}, 2, {"Mipforge: -xml takes a job file"}, true, {}},
        {{"-res", "art/", "-threads", "-2", "tex"}, 2,
            {"Mipforge: -threads takes a whole number from 1 to 256, not '-2'"}, true, {}},
        {{"-res", "art/", "-threads"}, 2, {"Mipforge: -threads takes a whole number from 1 to 256"}, true, {}},
        {{"-res", "art/", "-res", "art/", "tex"}, 2, {"Mipforge: -res is given more than once"}, true, {}},
        {{"-xml", "a.xml", "-res", "art/", "-xml", "b.xml"}, 2, {"Mipforge: -xml is given more than once"}, true, {}},
        {{"-threads", "2", "-installation", "0123456789abcdef0123456789abcdef", "-res", "art/", "tex/a.jpg"}, 0, {},
            false, {"art/tex/a.dds"}},
    };
    CheckCommandLines(work.Path(), cases);
}

// A run that skips what it was given says what and why; a job file that cannot be
// used fails the run, and a message names what the user gave.
TEST(MipforgeTest, RunsThatSkipWhatTheyWereGivenSayWhy)
{
    TestSupport::TempDir work;
    WriteCommandLineFixture(work.Path());
    // Skips alone keep exit 0: a .jpeg, a .txt, a directory with no sources directly inside, and a
    // job file with only an upper-case DDS element. Unusable job files, missing names and refused
    // paths give 1.
    const CommandLineCase cases[] = {
        {{"-res", "art/", "tex/c.jpeg", "readme.txt", "tex/b.png"}, 0,
            {"Mipforge: 'tex/c.jpeg' skipped, only .jpg and .png files are converted",
                "Mipforge: 'readme.txt' skipped, only .jpg and .png files are converted"},
            false, {"art/tex/b.dds"}},
        {{"-res", "art/", "docs"}, 0, {"Mipforge: 'docs' skipped, the directory art/docs holds no .jpg or .png files"},
            false, {}},
        {{"-res", "art/", "."}, 0, {"Mipforge: '.' skipped, the directory ./ holds no .jpg or .png files"}, false, {}},
        {{"-res", "art/", "-xml", "jobs/other.xml"}, 1,
            {"Mipforge: job file 'jobs/other.xml' not used, its root element is 'config', not 'ddsconfig'"}, false, {}},
        {{"-res", "art/", "-xml", "jobs/nopath.xml"}, 1,
            {"Mipforge: job entry on line 2 of 'jobs/nopath.xml' skipped, it has no path"}, false,
            {"art/tex/a.dds", "art/tex/b.dds"}},
        {{"-res", "art/", "-xml", "jobs/empty.xml"}, 0,
            {"Mipforge: job file 'jobs/empty.xml' holds no <dds> entries, nothing to convert"}, false, {}},
        {{"-res", "art/", "tex/missing.jpg", "tex/missing.dds"}, 1,
            {"Mipforge: no source found, neither 'tex/missing.jpg' nor 'tex/missing.png' exists",
                "Mipforge: could not find 'tex/missing.dds'"},
            false, {}},
        {{"-res", "nowhere", "tex/a.jpg", "tex/b.png"}, 1,
            {"Mipforge: -res 'nowhere' names no directory",
                "Mipforge: no source found, neither 'tex/a.jpg' nor 'tex/a.png' exists",
                "Mipforge: no source found, neither 'tex/b.jpg' nor 'tex/b.png' exists"},
            false, {}},
        {{"-xml", "/jobs/job.xml"}, 1,
            {"Mipforge: job file '/jobs/job.xml' refused, it leaves the search directories (name it relative to the "
             "current directory or to the -res directory)"},
            false, {}},
    };
    CheckCommandLines(work.Path(), cases);
}

// The resource directory works with or without its closing separator; a name that
// leaves the search directories is refused with the reason, and the rest is
// converted.
TEST(MipforgeTest, ResourceDirectoryWithoutSeparatorAndNamesOutsideTheSearchDirectories)
{
    TestSupport::TempDir work;
    const fs::path current = work / "current";
    CopyImage("go/video-001.jpeg", current / "art/a.jpg");
    CopyImage("go/video-001.jpeg", work / "outside/b.jpg");
    const std::string absolute = (work / "outside/b.jpg").string();
    // The resource directory is given bare, with a backslash and with a slash.
    for (const char* resource : {"art", "art\\", "art/"})
    {
        fs::remove(current / "art/a.dds");
        // Both the absolute path and the ../ path must be refused while a.jpg converts, so the run
        // exits with 1.
        const auto run = RunMipforge(current, {"-res", resource, "a.jpg", absolute, "../outside/b.jpg"});
        EXPECT_EQ(run.mExitCode, 1) << resource;
        EXPECT_TRUE(DdsAt(current / "art/a.dds").mValid) << resource << ": " << run.mErrors;
        EXPECT_THAT(run.mErrors, HasSubstr("'" + absolute + "' refused, it leaves the search directories"));
        EXPECT_THAT(run.mErrors, HasSubstr("'../outside/b.jpg' refused, it leaves the search directories"));
        // Refused names are not then searched for and reported as missing.
        EXPECT_THAT(run.mErrors, Not(HasSubstr("no source found")));
        EXPECT_FALSE(fs::exists(work / "outside/b.dds"));
    }
}

// The number of threads changes no byte of any DDS, and no line of what the
// converter reports, nor their order.
TEST(MipforgeTest, ThreadCountChangesNoByteAndNoLine)
{
    // In listing order; after each image of 256 x 256 the next one is decoded
    // while it is compressed (the broken one too, which then fails as ever).
    const char* images[] = {"go/video-001.jpeg", "go/video-001.q50.420.jpeg", "go/benchNRGBA-gradient.png",
        "pngsuite/basn3p08-trns.png", "go/benchGray.png", "go/invalid-trunc.png", "go/video-005.gray.jpeg",
        "pngsuite/basn6a08.png", "go/video-001.cmyk.jpeg", "go/benchRGB.png", "go/benchRGB-interlace.png"};
    // Filled by the 1-thread run; the 3- and 8-thread runs must match it.
    std::map<std::string, std::vector<std::uint8_t>> firstFiles;
    std::string firstErrors;
    const std::vector<std::uint8_t> large = LargePng();
    for (const char* threads : {"1", "3", "8"})
    {
        TestSupport::TempDir work;
        int index = 0;
        for (const char* image : images)
        {
            // Each image is renamed to its listing index, so go/video-001.jpeg becomes 0.jpg and
            // go/invalid-trunc.png becomes 5.png. The walk then meets them in that order.
            const std::string name = std::to_string(index++) + (std::string(image).ends_with(".png") ? ".png" : ".jpg");
            CopyImage(image, work / "art/tex" / name);
        }
        // An _alpha sibling of 1.jpg.
        CopyImage("go/video-001.q50.420.jpeg", work / "art/tex/1_alpha.jpg");
        // Large PNGs, whose first level is compressed while they are decoded: a
        // whole one, and one whose data ends early, which fails once its first
        // rows have been compressed.
        WriteFile(work / "art/tex/6a.png", large);
        WriteFile(work / "art/tex/6b.png", TestSupport::WithoutLastImageData(large, 3));
        // A second source of one target, which the first conversion of it brings
        // up to date.
        CopyImage("go/benchGray.png", work / "art/tex/0.png");
        // A DDS that cannot be replaced: its error comes from writing, after the
        // next conversions have started.
        fs::create_directories(work / "art/tex/3.dds");
        // The directory named 3.dds is made an hour older than 3.png, so the run tries to replace
        // it.
        fs::last_write_time(work / "art/tex/3.dds", fs::last_write_time(work / "art/tex/3.png") - std::chrono::hours(1));
        const auto run = RunMipforge(work.Path(), {"-res", "art/", "-threads", threads, "tex"});
        EXPECT_EQ(run.mExitCode, 1) << threads;
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(work / "art/tex"))
        {
            if (entry.is_regular_file())
            {
                files[entry.path().filename().string()] = ReadBytes(entry.path());
            }
        }
        // Lines without their time stamps.
        std::string errors;
        std::istringstream lines(run.mErrors);
        for (std::string line; std::getline(lines, line);)
        {
            // Keeps each line from its first '|' onward, so only the stamps differ between runs.
            errors += line.substr(line.find('|')) + "\n";
        }
        if (firstErrors.empty())
        {
            firstFiles = files;
            firstErrors = errors;
            // Every source but the broken one and the one whose DDS is a
            // directory has its DDS, the companion too (it is converted as a
            // texture of its own); 0.dds stands for 0.jpg and 0.png.
            EXPECT_EQ(files.size(), 2 * std::size(images) + 4);
            EXPECT_TRUE(DdsAt(work / "art/tex/6a.dds").mValid);
            EXPECT_THAT(errors, HasSubstr("5.png"));
            EXPECT_THAT(errors, HasSubstr("can not load image tex/6b.png, il error: png library error"));
            EXPECT_THAT(errors, HasSubstr("Could not save"));
        }
        // Every thread count must reproduce the first run's files byte for byte and its lines in
        // the same order.
        EXPECT_EQ(files, firstFiles) << threads << " threads";
        EXPECT_EQ(errors, firstErrors) << threads << " threads";
    }
}

// A walk that meets "Stone.JPG" and "stone.jpg" converts each into its own DDS and
// names the pair once.
TEST(MipforgeTest, SourcesDifferingInCaseEachGetTheirDdsAndOneWarning)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/tex/Stone.JPG");
    CopyImage("go/video-005.gray.jpeg", work / "art/tex/stone.jpg");
    CopyImage("go/video-001.jpeg", work / "art/tex/other.jpg");
    const auto run = RunMipforge(work.Path(), {"-res", "art/", "tex"});
    EXPECT_EQ(run.mExitCode, 0) << run.mErrors;
    EXPECT_TRUE(DdsAt(work / "art/tex/Stone.dds").mValid);
    EXPECT_TRUE(DdsAt(work / "art/tex/stone.dds").mValid);
    // The two sources hold different images, so differing contents show that neither DDS overwrote
    // the other.
    EXPECT_NE(ReadBytes(work / "art/tex/Stone.dds"), ReadBytes(work / "art/tex/stone.dds"));
    EXPECT_THAT(run.mErrors, HasSubstr("Mipforge: 'tex/Stone.JPG' and 'tex/stone.jpg' differ only in case; each is "
                                       "converted into a DDS of its own"));
    // find and rfind agree only when the warning occurs exactly once.
    EXPECT_EQ(run.mErrors.find("differ only in case"), run.mErrors.rfind("differ only in case"));
}

// Plain images under the current directory, which holds scrambled files, fail
// with a line saying they were read as scrambled data, and the converter says
// once how to give plain files.
TEST(MipforgeTest, PlainImagesInTheCurrentDirectoryAreExplained)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "tex/a.jpg");
    CopyImage("go/video-001.png", work / "tex/b.png");
    // Without -res, tex is looked up under the current directory, whose files are read as
    // scrambled data, so the plain JPEG and PNG fail to load.
    const auto run = RunMipforge(work.Path(), {"tex"});
    EXPECT_EQ(run.mExitCode, 1);
    EXPECT_THAT(run.mErrors, HasSubstr("can not load image tex/a.jpg, il error: not a PNG or JPEG file once "
                                       "descrambled (it is a plain image file, but files under a scrambled search "
                                       "path are read as scrambled data)"));
    EXPECT_THAT(run.mErrors, HasSubstr("tex/b.png"));
    EXPECT_THAT(run.mErrors, HasSubstr("give their directory with -res <dir>"));
    // Two files fail, but the -res hint must appear only once.
    EXPECT_EQ(run.mErrors.find("-res <dir>"), run.mErrors.rfind("-res <dir>"));
}

// Only a document whose root is "ddsconfig" holds job entries; any other cannot
// be used.
TEST(MipforgeTest, JobFileWithAnotherRootIsNotUsed)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/tex/a.jpg");
    const struct
    {
        const char* job;
        const char* root;
    } cases[] = {{"<config><dds path=\"tex\"/></config>", "config"},
        {"<jobs><ddsconfig><dds path=\"tex\"/></ddsconfig></jobs>", "jobs"},
        {"<DdsConfig><dds path=\"tex\"/></DdsConfig>", "DdsConfig"}};
    for (const auto& c : cases)
    {
        WriteFile(work / "art/job.xml", c.job);
        const auto run = RunMipforge(work.Path(), {"-res", "art/", "-xml", "job.xml"});
        EXPECT_EQ(run.mExitCode, 1) << c.job;
        EXPECT_THAT(run.mErrors, HasSubstr(std::string("Mipforge: job file 'job.xml' not used, its root element is '")
                                     + c.root + "', not 'ddsconfig'\n"))
            << c.job;
        // No case converts, so a.dds stays absent from one case to the next.
        EXPECT_FALSE(fs::exists(work / "art/tex/a.dds")) << c.job;
    }
    // A ddsconfig root then converts the same entry, showing that the failures came from the root
    // alone.
    WriteFile(work / "art/job.xml", "<ddsconfig><dds path=\"tex\"/></ddsconfig>");
    EXPECT_EQ(RunMipforge(work.Path(), {"-res", "art/", "-xml", "job.xml"}).mExitCode, 0);
    EXPECT_TRUE(DdsAt(work / "art/tex/a.dds").mValid);
}

TEST(MipforgeTest, ScrambledSourcesUnderTheCurrentDirectoryGiveScrambledOutput)
{
    // However the directory is named, the output's key is its name below the
    // current directory, never with "./" in front.
    const struct
    {
        const char* path;
        // Trailing separators, ./ prefixes, backslashes, doubled separators and . steps must all
        // reduce to the same key. For example, tex\\sub\.\a.jpg, as the C++ literal spells it,
        // becomes tex/sub/a.
        const char* stem;
    } cases[] = {{"tex", "tex/a"}, {"tex/", "tex/a"}, {"./tex", "tex/a"}, {"tex\\", "tex/a"}, {".", "a"},
        {"./", "a"}, {"tex/.", "tex/a"}, {".//tex/./", "tex/a"}, {"tex/./a.jpg", "tex/a"}, {"tex//sub", "tex/sub/a"},
        {"tex\\\\sub\\.\\a.jpg", "tex/sub/a"}};
    for (const auto& c : cases)
    {
        TestSupport::TempDir work;
        // The source is stored scrambled under the key stem.jpg.
        CopyImageScrambled("go/video-001.jpeg", work.Path(), std::string(c.stem) + ".jpg");
        const auto run = RunMipforge(work.Path(), {c.path});
        EXPECT_EQ(run.mExitCode, 0) << c.path << ": " << run.mErrors;
        const auto stored = ReadBytes(work / (std::string(c.stem) + ".dds"));
        ASSERT_FALSE(stored.empty()) << c.path;
        EXPECT_FALSE(ReadDdsInfo(stored).mValid) << c.path << ": the output is stored scrambled";
        // Unscrambling with the key stem.dds must reveal a DXT1 header.
        EXPECT_EQ(ReadDdsInfo(Descramble(stored, std::string(c.stem) + ".dds")).mFourCc, "DXT1") << c.path;
    }
}

TEST(MipforgeTest, ScrambledJobFileIsReadWhateverTheCurrentDirectoryIsCalled)
{
    for (const char* jobFile : {"jobs/job.xml", "./jobs/job.xml", ".\\jobs\\job.xml", "././jobs/job.xml"})
    {
        TestSupport::TempDir work;
        CopyImageScrambled("go/video-001.jpeg", work.Path(), "tex/a.jpg");
        const std::string job = "<ddsconfig><dds path=\"tex\"/></ddsconfig>";
        // The job file is scrambled with the key jobs/job.xml, which every spelling of its path
        // must reach.
        WriteFile(work / "jobs/job.xml", Descramble(std::vector<std::uint8_t>(job.begin(), job.end()), "jobs/job.xml"));
        const auto run = RunMipforge(work.Path(), {"-xml", jobFile});
        EXPECT_EQ(run.mExitCode, 0) << jobFile << ": " << run.mErrors;
        EXPECT_EQ(ReadDdsInfo(Descramble(ReadBytes(work / "tex/a.dds"), "tex/a.dds")).mFourCc, "DXT1") << jobFile;
    }
}

TEST(MipforgeTest, PlainSourcesUnderTheResourceDirectoryGivePlainOutput)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/tex/a.jpg");
    const auto run = RunMipforge(work.Path(), {"-res", "art/", "tex"});
    EXPECT_EQ(run.mExitCode, 0) << run.mErrors;
    // Under -res, the output is stored plain, so its header reads directly.
    EXPECT_EQ(DdsAt(work / "art/tex/a.dds").mFourCc, "DXT1");
}

TEST(MipforgeTest, NamesAreFoundIgnoringCaseAndMayBeUnicode)
{
    TestSupport::TempDir work;
    CopyImage("go/video-001.jpeg", work / "art/Straße/Grün.jpg");
    CopyImage("go/video-001.jpeg", work / "art/Ébène/Écorce.jpg");
    // STRASSE must not match Straße, so the run exits with 1. STRAßE/GRüN.JPG must match ignoring
    // the case of ü, and ÉBÈNE must find Ébène.
    const auto run = RunMipforge(work.Path(), {"-res", "art/", "STRASSE", "STRAßE/GRüN.JPG", "ÉBÈNE"});
    EXPECT_EQ(run.mExitCode, 1) << "STRASSE names no directory";
    EXPECT_TRUE(DdsAt(work / "art/Straße/Grün.dds").mValid) << run.mErrors;
    EXPECT_TRUE(DdsAt(work / "art/Ébène/Écorce.dds").mValid) << "non-ASCII letters are found in any case too";
}
