// Downloads one address as the updater's status machine does: the request is moved
// on once per step of the window loop (100 ms), and each step's time goes to
// reading while data comes. The body is written to a file; the time the transfer
// took and its rate go to standard error.
//
// Usage: updater_download_bench URL OUT   (URL: [http://|https://]host[:port]/path)
#include "updater/app/UpdaterApp.h"
#include "updater/network/HTTPRequest.h"
#include "updater/network/ProxySettings.h"
#include "updater/network/ServerAddress.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    Updater::ServerAddress address;
    if (argc != 3 || !Updater::SplitServerAddress(argv[1], address))
    {
        std::fprintf(stderr, "usage: updater_download_bench URL OUT\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    Updater::HTTPRequest request(Wm3::String(address.mHost.c_str()), address.mPort,
        Wm3::String(address.mPath.c_str()), Wm3::String(), Updater::ProxySettings(), true, address.mSecure);
    int steps = 0;
    for (;;)
    {
        ++steps;
        const auto stepEnd =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(Updater::UpdaterApp::StepPause);
        if (request.Update(stepEnd))
        {
            break;
        }
        std::this_thread::sleep_until(stepEnd);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (request.GetStatus() != 200 || !request.GetData())
    {
        std::fprintf(stderr, "updater_download_bench: no data, status %d\n", request.GetStatus());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(request.GetData(), request.GetLength());
    if (!out.flush())
    {
        std::fprintf(stderr, "updater_download_bench: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "%d bytes in %.3f s, %d steps, %.1f MB/s\n", request.GetLength(), seconds, steps,
        request.GetLength() / seconds / 1e6);
    return 0;
}
