/*
 * Keeps one process-wide list of modules, which owns them. InitializeModules drops the modules
 * that fail, the Begin and End calls bracket each loop iteration, and DeleteModules ends them all.
 */
#include "foundation/application/Module.h"

#include "foundation/core/Array.h"

namespace Wm3
{

namespace
{

Array<Module*>& Modules()
{
    // A heap object that is never deleted, so it is not destroyed at exit.
    static Array<Module*>* sModules = new Array<Module*>(0, 1);
    return *sModules;
}

}

void AddModule(Module* module)
{
    Modules().Append(module);
}

int GetModuleCount()
{
    return Modules().GetQuantity();
}

void InitializeModules()
{
    Array<Module*>& modules = Modules();
    int i = 0;
    while (i < modules.GetQuantity())
    {
        if (modules[i]->Initialize())
        {
            // The index advances only past a kept module. After a removal the next module slides
            // into slot i.
            ++i;
        }
        else
        {
            delete modules[i];
            modules.RemoveAt(i);
        }
    }
}

void BeginModuleIteration()
{
    Array<Module*>& modules = Modules();
    for (int i = 0; i < modules.GetQuantity(); ++i)
    {
        modules[i]->BeforeIteration();
    }
}

void EndModuleIteration()
{
    Array<Module*>& modules = Modules();
    for (int i = 0; i < modules.GetQuantity(); ++i)
    {
        modules[i]->AfterIteration();
    }
}

void DeleteModules()
{
    Array<Module*>& modules = Modules();
    for (int i = 0; i < modules.GetQuantity(); ++i)
    {
        delete modules[i];
    }
    modules.RemoveAll();
}

}
