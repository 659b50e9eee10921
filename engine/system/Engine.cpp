/*
 * Starts Main, and at the end stops Main before destroying Object's global state.
 */
#include "system/Engine.h"

#include "foundation/object/Main.h"
#include "foundation/object/Object.h"

namespace Wm3
{

bool InitializeEngine()
{
    Main::Initialize();
    return true;
}

void TerminateEngine()
{
    Main::Terminate();
    Object::Destroy();
}

}
