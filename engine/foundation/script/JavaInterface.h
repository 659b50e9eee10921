#pragma once

#include "foundation/script/AlienInterface.h"

namespace Wm3
{

// The script host's hold on the run loop: two static script methods that drive
// the System singleton's message-loop synchronisation. No instance is ever made.
class JavaInterface : public AlienInterface
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    // "void nextMessageLoopIteration()" and "void setMessageLoopSync()".
    static void DeclareMethods();
};

}

WM3_REGISTER_CLASS(Wm3::JavaInterface);
