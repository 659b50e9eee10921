/*
 * Builds the content-update job from the deployment settings and steps it once per window-loop
 * step, turning its state into the window's title, status and progress. CreateContentJob must run
 * (Configure calls it) before StepVuroUpdate has anything to step. Each step uses the same step
 * end and the same HTTP deadline as the update's other transfers.
 */
#include "updater/app/UpdaterApp.h"

#include "updater/app/UpdaterWindow.h"
#include "updater/content/VuroUpdateJob.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/network/HttpSettings.h"
#include "updater/settings/DeploymentSettings.h"
#include "updater/text/TextConversions.h"

#include <new>

namespace Updater
{

void UpdaterApp::CreateContentJob()
{
    if (!mContentUpdate)
    {
        return;
    }
    const DeploymentSettings& settings = DeploymentSettings::Get();
    // The host may name its scheme, "https://" as the update server's may; plain
    // http without one.
    const Wm3::String& host = settings.GetContentHost();
    const bool scheme = host.StartsWithNoCase("http://") || host.StartsWithNoCase("https://");
    const Wm3::String address = (scheme ? host : "http://" + host) + "/Service/update.asmx/GetUpdateFile";
    mContentJob = std::make_unique<VuroUpdateJob>(
        address, mContentPath, mGame, mEdition, settings.GetContentKeyText(), mMaxContentDownload);
}

bool UpdaterApp::StepVuroUpdate()
{
    if (!mContentJob)
    {
        return false;
    }
    // This is the shared HTTP deadline, so the content job ends with the rest of the update
    // instead of keeping its own clock.
    if (HttpSettings::Get().IsPastDeadline())
    {
        StopAtDeadline("the content update", mUpdateDeadline);
        return false;
    }
    bool finished = false;
    try
    {
        finished = mContentJob->Step(mStepEnd);
    }
    catch (const std::bad_alloc&)
    {
        WriteLog("the content update stopped: no memory for it");
        // Dropping the job makes every later step return false at once, which ends the stage.
        mContentJob.reset();
        return false;
    }
    if (finished)
    {
        // Only a failed job shows a message; returning false after any finish ends the stage.
        if (mContentJob->GetState() == VuroUpdateJob::Failed)
        {
            const Wm3::String text = mContentJob->ShowError();
            WriteLog(text.GetText());
            mWindow->ShowMessage(Utf8ToWideString(text.GetText()), false);
        }
        return false;
    }
    switch (mContentJob->GetState())
    {
    case VuroUpdateJob::WaitingForReply:
        mWindow->SetTitleText(mWindowTexts[TextVuroCheck]);
        mWindow->SetStatusText(u"");
        mWindow->SetProgress(0.0f);
        break;
    case VuroUpdateJob::ReplyRead:
        mWindow->SetProgress(1.0f);
        break;
    case VuroUpdateJob::Downloading:
        mWindow->SetTitleText(mWindowTexts[TextVuroDownload]);
        // Guarded against a zero total; 50 of 200 bytes done shows 0.25.
        mWindow->SetProgress(mContentJob->GetToDownload() > 0
                ? float(mContentJob->GetDone()) / float(mContentJob->GetToDownload())
                : 0.0f);
        break;
    case VuroUpdateJob::Moving:
        mWindow->SetTitleText(u" ");
        mWindow->SetProgress(1.0f);
        break;
    default:
        break;
    }
    return true;
}

}
