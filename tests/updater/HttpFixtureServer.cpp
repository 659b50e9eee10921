/*
 * Runs a Python HTTP server as a child process for updater tests. In record mode it records
 * requests into the folder; otherwise it serves the folder and logs request lines and POST bodies
 * to scratch files. The constructor waits up to 20 seconds for the server to write its port, the
 * accessors read those files back line by line, and the destructor kills the process and waits
 * until it has exited.
 */
#include "HttpFixtureServer.h"

#include "UpdaterTestFiles.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace UpdaterTest
{

HttpFixtureServer::HttpFixtureServer(const std::filesystem::path& folder, Mode mode)
    : mFolder(std::filesystem::absolute(folder))
{
    const std::filesystem::path portFile = mScratch / "port";
    std::vector<std::string> arguments = {PythonProgram(), DataPath("http_server.py").string(), "--port-file",
        portFile.string()};
    if (mode == Mode::Record)
    {
        arguments.insert(arguments.end(), {"--record", mFolder.string()});
    }
    else
    {
        arguments.insert(arguments.end(), {"--root", mFolder.string(), "--log", (mScratch / "requests").string(),
                                              "--bodies", (mScratch / "bodies").string()});
    }
    // On a start failure the constructor returns before any port is read, so mPort stays 0.
    if (Platform::StartProcess(arguments, mProcessId) != 0)
    {
        ADD_FAILURE() << "cannot start the test HTTP server";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Until the port file holds a nonzero number, the read leaves mPort at 0, so the loop polls
    // every 10 ms until the deadline.
    while (mPort == 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::ifstream(portFile) >> mPort;
        if (mPort == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_NE(mPort, 0) << "the test HTTP server did not start";
}

HttpFixtureServer::~HttpFixtureServer()
{
    if (mProcessId != 0)
    {
        Platform::KillProcess(mProcessId, 0);
        bool running = true;
        int exitCode = 0;
        // The wait ends when the process is no longer running or when QueryProcess returns
        // nonzero.
        while (Platform::QueryProcess(mProcessId, running, exitCode) == 0 && running)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

std::string HttpFixtureServer::GetAddress() const
{
    return "127.0.0.1:" + std::to_string(mPort);
}

namespace
{

std::vector<std::string> Lines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::istringstream text(TestSupport::ReadFile(path));
    for (std::string line; std::getline(text, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

}

std::vector<std::string> HttpFixtureServer::Requests() const
{
    return Lines(mScratch / "requests");
}

std::vector<std::string> HttpFixtureServer::PostBodies() const
{
    return Lines(mScratch / "bodies");
}

std::string HttpFixtureServer::RecordedRequest(int n) const
{
    // Recorded requests are read raw from request-<n>.bin in the served folder, not from the
    // scratch files.
    return TestSupport::ReadFile(mFolder / ("request-" + std::to_string(n) + ".bin"));
}

int HttpFixtureServer::ClosedPort()
{
    // Port 1 is privileged and never served on a test machine.
    return 1;
}

}
