/*
 * Holds one packet's hash, url, size, kind and file names, appended in the version file's order;
 * HasFile searches them one by one.
 */
#include "updater/package/PaketInfo.h"

namespace Updater
{

PaketInfo::PaketInfo(const Wm3::String& hash, const Wm3::String& url, int size, bool full)
    : mHash(hash), mUrl(url), mSize(size), mFull(full), mFiles(0, 1)
{
}

void PaketInfo::AddFile(const Wm3::String& name)
{
    mFiles.Append(name);
}

bool PaketInfo::HasFile(const Wm3::String& name) const
{
    for (int i = 0; i < mFiles.GetQuantity(); ++i)
    {
        if (mFiles[i] == name)
        {
            return true;
        }
    }
    return false;
}

}
