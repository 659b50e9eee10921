#include "Mipforge/StandardErrorLogTarget.h"

#include "foundation/services/System.h"

#include <cstdio>
#include <string>

namespace Mipforge
{

StandardErrorLogTarget::StandardErrorLogTarget()
    : LogTarget(Wm3::String("stderr"), true)
{
}

Wm3::LogTarget* StandardErrorLogTarget::Create(const Wm3::String&, bool, bool)
{
    // Channels that name a file of their own write nowhere: the converter keeps no
    // log files.
    return nullptr;
}

void StandardErrorLogTarget::WriteNarrow(bool, const char* text)
{
    std::fputs(text, stderr);
}

void StandardErrorLogTarget::WriteWide(bool, std::u16string_view text)
{
    std::string utf8;
    Wm3::System::WideToUtf8(text, utf8);
    // Windows line ends become the terminal's.
    if (utf8.size() >= 2 && utf8.compare(utf8.size() - 2, 2, "\r\n") == 0)
    {
        utf8.erase(utf8.size() - 2, 1);
    }
    std::fputs(utf8.c_str(), stderr);
}

bool StandardErrorLogTarget::AcceptsLevel(int level) const
{
    return level <= 1;
}

void StandardErrorLogTarget::RegisterOnce()
{
    static bool sRegistered = false;
    if (!sRegistered)
    {
        Wm3::LogTarget::Register(new StandardErrorLogTarget);
        sRegistered = true;
    }
}

}
