/*
 * Replaces the installed updater with a downloaded one, and reads the server's deactivation and
 * upgrade notices. A renewal runs in two processes. First the staged copy waits until the
 * installed file is unused, writes itself over it and starts it with "-delete". Then the installed
 * updater removes the staged copy and may take over the first run's update end. The notices are
 * fetched through FileTransfer under a size cap and cut into div-tag sections before they are
 * shown or asked about.
 */
#include "updater/app/UpdaterApp.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/RootedFiles.h"
#include "platform/Shell.h"
#include "updater/app/GameStart.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/content/FileTransfer.h"
#include "updater/files/ConfigFile.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/settings/DeploymentSettings.h"
#include "updater/text/EscapedText.h"
#include "updater/text/TextConversions.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace Updater
{

namespace
{

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A name the update-server client stores a downloaded updater under: the unique
// id's lower-case hexadecimal digits, '_' and the updater's name, in the
// installation folder itself.
bool IsStagedUpdaterName(const std::string& name)
{
    // For example, "3fa0_updater" passes, while "_updater", "3fa0_", "3FA0_updater" and any name
    // with a slash or backslash fail.
    const std::size_t underscore = name.find('_');
    if (underscore == 0 || underscore == std::string::npos || underscore + 1 == name.size() ||
        name.find_first_of("/\\") != std::string::npos)
    {
        return false;
    }
    // True only when every character before the first '_' is a lower-case hexadecimal digit.
    return name.find_first_not_of("0123456789abcdef") == underscore;
}

// The notice's first lines, as the question shows them above the address: however
// long the notice, the address stays in view.
std::string QuestionText(const std::string& text)
{
    constexpr std::size_t MaxLength = 1024;
    constexpr int MaxLines = 16;
    // Cuts at 1024 bytes, or earlier at the sixteenth newline.
    std::size_t end = std::min(text.size(), MaxLength);
    int lines = 0;
    for (std::size_t i = 0; i < end; ++i)
    {
        if (text[i] == '\n' && ++lines == MaxLines)
        {
            end = i;
        }
    }
    // Never inside a UTF-8 sequence.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    {
        --end;
    }
    // The "..." marks text that was cut.
    return end < text.size() ? text.substr(0, end) + "..." : text;
}

// An address the person can read whole before it opens: http or https, no longer
// than a browser takes, and shown exactly as it is (no blank, no control character).
bool IsOpenableAddress(const std::string& address)
{
    constexpr std::size_t MaxLength = 2048;
    // Comparing with ShownText rejects any address that would display differently from what opens.
    return Platform::IsWebAddress(address) && address.size() <= MaxLength &&
        address.find_first_of(" \t\n") == std::string::npos && ShownText(address) == address;
}

// The text after the opening tag up to the next "</div>"; all the text after the
// tag when that is missing or the section would be empty. False without the tag.
bool FindSection(const std::string& body, const char* tag, std::string& section)
{
    const std::size_t open = body.find(tag);
    if (open == std::string::npos)
    {
        return false;
    }
    const std::size_t start = open + std::char_traits<char>::length(tag);
    const std::size_t close = body.find("</div>", start);
    // For example, tag "<div>" in "<div>hi</div>" gives "hi", and "<div></div>rest" gives
    // "</div>rest".
    section = close == std::string::npos || close == start ? body.substr(start) : body.substr(start, close - start);
    return true;
}

}

Wm3::String UpdaterApp::InstalledProgramName(const Wm3::String& programPath)
{
    const std::string path = programPath.GetText();
    std::error_code error;
    // A path without '/' was found by search, so the process's own file is used instead.
    const std::filesystem::path file = path.find('/') == std::string::npos
        ? std::filesystem::path(Platform::GetProgramFile())
        : std::filesystem::canonical(path, error);
    // Only a file directly in the current directory counts. Equivalence is checked, so differing
    // spellings of the same folder still match.
    if (error || file.empty() || !std::filesystem::equivalent(file.parent_path(), ".", error) || error)
    {
        return Wm3::String();
    }
    return Wm3::String(file.filename().string().c_str());
}

