#include "system/Engine.h"

#include "foundation/Main.h"
#include "foundation/Object.h"
#include "imaging/ImageLibraryLock.h"

namespace Wm3
{

bool InitializeEngine()
{
    Main::Initialize();
    InitializeImageLibrary();
    return true;
}

void TerminateEngine()
{
    Main::Terminate();
    Object::Destroy();
}

}
