/*
 * Builds the address of the error-report page for an exit code and, with the user's agreement,
 * opens it. The address carries the exit code, the version hash, the OS name and the updater's
 * options without the credential. It also carries an MD5 check over the report word, the code and
 * the installation. Last comes a log value: the game log's tail plus a hardware summary,
 * compressed, in Base64 and URL-encoded, trimmed to fit the length limit. ReportCrash takes its
 * source from the running UpdaterApp and asks through the UpdaterWindow before opening anything.
 */
#include "updater/app/CrashReport.h"

#include "foundation/encoding/Base64.h"
#include "foundation/encoding/ByteCompression.h"
#include "foundation/application/CommandLine.h"
#include "foundation/hardware/HardwareInfo.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "platform/Shell.h"
#include "updater/app/UpdaterApp.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/crypto/HexOfBytes.h"
#include "updater/crypto/Md5.h"
#include "updater/foundation/UrlEncode.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/settings/DeploymentSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Updater
{

namespace
{

std::string Encoded(const std::string& text)
{
    return Wm3::UrlEncode(Wm3::String(text.c_str())).GetText();
}

// The log value of a text: compressed, in Base64, URL-encoded.
std::string EncodeLog(const std::string& text)
{
    Wm3::Array<char> bytes;
    bytes.Assign(text.data(), static_cast<int>(text.size()));
    return Wm3::UrlEncode(Wm3::Base64EncodeArray(Wm3::CompressBytes(bytes))).GetText();
}

// The last characters of the game log as UTF-8, without a first line cut short;
// false with the system's reason when it cannot be read.
bool ReadLogTail(const CrashReportSource& source, std::size_t characters, std::string& tail, std::string& reason)
{
    // Opened in binary, so offsets are byte offsets.
    std::FILE* file = std::fopen(source.mGameLogFile.GetText(), "rb");
    if (!file)
    {
        reason = std::strerror(errno);
        return false;
    }
    const std::size_t unit = source.mWideGameLog ? 2 : 1;
    long start = 0;
    std::string bytes;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long size = std::ftell(file);
        const long wanted = static_cast<long>(characters * unit);
        // A UTF-16 tail starts on a whole unit.
        start = size > wanted ? size - wanted + (size - wanted) % static_cast<long>(unit) : 0;
        if (size > 0 && std::fseek(file, start, SEEK_SET) == 0)
        {
            bytes.resize(static_cast<std::size_t>(size - start));
            // The second resize keeps only the bytes fread delivered.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
    }
    std::fclose(file);
    if (source.mWideGameLog)
    {
        std::u16string wide(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < wide.size(); ++i)
        {
            // Bytes pair as little-endian UTF-16 units; an odd last byte is dropped.
            wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        }
        Wm3::System::WideToUtf8(wide, tail);
    }
    else
    {
        tail = bytes;
    }
    // Reading started mid-file, so the first line may be partial and is dropped. A tail with no
    // newline becomes empty.
    if (start > 0)
    {
        const std::size_t lineEnd = tail.find('\n');
        tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);
    }
    return true;
}

// The encoded text that fits the budget, dropping whole lines from its start (or,
// for one line too long, characters); the last encoding made when none fits, or
// "error" when none was made.
std::string FitLog(std::string text, std::size_t budget)
{
    // Returned unchanged when the loop never runs, for an empty text or one at or over the log
    // limit.
    std::string value = "error";
    while (!text.empty() && text.size() < static_cast<std::size_t>(CrashReportLogLimit))
    {
        value = EncodeLog(text);
        if (value.size() <= budget)
        {
            break;
        }
        // Shrinks in proportion to the overshoot. For example, 1000 characters encoding to 1600
        // against a budget of 800 keep 500, then cut on to the next line end.
        const std::size_t keep = text.size() * budget / value.size();
        const std::size_t cut = text.size() - keep;
        const std::size_t lineEnd = text.find('\n', cut);
        if (lineEnd == std::string::npos)
        {
            WriteLog("ReportCrash() last line too long");
            // With no line end after the cut, cut + 1 characters go from the front.
            text.erase(0, cut + 1);
        }
        else
        {
            text.erase(0, lineEnd + 1);
        }
    }
    return value;
}

// The options' query without the content service's key: a credential stays on
// this machine.
std::string QueryWithoutKey(const std::string& query)
{
    // A segment is dropped when it begins with '&', the credential option's name and '='.
    const std::string credential = std::string("&") + DeploymentSettings::CredentialOption + "=";
    std::string kept;
    for (std::size_t start = 0; start < query.size();)
    {
        // Segments run from one '&' to the next. The search starts past start, so each segment
        // keeps its own leading '&'.
        const std::size_t end = std::min(query.find('&', start + 1), query.size());
        if (!std::string_view(query).substr(start, end - start).starts_with(credential))
        {
            kept.append(query, start, end - start);
        }
        start = end;
    }
    return kept;
}

}

