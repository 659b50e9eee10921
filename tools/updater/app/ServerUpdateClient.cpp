/*
 * Wraps the update-server client so the status machine can keep polling it after the client is
 * gone. Step forwards to the wrapped client; on std::bad_alloc it drops the client and logs a
 * line. From then on every query answers a fixed value that reads as a failed, empty update.
 */
#include "updater/app/ServerUpdateClient.h"

#include "updater/logging/UpdaterLog.h"
#include "updater/package/VersionFile.h"
#include "updater/server/UpdateServerClient.h"

#include <new>

namespace Updater
{

ServerUpdateClient::ServerUpdateClient(std::unique_ptr<UpdateServerClient> client, std::u16string noDataText)
    : mClient(std::move(client)), mNoDataText(std::move(noDataText))
{
}

ServerUpdateClient::~ServerUpdateClient() = default;

bool ServerUpdateClient::Step(std::chrono::steady_clock::time_point until)
{
    // No client left means the update already ended, so each step reports a final state.
    if (!mClient)
    {
        return true;
    }
    try
    {
        return mClient->Step(until);
    }
    catch (const std::bad_alloc&)
    {
        // Resetting frees the client; answering true reports a final state, and GetState now
        // answers Failed.
        mClient.reset();
        WriteLog("the update stopped: no memory for it");
        return true;
    }
}

int ServerUpdateClient::GetState() const
{
    return mClient ? mClient->GetState() : Failed;
}

bool ServerUpdateClient::IsQueueEmpty() const
{
    return !mClient || mClient->IsQueueEmpty();
}

std::string ServerUpdateClient::GetVersionText() const
{
    return mClient ? mClient->GetVersionText() : std::string();
}

std::u16string ServerUpdateClient::GetMessage() const
{
    return mClient ? mClient->GetMessage() : mNoDataText;
}

int ServerUpdateClient::GetProgressTotal() const
{
    // A total of 1 with 0 done keeps the done-to-total ratio defined, at 0.
    return mClient ? mClient->GetProgressTotal() : 1;
}

int ServerUpdateClient::GetProgressDone() const
{
    return mClient ? mClient->GetProgressDone() : 0;
}

unsigned int ServerUpdateClient::GetElapsedTime() const
{
    return mClient ? mClient->GetElapsedTime() : 0;
}

float ServerUpdateClient::GetVersionFileProgress() const
{
    const VersionFile* versionFile = mClient ? mClient->GetVersionFile() : nullptr;
    // -1 is the negative value that means no version file is being parsed.
    return versionFile ? versionFile->GetProgress() : -1.0f;
}

int ServerUpdateClient::GetPacketCount() const
{
    return mClient ? mClient->GetPaketCount() : 0;
}

int ServerUpdateClient::GetPreviousUpdateNumber() const
{
    return mClient ? mClient->GetPreviousUpdateNumber() : 0;
}

int ServerUpdateClient::GetUpdateNumber() const
{
    // -1 means the newest update number is not known.
    return mClient ? mClient->GetUpdateNumber() : -1;
}

Wm3::String ServerUpdateClient::GetUpdaterFileName() const
{
    return mClient ? mClient->GetUpdaterFileName() : Wm3::String();
}

}
