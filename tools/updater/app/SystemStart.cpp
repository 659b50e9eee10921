#include "updater/app/SystemStart.h"

#include "foundation/services/CommandLine.h"
#include "foundation/services/HardwareInfo.h"
#include "foundation/services/LogChannel.h"
#include "foundation/services/WinHardwareInfo.h"
#include "updater/app/LastChanceHandler.h"
#include "updater/crypto/HexOfBytes.h"
#include "updater/crypto/Md5.h"
#include "updater/logging/FileLogTarget.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <csignal>
#include <memory>

namespace Updater
{

std::string Md5HexOfBytes(const void* bytes, std::size_t length)
{
    unsigned char digest[Md5::DigestSize];
    Md5OfBuffer(digest, bytes, length);
    return HexText(digest, Md5::DigestSize);
}

std::string MagicText()
{
    const unsigned char magic[4] = {0x51, 0x56, 0x55, 0x50};
    return Md5HexOfBytes(magic, sizeof(magic));
}

Wm3::String GuardCommandLine(const Wm3::String& commandLine)
{
    Wm3::CommandLine options(commandLine.GetText());
    Wm3::String magic;
    if (options.GetOption("magic", magic) == 0 || magic == MagicText().c_str())
    {
        return commandLine;
    }
    Wm3::String program;
    return options.GetFilename(program) > 0 ? program : Wm3::String("exe");
}

int SystemStart(UpdaterAppFactory factory, const std::string& logFileName, const std::string& processCommandLine)
{
    AddFileLogTarget(logFileName.c_str());
    if (!InstallLastChanceHandler(logFileName))
    {
        Wm3::LogError("last-chance handler not installed");
    }
    std::signal(SIGPIPE, SIG_IGN);

    Wm3::WinHardwareInfo::CreateInstance();
    Wm3::HardwareInfo* hardware = Wm3::HardwareInfo::GetInstance();
    Wm3::LogInfo("Detected System: %s", hardware ? hardware->GetValue(Wm3::HardwareInfo::OS_NAME).GetText() : "");
    auto platform = std::make_unique<WinWatchdogServer>();
    const int result = factory(1, GuardCommandLine(processCommandLine.c_str()), platform.get());
    platform.reset();
    CloseLogTargets();
    return result;
}

}
