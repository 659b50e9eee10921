#include "Mipforge/RunConverter.h"

#include "Mipforge/ConversionWalk.h"
#include "Mipforge/JobFile.h"
#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/application/CommandLine.h"
#include "foundation/hardware/WinHardwareInfo.h"
#include "foundation/threads/WorkerPool.h"
#include "renderer/opengl/WglSystem.h"
#include "system/FileLocator.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Mipforge
{

namespace
{

constexpr int MostThreads = 256;

const char* const Usage =
    "Usage: Mipforge [-res <dir>] [-xml <job file>] [-threads <count>] [<file or directory> ...]\n"
    "\n"
    "Converts JPEG and PNG images into DDS textures beside them: DXT1, or DXT5 for\n"
    "images with alpha, with a full mipmap chain. A JPEG takes its alpha from\n"
    "<name>_alpha.jpg where there is one. A DDS not older than its sources is kept.\n"
    "\n"
    "Names are relative to the current directory, whose files are read and written\n"
    "as scrambled data, and then to the -res directory, whose files are plain.\n"
    "A directory converts the images in it, not in its subdirectories.\n"
    "\n"
    "  -res <dir>         a directory of plain images\n"
    "  -xml <job file>    an XML job file, found like the images:\n"
    "                     <ddsconfig><dds path=\"textures\" recursive=\"true\"/></ddsconfig>\n"
    "  -threads <count>   threads that compress (default: one per processor)\n"
    "  -h, --help         this text\n"
    "\n"
    "Options come before the names. Exit code: 0 done, 1 a name or job entry could\n"
    "not be found or converted, 2 nothing to do or a wrong option.\n";

int ShowUsage(std::FILE* stream, int exitCode)
{
    std::fputs(Usage, stream);
    return exitCode;
}

bool AsksForHelp(const Wm3::Array<Wm3::String>& arguments)
{
    for (int i = 1; i < arguments.GetQuantity(); ++i)
    {
        if (arguments[i] == "-h" || arguments[i] == "--help")
        {
            return true;
        }
    }
    return false;
}

// The option's value as a thread count from 1 to MostThreads; false when it is
// no such number.
bool ParseThreadCount(const Wm3::String& value, int& count)
{
    const std::string text = value.GetText();
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    count = std::stoi(text);
    return count >= 1 && count <= MostThreads;
}

}

int RunConverter(Wm3::CommandLine& commandLine)
{
    Wm3::Array<Wm3::String> arguments = commandLine.GetArguments();
    if (AsksForHelp(arguments))
    {
        return ShowUsage(stdout, 0);
    }
    if (arguments.GetQuantity() == 0)
    {
        return ShowUsage(stderr, 2);
    }

    Wm3::SmartPointer<Wm3::FileLocator> locator(new Wm3::FileLocator);
    locator->AddSearchPath("./", true, true);
    // The placeholder of argument 0, then each option found with its value.
    int consumed = 1;
    Wm3::String resourceDirectory;
    if (commandLine.GetOption("res", resourceDirectory) > 0)
    {
        // Names are appended to the directory: "art" is taken as "art/".
        const int length = resourceDirectory.GetLength();
        if (length > 0 && resourceDirectory[length - 1] != '/' && resourceDirectory[length - 1] != '\\')
        {
            resourceDirectory += '/';
        }
        locator->AddSearchPath(resourceDirectory, false, true);
        consumed += 2;
    }
    Wm3::String jobFileName;
    if (commandLine.GetOption("xml", jobFileName) > 0)
    {
        consumed += 2;
    }
    Wm3::String threadText;
    int threadCount = Wm3::WorkerPool::GetProcessorCount();
    if (commandLine.GetOption("threads", threadText) > 0)
    {
        if (!ParseThreadCount(threadText, threadCount))
        {
            std::fprintf(stderr, "Mipforge: -threads takes a whole number from 1 to %d, not '%s'\n\n", MostThreads,
                threadText.GetText());
            return ShowUsage(stderr, 2);
        }
        consumed += 2;
    }

    // Options are expected first: as many arguments as the converter's options
    // took go from the front, whatever they are. Of the rest, the system's own
    // options ("installation", "game") and their values name nothing to convert;
    // which those are is known once the system has read them.
    std::vector<bool> takenByConverter;
    for (int i = 0; i < arguments.GetQuantity(); ++i)
    {
        takenByConverter.push_back(commandLine.IsUsed(i));
    }

    Wm3::WinHardwareInfo::CreateInstance();
    // The system is made only so that its initialization makes the locator the
    // search path of the image side: the system part alone, never the window part.
    // Without the option "installation" it logs the missing parameter and fails,
    // which the converter expects; its own failures are shown on standard error
    // only from here on.
    std::unique_ptr<Wm3::WglSystem> system(new Wm3::WglSystem);
    (void)system->System::Initialize(locator, &commandLine, nullptr, nullptr, nullptr);

    Wm3::Array<Wm3::String> paths(0, 1);
    for (int i = consumed; i < arguments.GetQuantity(); ++i)
    {
        if (!commandLine.IsUsed(i) || takenByConverter[static_cast<std::size_t>(i)])
        {
            paths.Append(arguments[i]);
        }
    }
    if (paths.GetQuantity() == 0 && jobFileName.IsEmpty())
    {
        return ShowUsage(stderr, 2);
    }
    StandardErrorLogTarget::RegisterOnce();
    Wm3::WorkerPool::Get().SetThreadCount(threadCount);

    bool succeeded = ConvertPaths(locator, paths, Wm3::Array<char>(0, 1));
    if (!jobFileName.IsEmpty())
    {
        JobFile job;
        succeeded = job.Load(jobFileName, locator) && succeeded;
        succeeded = ConvertPaths(locator, job.GetPaths(), job.GetRecursiveFlags()) && succeeded;
    }
    Wm3::WorkerPool::Get().SetThreadCount(1);
    return succeeded ? 0 : 1;
}

}
