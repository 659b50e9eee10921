#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{
class FileLocator;
}

namespace Mipforge
{

// A job file: an XML document whose root "ddsconfig" holds "dds" elements, each with
// a "path" to convert and a "recursive" attribute ("true" in any case walks the
// directory's subdirectories too). Other elements and content are ignored.
class JobFile
{
public:
    JobFile();

    // Reads the file through the search path (found under a scrambled entry, it is
    // descrambled). False, with a line, when its name leaves the search
    // directories, when it cannot be read or parsed, when its root is not
    // "ddsconfig", or when an entry was refused: one without a path or one that
    // leaves the search directories (absolute, with a drive letter or a ".."
    // step); the other entries are kept. A file without entries is read with a
    // warning.
    [[nodiscard]] bool Load(const Wm3::String& fileName, Wm3::SmartPointer<Wm3::FileLocator> locator);

    const Wm3::Array<Wm3::String>& GetPaths() const { return mPaths; }
    // One flag per path.
    const Wm3::Array<char>& GetRecursiveFlags() const { return mRecursive; }

private:
    Wm3::Array<Wm3::String> mPaths;
    Wm3::Array<char> mRecursive;
};

}
