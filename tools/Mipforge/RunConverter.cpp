#include "Mipforge/RunConverter.h"

#include "Mipforge/ConversionPipeline.h"
#include "Mipforge/ConversionWalk.h"
#include "Mipforge/JobFile.h"
#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/application/CommandLine.h"
#include "foundation/application/System.h"
#include "foundation/hardware/WinHardwareInfo.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/threads/WorkerPool.h"
#include "imaging/ImageMemoryBudget.h"
#include "renderer/opengl/WglSystem.h"
#include "system/FileLocator.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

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
    "  -threads <count>   threads that convert (default: one per processor)\n"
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

struct ConverterOptions
{
    Wm3::String mResourceDirectory;
    Wm3::String mJobFileName;
    // 0: one per processor.
    int mThreadCount = 0;
    // The index of the first name to convert.
    int mFirstName = 1;
};

// What the option's value is, for the line that says it is missing; null for an
// option the converter does not know. "installation" and "game" are the system's,
// which its initialization reads from the same command line.
const char* DescribeValue(const std::string& option)
{
    static const std::map<std::string, std::string> values = {{"-res", "a directory"}, {"-xml", "a job file"},
        {"-threads", "a whole number from 1 to " + std::to_string(MostThreads)},
        {"-installation", "an installation id"}, {"-game", "a game name"}};
    const auto value = values.find(option);
    return value == values.end() ? nullptr : value->second.c_str();
}

bool IsOption(const Wm3::String& argument)
{
    return argument.GetText()[0] == '-';
}

// A negative thread count is a wrong value rather than a missing one.
bool IsValue(const std::string& option, const Wm3::String& argument)
{
    const char* text = argument.GetText();
    return !argument.IsEmpty()
        && (text[0] != '-' || (option == "-threads" && std::isdigit(static_cast<unsigned char>(text[1]))));
}

// Reads the options, each once and with its value, from the front of the
// arguments up to the first name; no option may follow a name. False, with a
// line on standard error, when an option is wrong.
bool ReadOptions(const Wm3::Array<Wm3::String>& arguments, ConverterOptions& options)
{
    const int count = arguments.GetQuantity();
    std::set<std::string> given;
    int index = 1;
    for (; index < count && IsOption(arguments[index]); index += 2)
    {
        const std::string option = arguments[index].GetText();
        const char* value = DescribeValue(option);
        if (!value)
        {
            std::fprintf(stderr, "Mipforge: unknown option '%s'\n\n", option.c_str());
            return false;
        }
        if (!given.insert(option).second)
        {
            std::fprintf(stderr, "Mipforge: %s is given more than once\n\n", option.c_str());
            return false;
        }
        if (index + 1 >= count || !IsValue(option, arguments[index + 1]))
        {
            std::fprintf(stderr, "Mipforge: %s takes %s\n\n", option.c_str(), value);
            return false;
        }
        const Wm3::String& text = arguments[index + 1];
        if (option == "-res")
        {
            options.mResourceDirectory = text;
        }
        else if (option == "-xml")
        {
            options.mJobFileName = text;
        }
        else if (option == "-threads" && !ParseThreadCount(text, options.mThreadCount))
        {
            std::fprintf(stderr, "Mipforge: -threads takes %s, not '%s'\n\n", value, text.GetText());
            return false;
        }
    }
    for (int later = index; later < count; ++later)
    {
        if (IsOption(arguments[later]))
        {
            std::fprintf(stderr, "Mipforge: option '%s' after the name '%s'; options come before the names\n\n",
                arguments[later].GetText(), arguments[index].GetText());
            return false;
        }
    }
    options.mFirstName = index;
    return true;
}

// A directory that is not there is named once rather than in the failure of
// every name looked up under it.
void WarnAboutMissingResourceDirectory(const Wm3::String& directory)
{
    if (!Wm3::System::IsDirectory(directory.GetText()))
    {
        Wm3::LogWarning("Mipforge: -res '%s' names no directory", directory.GetText());
    }
}

// Converts the names, then the entries of the job file when one is named, in one
// pipeline: the job's first conversions start while the names' last ones run.
// False when anything could not be found, used or converted.
bool ConvertNamesAndJob(const Wm3::SmartPointer<Wm3::FileLocator>& locator, const Wm3::Array<Wm3::String>& names,
    const Wm3::String& jobFileName)
{
    ConversionPipeline pipeline;
    ConvertPaths(pipeline, locator, names, Wm3::Array<char>(0, 1));
    if (!jobFileName.IsEmpty())
    {
        JobFile job;
        // What reading the job file has to say comes after the names' lines.
        pipeline.Run({}, [&](ConversionPipeline::Step&, std::size_t&) { return job.Load(jobFileName, locator); });
        ConvertPaths(pipeline, locator, job.GetPaths(), job.GetRecursiveFlags());
    }
    return pipeline.Finish();
}

}

int RunConverter(Wm3::CommandLine& commandLine)
{
    Wm3::Array<Wm3::String> arguments = commandLine.GetArguments();
    if (AsksForHelp(arguments))
    {
        return ShowUsage(stdout, 0);
    }
    ConverterOptions options;
    if (arguments.GetQuantity() == 0 || !ReadOptions(arguments, options))
    {
        return ShowUsage(stderr, 2);
    }
    if (options.mFirstName >= arguments.GetQuantity() && options.mJobFileName.IsEmpty())
    {
        return ShowUsage(stderr, 2);
    }

    Wm3::SmartPointer<Wm3::FileLocator> locator(new Wm3::FileLocator);
    locator->AddSearchPath("./", true, true);
    Wm3::String resourceDirectory = options.mResourceDirectory;
    if (!resourceDirectory.IsEmpty())
    {
        // Names are appended to the directory: "art" is taken as "art/".
        const int length = resourceDirectory.GetLength();
        if (resourceDirectory[length - 1] != '/' && resourceDirectory[length - 1] != '\\')
        {
            resourceDirectory += '/';
        }
        locator->AddSearchPath(resourceDirectory, false, true);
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
    for (int i = options.mFirstName; i < arguments.GetQuantity(); ++i)
    {
        paths.Append(arguments[i]);
    }
    StandardErrorLogTarget::RegisterOnce();
    if (!options.mResourceDirectory.IsEmpty())
    {
        WarnAboutMissingResourceDirectory(options.mResourceDirectory);
    }
    Wm3::WorkerPool::Get().SetThreadCount(
        options.mThreadCount > 0 ? options.mThreadCount : Wm3::WorkerPool::GetProcessorCount());
    Wm3::ImageMemoryBudget::SetWorkers(Wm3::WorkerPool::Get().GetThreadCount());

    const bool succeeded = ConvertNamesAndJob(locator, paths, options.mJobFileName);
    Wm3::WorkerPool::Get().SetThreadCount(1);
    Wm3::ImageMemoryBudget::SetWorkers(1);
    return succeeded ? 0 : 1;
}

}
