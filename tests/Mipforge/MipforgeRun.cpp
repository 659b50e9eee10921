/*
 * Runs the converter as a child process through the shell and inspects what it leaves. RunMipforge
 * quotes each argument, reads standard error through a pipe while standard output goes to a file
 * in a temporary directory, and then decodes the exit status. The copy helpers place committed
 * test images, optionally passed through the same scrambling routine that Descramble calls.
 * ReadDdsInfo reads fields from a DDS header, and FullChainLength counts the mip levels a complete
 * chain should have.
 */
#include "MipforgeRun.h"

#include "foundation/core/String.h"
#include "support/TestData.h"
#include "system/ScrambleFileData.h"

#include <cstdio>
#include <sys/wait.h>

namespace MipforgeTest
{

namespace
{

// Wraps the text in single quotes for the shell and turns each embedded quote into '\'' (close the
// quote, add an escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Little-endian read of four bytes; the caller must make sure offset + 3 lies inside the vector.
std::uint32_t ReadUint32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8
        | static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

}

RunResult RunMipforge(const std::filesystem::path& directory, const std::vector<std::string>& arguments)
{
    std::string command = "cd " + Quote(directory.string()) + " && " + Quote(MIPFORGE_PROGRAM);
    for (const std::string& argument : arguments)
    {
        command += " " + Quote(argument);
    }
    const TestSupport::TempDir outputDirectory;
    const std::filesystem::path output = outputDirectory / "stdout";
    // The order 2>&1 >file first points stderr at the pipe that popen reads, then moves stdout
    // alone to the file, so the pipe carries only standard error.
    command += " 2>&1 >" + Quote(output.string());
    RunResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        // If the shell cannot be started, the result keeps exit code -1 and both texts empty.
        return result;
    }
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        result.mErrors.append(buffer, read);
    }
    const int status = pclose(pipe);
    // A child ended by a signal has no exit status, so it is reported as -1.
    result.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The output file is read after pclose, once the child has exited and finished writing it.
    result.mOutput = TestSupport::ReadFile(output);
    return result;
}

void CopyImage(const std::string& image, const std::filesystem::path& path)
{
    TestSupport::WriteFile(path, TestSupport::ReadBytes(TestSupport::DataPath("images/" + image)));
}

void CopyImageScrambled(const std::string& image, const std::filesystem::path& root, const std::string& name)
{
    // The same call is used both to scramble and to unscramble, keyed by the name relative to
    // root, so the file written is what the converter expects to find under that name.
    TestSupport::WriteFile(root / name, Descramble(TestSupport::ReadBytes(TestSupport::DataPath("images/" + image)), name));
}

std::vector<std::uint8_t> Descramble(std::vector<std::uint8_t> bytes, const std::string& key)
{
    // Works in place on the by-value copy, so the caller's vector is left unchanged.
    Wm3::ScrambleFileData(Wm3::String(key.c_str()), reinterpret_cast<char*>(bytes.data()),
        static_cast<int>(bytes.size()));
    return bytes;
}

DdsInfo ReadDdsInfo(const std::vector<std::uint8_t>& bytes)
{
    DdsInfo info;
    // Fewer than 128 bytes cannot hold the four-byte magic plus the header, so such input, or a
    // wrong magic, returns an info with mValid false. The offsets below count the magic, as DDS
    // header fields do in the file.
    if (bytes.size() < 128 || std::string(bytes.begin(), bytes.begin() + 4) != "DDS ")
    {
        return info;
    }
    info.mValid = true;
    info.mHeight = static_cast<int>(ReadUint32(bytes, 12));
    info.mWidth = static_cast<int>(ReadUint32(bytes, 16));
    info.mMipCount = static_cast<int>(ReadUint32(bytes, 28));
    info.mFourCc = std::string(bytes.begin() + 84, bytes.begin() + 88);
    return info;
}

int FullChainLength(int width, int height)
{
    // Halves each side, clamped at 1, until both sides reach 1. For example, 256 x 64 passes
    // through 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, giving 9 levels. A side of 0 or
    // less gives 1.
    int levels = 1;
    while (width > 1 || height > 1)
    {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

}
