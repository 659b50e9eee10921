#include "system/input/ApplicationTime.h"

#include "foundation/services/Application.h"
#include "foundation/services/System.h"

namespace Wm3
{

double GetApplicationTime()
{
    Application* application = System::GetApplication();
    return application ? application->GetTime() : System::GetTime();
}

}
