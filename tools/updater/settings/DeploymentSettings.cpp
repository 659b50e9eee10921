/*
 * Holds the deployment settings of the process. The constructor fills them from values fixed at
 * build time, and ReadOverrides then replaces the server and content host and key with
 * command-line options where present. Get makes one instance on first call, so every caller shares
 * it, and readers see the build's values until ReadOverrides has run on that instance.
 */
#include "updater/settings/DeploymentSettings.h"

#include "foundation/application/CommandLine.h"

// The build's defaults (see tools/updater/CMakeLists.txt).
#ifndef UPDATER_SERVER_HOST
#define UPDATER_SERVER_HOST ""
#endif
#ifndef UPDATER_SERVER_KEY
#define UPDATER_SERVER_KEY ""
#endif
#ifndef UPDATER_CONTENT_HOST
#define UPDATER_CONTENT_HOST ""
#endif
#ifndef UPDATER_CONTENT_KEY
#define UPDATER_CONTENT_KEY ""
#endif
#ifndef UPDATER_REPORT_HOST
#define UPDATER_REPORT_HOST ""
#endif
#ifndef UPDATER_REPORT_WORD
#define UPDATER_REPORT_WORD ""
#endif

namespace Updater
{

DeploymentSettings& DeploymentSettings::Get()
{
    // The instance is allocated and never deleted, so it is never destroyed and stays valid
    // through static destruction.
    static DeploymentSettings* sSettings = new DeploymentSettings;
    return *sSettings;
}

DeploymentSettings::DeploymentSettings()
    : mServerHost(UPDATER_SERVER_HOST), mServerKeyText(UPDATER_SERVER_KEY), mContentHost(UPDATER_CONTENT_HOST),
      mContentKeyText(UPDATER_CONTENT_KEY), mReportWord(UPDATER_REPORT_WORD)
{
    const Wm3::String reportHost(UPDATER_REPORT_HOST);
    if (!reportHost.IsEmpty())
    {
        // A build host "h" gives "h/errorHandler.aspx?"; with no host the URL stays empty.
        mErrorReportUrl = reportHost + "/errorHandler.aspx?";
    }
}

void DeploymentSettings::ReadOverrides(Wm3::CommandLine& commandLine)
{
    commandLine.GetOption("serverhost", mServerHost);
    commandLine.GetOption("serverkey", mServerKeyText);
    commandLine.GetOption("contenthost", mContentHost);
    commandLine.GetOption("contentkey", mContentKeyText);
}

}
