/*
 * Gives the registered application's time, or the system clock when there is no application.
 */
#include "system/input/ApplicationTime.h"

#include "foundation/application/Application.h"
#include "foundation/application/System.h"

namespace Wm3
{

double GetApplicationTime()
{
    Application* application = System::GetApplication();
    return application ? application->GetTime() : System::GetTime();
}

}
