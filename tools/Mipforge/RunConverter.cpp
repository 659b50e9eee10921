#include "Mipforge/RunConverter.h"

#include "Mipforge/ConversionWalk.h"
#include "Mipforge/JobFile.h"
#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/CommandLine.h"
#include "foundation/WinHardwareInfo.h"
#include "renderer/opengl/WglSystem.h"
#include "system/FileLocator.h"

#include <memory>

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
        for (int i = 0; i < consumed; ++i)
        {
            arguments.RemoveFirst();
        }
        succeeded = ConvertPaths(locator, arguments, Wm3::Array<char>(0, 1));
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
