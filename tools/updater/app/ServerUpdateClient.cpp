#include "updater/app/ServerUpdateClient.h"

#include "updater/package/VersionFile.h"
#include "updater/server/UpdateServerClient.h"

namespace Updater
{

ServerUpdateClient::ServerUpdateClient(std::unique_ptr<UpdateServerClient> client) : mClient(std::move(client)) {}

ServerUpdateClient::~ServerUpdateClient() = default;

bool ServerUpdateClient::Step(std::chrono::steady_clock::time_point until)
{
    return mClient->Step(until);
}

int ServerUpdateClient::GetState() const
{
    return mClient->GetState();
}

bool ServerUpdateClient::IsQueueEmpty() const
{
    return mClient->IsQueueEmpty();
}

std::string ServerUpdateClient::GetVersionText() const
{
    return mClient->GetVersionText();
}

std::u16string ServerUpdateClient::GetMessage() const
{
    return mClient->GetMessage();
}

int ServerUpdateClient::GetProgressTotal() const
{
    return mClient->GetProgressTotal();
}

int ServerUpdateClient::GetProgressDone() const
{
    return mClient->GetProgressDone();
}

unsigned int ServerUpdateClient::GetElapsedTime() const
{
    return mClient->GetElapsedTime();
}

float ServerUpdateClient::GetVersionFileProgress() const
{
    const VersionFile* versionFile = mClient->GetVersionFile();
    return versionFile ? versionFile->GetProgress() : -1.0f;
}

int ServerUpdateClient::GetPacketCount() const
{
    return mClient->GetPaketCount();
}

int ServerUpdateClient::GetPreviousUpdateNumber() const
{
    return mClient->GetPreviousUpdateNumber();
}

int ServerUpdateClient::GetUpdateNumber() const
{
    return mClient->GetUpdateNumber();
}

Wm3::String ServerUpdateClient::GetUpdaterFileName() const
{
    return mClient->GetUpdaterFileName();
}

}
