#include "imaging/ImageLibraryLock.h"

#include "foundation/object/Main.h"
#include "imaging/ImageLibraryAllocations.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <mutex>

namespace Wm3
{

namespace
{

// Made by whichever call needs it first and never freed, so that no static
// destructor can run while another thread still holds it.
std::recursive_mutex& ImageLibraryMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

// The engine's start-up sets the library up after every class's initializers.
[[maybe_unused]] const bool gsStartQueued = (Main::AddInitializer(&InitializeImageLibrary, 3), true);

}

void LockImageLibrary()
{
    ImageLibraryMutex().lock();
}

void UnlockImageLibrary()
{
    ImageLibraryMutex().unlock();
}

void InitializeImageLibrary()
{
    static std::once_flag once;
    std::call_once(once, []
    {
        ImageLibraryLock lock;
        ImageLibraryAllocations::Install();
        ilInit();
        iluInit();
        ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
        ilEnable(IL_ORIGIN_SET);
    });
}

ImageLibraryLock::ImageLibraryLock()
{
    LockImageLibrary();
}

ImageLibraryLock::~ImageLibraryLock()
{
    UnlockImageLibrary();
}

}
