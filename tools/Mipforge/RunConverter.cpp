#include "Mipforge/RunConverter.h"

#include "Mipforge/ConversionWalk.h"
#include "Mipforge/JobFile.h"
#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/services/CommandLine.h"
#include "foundation/services/WinHardwareInfo.h"
#include "renderer/opengl/WglSystem.h"
#include "system/FileLocator.h"

#include <memory>
#include <vector>

namespace Mipforge
{

int RunConverter(Wm3::CommandLine& commandLine)
{
    Wm3::Array<Wm3::String> arguments = commandLine.GetArguments();
    if (arguments.GetQuantity() == 0)
    {
        return -1;
    }

    Wm3::SmartPointer<Wm3::FileLocator> locator(new Wm3::FileLocator);
    locator->AddSearchPath("./", true, true);
    // The placeholder of argument 0, then each option found with its value.
    int consumed = 1;
    Wm3::String resourceDirectory;
    if (commandLine.GetOption("res", resourceDirectory) > 0)
    {
        locator->AddSearchPath(resourceDirectory, false, true);
        consumed += 2;
    }
    Wm3::String jobFileName;
    if (commandLine.GetOption("xml", jobFileName) > 0)
    {
        consumed += 2;
    }

    // The arguments the converter's own options took, before the system takes its own.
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
    StandardErrorLogTarget::RegisterOnce();

    bool succeeded = true;
    if (arguments.GetQuantity() > consumed)
    {
        // Options are expected first: as many arguments as the converter's options
        // took go from the front, whatever they are. Of the rest, the system's own
        // options ("installation", "game") and their values name nothing to convert.
        Wm3::Array<Wm3::String> paths(0, 1);
        for (int i = consumed; i < arguments.GetQuantity(); ++i)
        {
            if (!commandLine.IsUsed(i) || takenByConverter[static_cast<std::size_t>(i)])
            {
                paths.Append(arguments[i]);
            }
        }
        succeeded = ConvertPaths(locator, paths, Wm3::Array<char>(0, 1));
    }
    if (!jobFileName.IsEmpty())
    {
        JobFile job;
        succeeded = job.Load(jobFileName, locator) && succeeded;
        succeeded = ConvertPaths(locator, job.GetPaths(), job.GetRecursiveFlags()) && succeeded;
    }
    return succeeded ? 0 : 1;
}

}
