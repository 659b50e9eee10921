/*
 * Opens web addresses by starting xdg-open as a child process and reaping it on a detached thread.
 */
#include "platform/Shell.h"

#include "platform/Process.h"

#include <cctype>
#include <cerrno>
#include <sys/wait.h>
#include <system_error>
#include <thread>

namespace Platform
{

namespace
{

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i)
    {
        // The text's letters are lowered and compared with the prefix as given, so prefixes must
        // be written in lower case.
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
        {
            return false;
        }
    }
    return true;
}

}

bool IsWebAddress(const std::string& url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

int OpenUrl(const std::string& url)
{
    if (!IsWebAddress(url))
    {
        return EINVAL;
    }
    int processId = 0;
    if (const int error = StartProcess({"xdg-open", url}, processId))
    {
        return error;
    }
    // The opener is reaped in the background so that it leaves no zombie behind.
    try
    {
        // When no thread can be started the answer stays 0, since the opener is already running.
        std::thread([processId] { waitpid(processId, nullptr, 0); }).detach();
    }
    catch (const std::system_error&)
    {
    }
    return 0;
}

}
