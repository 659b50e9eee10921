#pragma once

#include "updater/app/UpdateClient.h"

#include <memory>

namespace Updater
{

class UpdateServerClient;

// The update-server client as the status machine steps it.
class ServerUpdateClient : public UpdateClient
{
public:
    explicit ServerUpdateClient(std::unique_ptr<UpdateServerClient> client);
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
};

}
