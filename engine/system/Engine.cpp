#include "system/Engine.h"

#include "foundation/object/Main.h"
#include "foundation/object/Object.h"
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
