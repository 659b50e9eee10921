/*
 * Keeps the library's open state in one file-level flag. Open initializes the library and queues
 * Close, and calls after the first return at once. Close tears down only while the flag is set, so
 * a second Close does nothing.
 */
#include "game/physics/OdeLibrary.h"

#include "foundation/object/Main.h"

#include <ode/odeinit.h>

namespace Wm3::Physics
{

namespace
{

bool gsOpen = false;

}

void OdeLibrary::Open()
{
    if (gsOpen)
    {
        return;
    }
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    gsOpen = true;
    // Reached only on the first Open, so Close is queued once however often Open is called.
    Main::AddTerminator(&OdeLibrary::Close);
}

bool OdeLibrary::IsOpen()
{
    return gsOpen;
}

void OdeLibrary::Close()
{
    if (gsOpen)
    {
        dCloseODE();
        gsOpen = false;
    }
}

}
