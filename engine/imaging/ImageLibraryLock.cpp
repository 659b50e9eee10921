#include "imaging/ImageLibraryLock.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdlib>
#include <mutex>
#include <unordered_set>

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

// Blocks allocated while an ImageLibraryAllocations records; never destroyed.
// Used only under the image-library lock, as every call into the library is.
std::unordered_set<const void*>& RecordedBlocks()
{
    static std::unordered_set<const void*>* blocks = new std::unordered_set<const void*>;
    return *blocks;
}

bool sRecordingAllocations = false;
bool sFollowingFrees = false;

void* ILAPIENTRY AllocateForImageLibrary(const ILsizei size)
{
    void* block = std::malloc(size > 0 ? size : 1);
    if (block && sRecordingAllocations)
    {
        RecordedBlocks().insert(block);
    }
    return block;
}

void ILAPIENTRY FreeForImageLibrary(const void* const block)
{
    if (sFollowingFrees)
    {
        RecordedBlocks().erase(block);
    }
    std::free(const_cast<void*>(block));
}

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
        ilSetMemory(AllocateForImageLibrary, FreeForImageLibrary);
        ilInit();
        iluInit();
        ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
        ilEnable(IL_ORIGIN_SET);
    });
}

ImageLibraryAllocations::ImageLibraryAllocations()
{
    RecordedBlocks().clear();
    sRecordingAllocations = true;
    sFollowingFrees = true;
}

ImageLibraryAllocations::~ImageLibraryAllocations()
{
    sRecordingAllocations = false;
    sFollowingFrees = false;
    RecordedBlocks().clear();
}

void ImageLibraryAllocations::EndLoad()
{
    sRecordingAllocations = false;
}

void ImageLibraryAllocations::FreeLeftovers()
{
    sRecordingAllocations = false;
    sFollowingFrees = false;
    for (const void* block : RecordedBlocks())
    {
        std::free(const_cast<void*>(block));
    }
    RecordedBlocks().clear();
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
