// Loads whatever object file it is given, with key event streams among the
// classes, and asks each loaded stream what the game asks of it before saving
// everything again.

#include "foundation/object/Main.h"
#include "foundation/objectfile/Stream.h"
#include "system/input/KeyEventStream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Wm3::Main::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
    {
        return 0;
    }
    Wm3::Stream stream;
    if (!stream.Load(reinterpret_cast<const char*>(data), static_cast<int>(size)) || !stream.Link(nullptr))
    {
        return 0;
    }
    for (int i = 0; i < stream.GetObjectQuantity(); ++i)
    {
        if (auto* keys = Wm3::DynamicCast<Wm3::KeyEventStream>(stream.GetObjectAt(i)))
        {
            (void)keys->GetEndTime();
            (void)keys->GetMemorySize();
        }
    }
    stream.PrepareSave();
    char* buffer = nullptr;
    int saved = 0;
    if (stream.Save(buffer, saved))
    {
        std::free(buffer);
    }
    return 0;
}
