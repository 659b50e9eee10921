#pragma once

#include "foundation/core/String.h"
#include "game/sound/Source.h"

namespace Wm3::Sound
{

// The part that Sample and StreamSource share: a source named by its file. It has
// no type record of its own; its subclasses' records derive from Source's.
//
// Record: the Source part, then the file name (int32 length and the bytes).
class FileSource : public Source
{
public:
    const String& GetFileName() const { return mFileName; }
    void SetFileName(const String& fileName) { mFileName = fileName; }

    // SceneObject's + 64.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 38 + the name's length.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    FileSource();

private:
    String mFileName;
};

}
