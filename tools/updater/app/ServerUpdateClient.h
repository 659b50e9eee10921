#pragma once

#include "updater/app/UpdateClient.h"

#include <memory>

namespace Updater
{

class UpdateServerClient;

// The update-server client as the status machine steps it. Want of memory in a
// step (a download, an unpack) ends the update like any failure: the client is
// dropped with what it held, a line goes to the updater log, and the state is
// Failed with the no-data text.
class ServerUpdateClient : public UpdateClient
{
public:
    ServerUpdateClient(std::unique_ptr<UpdateServerClient> client, std::u16string noDataText = u"no data");
    ~ServerUpdateClient() override;

    bool Step(std::chrono::steady_clock::time_point until) override;
    int GetState() const override;
    bool IsQueueEmpty() const override;
    std::string GetVersionText() const override;
    std::u16string GetMessage() const override;
    int GetProgressTotal() const override;
    int GetProgressDone() const override;
    unsigned int GetElapsedTime() const override;
    float GetVersionFileProgress() const override;
    int GetPacketCount() const override;
    int GetPreviousUpdateNumber() const override;
    int GetUpdateNumber() const override;
    Wm3::String GetUpdaterFileName() const override;

private:
    std::unique_ptr<UpdateServerClient> mClient;
    std::u16string mNoDataText;
};

}
