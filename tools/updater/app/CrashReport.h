#pragma once

#include "foundation/core/String.h"

#include <string>

namespace Wm3
{
class CommandLine;
class HardwareInfo;
}

namespace Updater
{

// What a crash report holds besides the exit code.
struct CrashReportSource
{
    // The error-report page; the address goes on with its query.
    Wm3::String mErrorReportUrl;
    // The watchdog's parameter "versionhash"; "unknown" is sent when it is empty.
    Wm3::String mVersionHash;
    // Null without hardware information.
    const Wm3::HardwareInfo* mHardware = nullptr;
    // The merged options; null before there are any.
    Wm3::CommandLine* mOptions = nullptr;
    // The word that seeds the check value.
    Wm3::String mReportWord;
    Wm3::String mGameLogFile;
    // The game log holds UTF-16 text; else its bytes are taken as they are.
    bool mWideGameLog = false;
};

// The address of the error-report page for the exit code: the page, then
// "exitcode=", "&versionhash=", "&os=" (with hardware information), every option
// as "&name=value", "&r=" and the check value (the MD5 of the word, the exit code
// and the installation id), and "&log=" with the end of the game log and the
// hardware summary, compressed, in Base64, fitted into what is left of
// CrashReportMaxLength by dropping whole lines from its start. Values are
// URL-encoded. Past the budget the address ends with "&log=".
std::string BuildCrashReportAddress(const CrashReportSource& source, int exitCode);

constexpr int CrashReportMaxLength = 2048;
// At most this many characters of the game log and the summary are sent.
constexpr int CrashReportLogLimit = 16384;

// The watchdog's end callback: a started program ended with a non-zero exit code,
// could not start (-1000) or asked for help (0, or -9 in an emergency). Builds the
// address from the application's settings and opens it in the browser once the
// person agreed; where nobody can be asked, nothing is sent.
void ReportCrash(const Wm3::String& executable, const Wm3::String& text, int exitCode, const Wm3::String& logFile,
    bool withoutActivation);

}
