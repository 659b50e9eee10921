#pragma once

namespace Wm3
{

// A part of the application that the system initializes and tells about every
// iteration of its message loop.
class Module
{
public:
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    virtual ~Module() = default;

    // False drops the module from the list.
    virtual bool Initialize() = 0;
    virtual void BeforeIteration() = 0;
    virtual void AfterIteration() = 0;
};

// The module list; it owns its modules.
void AddModule(Module* module);
int GetModuleCount();
// Initializes every module in order, deleting and dropping those that answer false.
void InitializeModules();
void BeginModuleIteration();
void EndModuleIteration();
// Deletes every module and empties the list.
void DeleteModules();

}
