// A stand-in for the game that the updater starts under its watchdog: it runs on
// the watchdog's client (its system start, the stub and the statistics commands),
// does what its options ask, in this order, and exits with the code asked for.
//
//   -request LINE    sends the request whose fields LINE lists and waits for the answer
//   -serve N         answers the next N requests of the watchdog (at most ten seconds)
//   -print TEXT      prints TEXT as an ordinary line
//   -flood N         prints one line of N bytes
//   -sleep MS        waits
//   -out FILE        appends "<request>|<answer line>" per request, then "argv|" + each argument
//   -started FILE    writes the command line its system start handed it
//   -exitcode N      the exit code (0 without it)
//   -crash 1         ends with SIGSEGV after everything else
//
// Other options (those the updater passes on) are ignored. Its statistics tree:
// "game" (entry 1) with the children "frames" (entries 60 and 61) and "net", whose
// child "sent" has the entry 5.
#include "platform/Process.h"
#include "updater/watchdog/FieldList.h"
#include "updater/watchdog/StatisticsNode.h"
#include "updater/watchdog/WatchdogClientStart.h"
#include "updater/watchdog/WinWatchdogStub.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<std::string> gsArguments;

void MakeStatistics()
{
    auto root = std::make_unique<Updater::StatisticsNode>("game");
    root->GetEntries() = {1};
    root->AddChild(std::make_unique<Updater::StatisticsNode>("frames"))->GetEntries() = {60, 61};
    Updater::StatisticsNode* net = root->AddChild(std::make_unique<Updater::StatisticsNode>("net"));
    net->AddChild(std::make_unique<Updater::StatisticsNode>("sent"))->GetEntries() = {5};
    Updater::SetStatisticsRoot(std::move(root));
}

// The request and its answer line as the watchdog wrote it; "<none>" without one.
std::string Request(Updater::WinWatchdogStub& stub, const std::string& line)
{
    std::vector<Wm3::String> fields;
    static_cast<void>(Updater::SplitFields(fields, line.c_str()));
    if (fields.empty())
    {
        fields.emplace_back();
    }
    const Wm3::String command = fields[0];
    fields.erase(fields.begin());
    std::vector<Wm3::String> values;
    if (stub.Call(command, fields, values))
    {
        values.insert(values.begin(), "OK");
    }
    return line + "|" + (values.empty() ? "<none>" : std::string("<") + Updater::JoinFields(values).GetText());
}

void Serve(Updater::Watchdog& platform, int count)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count > 0 && std::chrono::steady_clock::now() < limit)
    {
        if (platform.HandleRequest())
        {
            --count;
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

int RunGame(int, const Wm3::String& commandLine, Updater::Watchdog* platform)
{
    auto& stub = dynamic_cast<Updater::WinWatchdogStub&>(*platform);
    MakeStatistics();
    std::vector<std::string> report;
    std::string outFile;
    int exitCode = 0;
    bool crash = false;
    for (std::size_t i = 1; i + 1 < gsArguments.size(); ++i)
    {
        const std::string& option = gsArguments[i];
        const std::string& value = gsArguments[i + 1];
        if (option == "-request")
        {
            report.push_back(Request(stub, value));
        }
        else if (option == "-serve")
        {
            Serve(stub, std::atoi(value.c_str()));
        }
        else if (option == "-print")
        {
            std::cout << value << '\n' << std::flush;
        }
        else if (option == "-flood")
        {
            std::cout << std::string(std::strtoul(value.c_str(), nullptr, 10), 'x') << '\n' << std::flush;
        }
        else if (option == "-sleep")
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        }
        else if (option == "-out")
        {
            outFile = value;
        }
        else if (option == "-started")
        {
            std::ofstream(value) << commandLine.GetText() << '\n';
        }
        else if (option == "-exitcode")
        {
            exitCode = std::atoi(value.c_str());
        }
        else if (option == "-crash")
        {
            crash = value != "0";
        }
    }
    if (!outFile.empty())
    {
        std::ofstream out(outFile, std::ios::app);
        for (const std::string& line : report)
        {
            out << line << '\n';
        }
        for (const std::string& argument : gsArguments)
        {
            out << "argv|" << argument << '\n';
        }
    }
    if (crash)
    {
        std::raise(SIGSEGV);
    }
    return exitCode;
}

}

int main(int argc, char** argv)
{
    gsArguments.assign(argv, argv + argc);
    return Updater::SystemMain(RunGame, nullptr, Platform::GetProcessCommandLine());
}
