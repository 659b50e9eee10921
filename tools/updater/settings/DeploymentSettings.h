#pragma once

#include "foundation/core/String.h"

namespace Wm3
{
class CommandLine;
}

namespace Updater
{

// The values a deployment gives the updater: the update server's host (with an
// optional "https://" or "http://" and ":port") and public key (the Base64 text of
// an OpenSSH RSA public-key blob), and the content service's host (written the
// same way; plain http without a scheme) and 60-character scrambler key. Each has a default fixed when the updater is built
// (empty unless the build names one) that the configuration may override with the
// options "serverhost", "serverkey", "contenthost" and "contentkey". The
// error-report page (its host followed by "/errorHandler.aspx?"; empty when the
// build names no host) and the word that seeds the report's check value are the
// build's alone: the configuration names another page with "bugreport" or
// "crashurl".
class DeploymentSettings
{
public:
    // The option whose value is a credential: no log and no report holds it.
    static constexpr const char* CredentialOption = "contentkey";

    // The settings of the process, set to the build's defaults at first use.
    static DeploymentSettings& Get();

    DeploymentSettings();

    const Wm3::String& GetServerHost() const { return mServerHost; }
    const Wm3::String& GetServerKeyText() const { return mServerKeyText; }
    const Wm3::String& GetContentHost() const { return mContentHost; }
    const Wm3::String& GetContentKeyText() const { return mContentKeyText; }
    const Wm3::String& GetErrorReportUrl() const { return mErrorReportUrl; }
    const Wm3::String& GetReportWord() const { return mReportWord; }

    // Takes the options the command line gives (the merged configuration); the
    // others keep their values.
    void ReadOverrides(Wm3::CommandLine& commandLine);

private:
    Wm3::String mServerHost;
    Wm3::String mServerKeyText;
    Wm3::String mContentHost;
    Wm3::String mContentKeyText;
    Wm3::String mErrorReportUrl;
    Wm3::String mReportWord;
};

}
