#include "support/TestData.h"

#include <cstdlib>
#include <random>

namespace TestSupport
{

std::filesystem::path DataPath(const std::string& relative)
{
    const char* root = std::getenv("TEST_DATA_DIR");
    std::filesystem::path base = root ? root : TEST_DATA_DIR_DEFAULT;
    return relative.empty() ? base : base / relative;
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
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : mPrevious(std::filesystem::current_path())
{
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(mPrevious, ignored);
}

}
