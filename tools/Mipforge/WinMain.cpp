/*
 * Starts the engine, runs the converter on one command line and stops the engine, answering -3
 * when it cannot start.
 */
#include "Mipforge/WinMain.h"

#include "Mipforge/EngineClasses.h"
#include "Mipforge/RunConverter.h"
#include "foundation/application/CommandLine.h"
#include "system/Engine.h"

namespace Mipforge
{

int WinMain(const char* commandText)
{
    if (!Wm3::InitializeEngine())
    {
        return -3;
    }
    int result = 0;
    {
        // Scoped so that the command line is gone before the engine stops.
        Wm3::CommandLine commandLine(commandText);
        result = RunConverter(commandLine);
    }
    Wm3::TerminateEngine();
    return result;
}

}