bool UpdaterApp::RenewUpdater(const Wm3::String& commandLine)
{
    Wm3::CommandLine processLine(commandLine.GetText());
    Wm3::String programPath;
    processLine.GetFilename(programPath);
    const std::string ownName = InstalledProgramName(programPath).GetText();
    // First branch: this process is a downloaded updater.
    if (IsStagedUpdaterName(ownName))
    {
        // The installed updater is the file the staged name was made from.
        const std::string installedName = ownName.substr(ownName.find('_') + 1);
        WriteLog("renew updater");
        const bool replaced = ReplaceUpdater(programPath, installedName);
        // The single instance is released before the installed updater starts, so that process can
        // acquire it.
        ReleaseSingleInstance();
        if (!replaced)
        {
            EndFailedRenewal(commandLine, installedName);
            return false;
        }
        // The staged name goes in quotes, so the started process can find the copy and delete it.
        const std::string arguments =
            CommandLineToArgumentText(std::string(" -delete \"") + ownName + "\"", processLine);
        StartProgram(Wm3::String(("./" + installedName).c_str()), arguments.c_str(), false, mPlatform);
        // False in both outcomes, so this process's run ends here.
        return false;
    }
    Wm3::String staged;
    // Second branch: the installed updater after a renewal.
    if (processLine.GetOption("delete", staged) > 0 && !staged.IsEmpty())
    {
        // Marked as renewed even if the deletion fails, so no second renewal follows in this run.
        mRenewed = true;
        ReadRenewalUpdateEnd(processLine);
        WriteLog(std::string("deletefile ") + staged.GetText());
        if (!DeleteStagedUpdater(staged))
        {
            // A failed deletion is reported but does not end the run.
            mWindow->LastErrorMessage(mWindowTexts[TextFailedTempFile] + Utf8ToWideString(staged.GetText()));
        }
    }
    return true;
}

void UpdaterApp::ReadRenewalUpdateEnd(Wm3::CommandLine& processLine)
{
    Wm3::String value;
    if (processLine.GetOption(UpdateEndOption, value) <= 0)
    {
        return;
    }
    const char* text = value.GetText();
    const char* end = text + value.GetLength();
    std::int64_t milliseconds = 0;
    // Only a whole, non-negative decimal number is taken. Anything else leaves the end at its
    // maximum, so the renewal sets no limit.
    const auto [last, error] = std::from_chars(text, end, milliseconds);
    if (error != std::errc() || last != end || milliseconds < 0)
    {
        return;
    }
    // Counted from the steady clock's epoch, as the option's milliseconds are defined on that
    // clock.
    mRenewalUpdateEnd = std::chrono::steady_clock::time_point(std::chrono::milliseconds(milliseconds));
}

bool UpdaterApp::WaitUntilUnused(const std::string& file) const
{
    for (int attempt = 0; attempt < mRenewalAttempts; ++attempt)
    {
        const int error = Platform::ProbeFileWritable(file);
        // Only ETXTBSY, a process running the file, causes a retry; the defaults give 180 × 300
        // ms, about 54 s.
        if (error != ETXTBSY)
        {
            // A missing file counts as unused; any other error fails.
            return error == 0 || error == ENOENT;
        }
        Sleep(RenewalPause);
    }
    return false;
}

