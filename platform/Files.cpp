#include "platform/Files.h"

#include "platform/DirectoryNames.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace Platform
{

namespace
{

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}

std::string ResolvePath(const std::string& path)
{
    if (path.empty() || Exists(path))
    {
        return path;
    }
    std::string resolved;
    std::size_t start = 0;
    if (path[0] == '/')
    {
        resolved = "/";
        start = 1;
    }
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        std::string component = path.substr(start, end - start);
        std::string candidate = resolved + component;
        std::string found;
        if (!component.empty() && component != "." && component != ".." && !Exists(candidate)
            && !DirectoryNames::Instance().FindNoCase(resolved, component, found))
        {
            return resolved + path.substr(start);
        }
        resolved += found.empty() ? component : found;
        if (end == path.size())
        {
            break;
        }
        resolved += '/';
        start = end + 1;
    }
    return resolved;
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return 0;
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
    {
        return error;
    }
    // File systems without the no-replace flag: check, then rename.
    if (Exists(to))
    {
        return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}
