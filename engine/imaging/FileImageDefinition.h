#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "imaging/StaticImageDefinition.h"

namespace Wm3
{

// An image file, relative to the search path, with an optional alpha file whose
// luminance becomes the alpha channel. For a texture the file name names the DDS
// file, whose sources are the files of the same name ending in ".jpg" or ".png".
// Names set by the constructor and names loaded from a stream have every '\'
// turned into '/'.
class FileImageDefinition : public StaticImageDefinition
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Both names empty.
    FileImageDefinition();
    FileImageDefinition(const String& fileName, const String& alphaFileName);

    const String& GetFileName() const { return mFileName; }
    void SetFileName(const String& fileName) { mFileName = fileName; }
    // Empty when there is no alpha file.
    const String& GetAlphaFileName() const { return mAlphaFileName; }
    void SetAlphaFileName(const String& alphaFileName) { mAlphaFileName = alphaFileName; }
    // Turns every '\' of both names into '/'.
    void NormalizeNames();

    // Entry q - 1: the number of top mipmap levels to leave out at texture quality q.
    Array<int>& GetMipmapsToOmit() { return mMipmapsToOmit; }
    const Array<int>& GetMipmapsToOmit() const { return mMipmapsToOmit; }

    // The two names, a count and the list; a negative stored count reads as an
    // empty list.
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetMemorySize() const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    String mFileName;
    String mAlphaFileName;
    Array<int> mMipmapsToOmit;
};
WM3_REGISTER_CLASS(FileImageDefinition);

}