bool UpdaterApp::ReplaceUpdater(const Wm3::String& programPath, const std::string& installedName)
{
    if (!WaitUntilUnused(installedName))
    {
        return false;
    }
    std::ifstream own(programPath.GetText(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    // Fails on a read error; reaching the end of the file alone is the normal case.
    if (!own.good() && !own.eof())
    {
        return false;
    }
    // An empty read is refused, so the installed updater is never replaced by nothing.
    return !bytes.empty() &&
           Platform::ReplaceFileBeneath("", installedName, bytes.data(), bytes.size(), true) == 0;
}

void UpdaterApp::EndFailedRenewal(const Wm3::String& commandLine, const std::string& installedName)
{
    // Copied before Configure, which rebuilds the texts.
    const std::u16string failed = mWindowTexts[TextFailedUpdater];
    mWindow->LastErrorMessage(failed + Utf8ToWideString(installedName.c_str()));
    // Reconfigures from the original command line so the game can still start. Its result is
    // ignored, and mCommandLine decides whether a start is scheduled.
    static_cast<void>(Configure(commandLine));
    SetupWindowTexts();
    mWindow->SetWindowTitle(mProductTitle);
    mWindow->ShowMessage(mWindowTexts[TextFailedUpdater], true);
    if (mCommandLine)
    {
        ScheduleGameStart();
    }
    Shutdown();
    // With waiting enabled, polls the watchdog every 100 ms until its Update returns false.
    while (mWaitForProcesses && mPlatform->Update())
    {
        Sleep(100);
    }
}

bool UpdaterApp::DeleteStagedUpdater(const Wm3::String& name)
{
    const std::string file = name.GetText();
    // Uses the same name rule as the staging, so "-delete" can only remove a staged updater in the
    // installation folder.
    if (!IsStagedUpdaterName(file))
    {
        WriteLog("deletefile refused: not a name a new updater is stored under");
        errno = EINVAL;
        return false;
    }
    return WaitUntilUnused(file) && Platform::RemoveFile(file);
}

bool UpdaterApp::FetchNotice(const char* name, std::string& body) const
{
    // Builds the address in the same game, platform, test-or-live and edition folder the version
    // file uses, ending in the notice's name.
    const Wm3::String address = DeploymentSettings::Get().GetServerHost() + "/" + mGame + "/" + mPlatformName +
                                (mTest ? "/test/" : "/live/") + mEdition + "/" + name;
    FileTransfer transfer;
    transfer.SetMaxReplySize(MaxNoticeSize);
    char* data = nullptr;
    int length = 0;
    // A failed probe counts as an absent notice, and nothing is fetched.
    if (!transfer.Probe(address))
    {
        return false;
    }
    if (!transfer.Fetch(address, Wm3::String(), data, length))
    {
        // Only an oversized reply is logged; other fetch failures stay silent.
        if (transfer.IsReplyRefused())
        {
            WriteLog(std::string("notice ") + name + " refused: larger than " + std::to_string(MaxNoticeSize) +
                " bytes");
        }
        return false;
    }
    // Text ends at a NUL byte: nothing after one could be shown.
    const char* text = data;
    const void* end = std::memchr(text, '\0', static_cast<std::size_t>(length));
    body.assign(text, end ? static_cast<const char*>(end) : text + length);
    return true;
}

bool UpdaterApp::CheckDeactivated()
{
    std::string body;
    // Outside restricted mode the notice is not fetched at all.
    if (!mRestricted || !FetchNotice("deactivated.txt.bin", body))
    {
        return false;
    }
    std::string message;
    // A notice without a "<div>" is shown whole.
    if (!FindSection(body, "<div>", message))
    {
        message = body;
    }
    mWindow->ShowMessage(Utf8ToWideString(message.c_str()), false);
    return true;
}

bool UpdaterApp::CheckUpgrade()
{
    std::string body;
    if (!mWindow || !FetchNotice("upgrade.txt.bin", body))
    {
        return false;
    }
    std::string title;
    std::string text;
    std::string address;
    // Title and address are optional; without a text section, the whole body is the text.
    FindSection(body, "<div id=\"title\">", title);
    if (!FindSection(body, "<div id=\"text\">", text))
    {
        text = body;
    }
    FindSection(body, "<div id=\"url\">", address);
    const std::size_t first = address.find_first_not_of(" \t\r\n");
    // Trims surrounding blanks and line ends before the address check.
    address = first == std::string::npos ? std::string() : address.substr(first, address.find_last_not_of(" \t\r\n") - first + 1);
    if (!address.empty() && !IsOpenableAddress(address))
    {
        WriteLog("upgrade address refused: no http or https address of at most 2048 characters without blanks "
                 "or control characters");
        address.clear();
    }
    // Without a usable address the notice only informs, and false lets the run go on.
    if (address.empty())
    {
        mWindow->ShowMessage(Utf8ToWideString(text.c_str()), false);
        return false;
    }
    // The person sees where the yes leads: the whole address, below the notice.
    if (!mWindow->AskOkCancel(title.c_str(), (QuestionText(text) + "\n" + address).c_str(), false))
    {
        return false;
    }
    // The result of opening the address is ignored; the person's yes alone makes the answer true.
    static_cast<void>(Platform::OpenUrl(address));
    return true;
}

}
