/*
 * Gives tests fixture paths, whole-file reads and writes, and scoped temporary and current
 * directories. Each TempDir records its path, with the id of the process that made it, in a
 * process-wide LiveTempDirs map. TempDir's destructor removes the directory and its entry. The
 * map's own destructor at exit removes whatever entries remain that this same process made.
 */
#include "support/TestData.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <unistd.h>

namespace TestSupport
{

namespace
{

// The temporary directories not yet removed, with the process that made each. A
// test run in a fresh process ends with std::exit, which leaves its fixtures'
// destructors unrun; what that process made goes when it exits. A forked child
// leaves its parent's directories alone.
class LiveTempDirs
{
public:
    static LiveTempDirs& Get()
    {
        // A function-local static is built on first use and destroyed at normal exit, std::exit
        // included, which is when leftover directories are swept.
        static LiveTempDirs dirs;
        return dirs;
    }

    void Add(const std::filesystem::path& path)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Recording getpid at creation lets a forked child, which inherits a copy of the map, tell
        // its parent's directories apart from its own.
        mMakers[path] = getpid();
    }

    void Remove(const std::filesystem::path& path)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mMakers.erase(path);
    }

    ~LiveTempDirs()
    {
        for (const auto& [path, maker] : mMakers)
        {
            if (maker == getpid())
            {
                std::error_code ignored;
                // The error_code overload keeps a failed removal from throwing during exit.
                std::filesystem::remove_all(path, ignored);
            }
        }
    }

private:
    LiveTempDirs() = default;

    std::mutex mLock;
    std::map<std::filesystem::path, pid_t> mMakers;
};

}

std::filesystem::path DataPath(const std::string& relative)
{
    const char* root = std::getenv("TEST_DATA_DIR");
    // TEST_DATA_DIR in the environment overrides the built-in TEST_DATA_DIR_DEFAULT; an empty
    // relative path answers the root itself.
    std::filesystem::path base = root ? root : TEST_DATA_DIR_DEFAULT;
    return relative.empty() ? base : base / relative;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty iterator range, hence an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadFileOnceItEndsALine(const std::filesystem::path& path)
{
    std::string text;
    // Eventually's answer is ignored, so after its 20 seconds the last text read is returned,
    // whether or not it ends a line.
    Eventually([&] {
        text = ReadFile(path);
        return !text.empty() && text.back() == '\n';
    });
    return text;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // trunc replaces any earlier contents, so the file holds exactly these bytes.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.good())
    {
        ADD_FAILURE() << "cannot write " << path;
    }
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TempDir::TempDir()
{
    std::random_device device;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    do
    {
        mPath = base / ("engine-test-" + std::to_string(device()));
    }
    while (!std::filesystem::create_directory(mPath));
    LiveTempDirs::Get().Add(mPath);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
    // The entry is dropped after removal so the exit sweep does not try the path again.
    LiveTempDirs::Get().Remove(mPath);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : mPrevious(std::filesystem::current_path())
{
    // This throws when the directory cannot be entered, and then the destructor never runs.
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if the old directory has gone.
    std::filesystem::current_path(mPrevious, ignored);
}

}
