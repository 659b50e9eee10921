#pragma once

#include "foundation/object/Main.h"

// Installs the class factories once per test process, as the engine's start-up
// does, so that objects are made by type name.
inline void InitializeEngineClasses()
{
    static const bool sInitialized = (Wm3::Main::Initialize(), true);
    (void)sInitialized;
}