std::string BuildCrashReportAddress(const CrashReportSource& source, int exitCode)
{
    const std::string code = Wm3::System::FormatPaddedInt(exitCode, 1).GetText();
    std::string address = std::string(source.mErrorReportUrl.GetText()) + "exitcode=" + code;
    address += "&versionhash=" + Encoded(source.mVersionHash.IsEmpty() ? "unknown" : source.mVersionHash.GetText());
    if (source.mHardware)
    {
        address += "&os=" + Encoded(source.mHardware->GetValue(Wm3::HardwareInfo::OS_NAME).GetText());
    }
    // The checked text joins the report word, the exit code and, when the options hold one, the
    // installation. Its MD5 in hex becomes the r value.
    std::string checked = std::string(source.mReportWord.GetText()) + code;
    if (source.mOptions)
    {
        address += QueryWithoutKey(source.mOptions->ToQueryString().GetText());
        Wm3::String installation;
        if (source.mOptions->GetOption("installation", installation) > 0)
        {
            checked += installation.GetText();
        }
    }
    unsigned char digest[Md5::DigestSize];
    Md5OfBuffer(digest, checked.data(), checked.size());
    address += "&r=" + HexText(digest, Md5::DigestSize) + "&log=";
    // An address already at the limit is returned with an empty log value.
    if (address.size() >= static_cast<std::size_t>(CrashReportMaxLength))
    {
        return address;
    }

    const std::string summary =
        source.mHardware ? std::string(source.mHardware->GetReport('&').GetText()) + "\n" : std::string();
    // The hardware summary counts against the log limit, leaving the rest for the game log's tail.
    const std::size_t characters =
        summary.size() < static_cast<std::size_t>(CrashReportLogLimit) ? CrashReportLogLimit - summary.size() : 0;
    std::string tail;
    std::string reason;
    if (!ReadLogTail(source, characters, tail, reason))
    {
        Wm3::LogError("gamelogfile '%s': %s", source.mGameLogFile.GetText(), reason.c_str());
        // When the log cannot be read, the system's reason travels as the log value.
        return address + Encoded(reason);
    }
    // The budget is positive, since the address is below the maximum here.
    return address + FitLog(tail + summary, CrashReportMaxLength - address.size());
}

void ReportCrash(const Wm3::String&, const Wm3::String&, int exitCode, const Wm3::String&, bool)
{
    WriteLog("ReportCrash");
    Wm3::LogError("exitcode %i", exitCode);
    UpdaterApp* application = UpdaterApp::GetInstance();
    if (!application)
    {
        return;
    }
    const std::string address = BuildCrashReportAddress(application->GetCrashReportSource(), exitCode);
    if (!Platform::IsWebAddress(address))
    {
        WriteLog("crash report not sent: the error-report page is no http or https address");
        return;
    }
    // The report leaves only with the person's yes; where nobody can answer, the
    // window answers no.
    const std::string page = address.substr(0, address.find('?'));
    const std::string question = "The game ended with exit code " + std::to_string(exitCode) +
                                 ". Send an error report to " + page +
                                 "? It holds the exit code, the version, the system, the updater's options and "
                                 "the end of the game log.";
    UpdaterWindow* window = UpdaterWindow::GetInstance();
    if (!window || !window->AskOkCancel(application->GetProductTitle(), question.c_str(), false))
    {
        WriteLog("crash report not sent");
        return;
    }
    // A nonzero answer from OpenUrl means the page did not open; it is only logged.
    if (Platform::OpenUrl(address) != 0)
    {
        WriteLog("crash report page could not be opened");
    }
}

}
