#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Updater
{

// One packet of a version file: the unit in which the update server delivers
// files. Its hash is the combined hash of its files (ComputePaketHash) as 64
// lower-case hexadecimal digits; its strong hash (StrongPaketHash, the same form)
// is given by the version files of newer releases and empty in older ones; its url
// is host, optional ":port", path and archive name, without a scheme; its size (for
// progress only) is the archive's. A full packet brings its files from any state, a
// patch from the version before.
class PaketInfo
{
public:
    PaketInfo(const Wm3::String& hash, const Wm3::String& url, int size, bool full);

    const Wm3::String& GetHash() const { return mHash; }
    const Wm3::String& GetStrongHash() const { return mStrongHash; }
    void SetStrongHash(const Wm3::String& hash) { mStrongHash = hash; }
    const Wm3::String& GetUrl() const { return mUrl; }
    int GetSize() const { return mSize; }
    bool IsFull() const { return mFull; }

    // The listed names, relative to the installation.
    const Wm3::Array<Wm3::String>& GetFiles() const { return mFiles; }
    void AddFile(const Wm3::String& name);
    // Whether a listed name equals the name exactly.
    bool HasFile(const Wm3::String& name) const;

private:
    Wm3::String mHash;
    Wm3::String mStrongHash;
    Wm3::String mUrl;
    int mSize;
    bool mFull;
    Wm3::Array<Wm3::String> mFiles;
};

}
