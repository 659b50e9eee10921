// Starts the engine, prints every registered type name and shuts the engine down.
// Stands in for the converter in `make run` until the converter exists.

#include "foundation/Main.h"
#include "foundation/Object.h"
#include "foundation/Rtti.h"

#include <cstdio>

int main()
{
    Wm3::Main::Initialize();
    int count = 0;
    for (const Wm3::Rtti* type = Wm3::Rtti::GetFirstRtti(); type; type = Wm3::Rtti::GetNextRtti())
    {
        std::printf("%s\n", type->GetName());
        ++count;
    }
    std::printf("%d registered types\n", count);
    Wm3::Main::Terminate();
    Wm3::Object::Destroy();
    return 0;
}
