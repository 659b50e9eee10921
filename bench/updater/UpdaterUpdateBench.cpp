// The update alone, as the status machine runs it in an installation (the current
// directory): the update-server client of game "g", platform "pc", edition "e" is
// stepped once per step of the window loop (100 ms, a transfer reading while data
// comes) until it stops; it fetches the version files, then downloads, unpacks,
// checks and writes the packets. The program's own frame (configuration, notices,
// the window, the game's start) is left out. Prints the final state and the time.
//
// Usage: updater_update_bench HOST[:PORT] KEY   (KEY: the server key's Base64 text)
#include "foundation/application/CommandLine.h"
#include "updater/app/UpdaterApp.h"
#include "updater/crypto/RsaPublicKey.h"
#include "updater/server/UpdateServerClient.h"
#include "updater/settings/DeploymentSettings.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: updater_update_bench HOST[:PORT] KEY\n");
        return 2;
    }
    Wm3::CommandLine key((std::string("bench -serverkey ") + argv[2]).c_str());
    Updater::DeploymentSettings::Get().ReadOverrides(key);
    Updater::RsaPublicKey::GetServerKey().Initialize();
    Updater::UpdateServerOptions options;
    options.mGame = "g";
    options.mPlatform = "pc";
    options.mEdition = "e";
    options.mNoHash = true;
    Updater::UpdateServerClient client(argv[1], "updater", "/g/pc/live/e/_main.txt.bin", options);
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto stepEnd =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(Updater::UpdaterApp::StepPause);
        const bool stopped = client.Step(stepEnd);
        const int state = client.GetState();
        if (stopped || state == 1 || state == 5 || state == 8 || state == 9)
        {
            break;
        }
        if (state != 10)
        {
            std::this_thread::sleep_until(stepEnd);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "state %d after %.3f s\n", client.GetState(), seconds);
    return client.GetState() == 8 ? 0 : 1;
}
