/*
 * Registers two static script methods that drive the System singleton's message loop.
 */
#include "foundation/script/JavaInterface.h"

#include "foundation/application/System.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(JavaInterface, AlienInterface, "Wm3.JavaInterface");
WM3_IMPLEMENT_REGISTRATION(JavaInterface);

namespace
{

// Without a System there is no loop to drive, so the calls do nothing.
void ScriptNextMessageLoopIteration()
{
    if (System* system = System::GetSingleton())
    {
        system->NextMessageLoopIteration();
    }
}

// Always passes true: the script method takes no argument, so scripts cannot turn the sync off.
void ScriptSetMessageLoopSync()
{
    if (System* system = System::GetSingleton())
    {
        system->SetMessageLoopSync(true);
    }
}

}

void JavaInterface::DeclareMethods()
{
    // Each string is parsed as a signature against the script type table.
    ClassType().RegisterStaticMethod(&ScriptNextMessageLoopIteration, "void nextMessageLoopIteration()");
    ClassType().RegisterStaticMethod(&ScriptSetMessageLoopSync, "void setMessageLoopSync()");
}

}
