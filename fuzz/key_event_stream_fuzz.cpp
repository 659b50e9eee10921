// Loads whatever object file it is given, with key event streams among the
// classes, and asks each loaded stream what the game asks of it before saving
// everything again.

#include "InputLength.h"
#include "ObjectFileRound.h"
#include "foundation/object/Main.h"
#include "system/input/KeyEventStream.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    Wm3::Main::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadVisitAndSave(data, size, [](Wm3::Object* object) {
        if (auto* keys = Wm3::DynamicCast<Wm3::KeyEventStream>(object))
        {
            (void)keys->GetEndTime();
            (void)keys->GetMemorySize();
        }
    });
    return 0;
}
