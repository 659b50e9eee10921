/*
 * Holds the installed loader in one atomic pointer, so Load on any thread sees SetLoader's latest
 * store and answers null before any.
 */
#include "system/PictureInterface.h"

#include <atomic>

namespace Wm3
{

namespace
{

std::atomic<PictureInterface::Loader> gsLoader{nullptr};

}

void PictureInterface::SetLoader(Loader loader)
{
    gsLoader.store(loader);
}

PictureInterface* PictureInterface::Load(const char* path, FileLocator* locator, int kind)
{
    const Loader loader = gsLoader.load();
    return loader ? loader(path, locator, kind) : nullptr;
}

}
