#pragma once

#include "foundation/object/SmartPointer.h"
#include "imaging/SlicedFileImageDefinition.h"
#include "imaging/StaticImageDefinition.h"

namespace Wm3
{

// A rectangle cut out of a sliced file image, in pixels of that image; the
// rectangle may reach outside it, and the missing pixels read as zero. Only the
// rectangle is saved: the source is set again after loading.
class SlicedImageDefinition : public StaticImageDefinition
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // An empty rectangle at 0, 0 and no source.
    SlicedImageDefinition() = default;

    int GetX() const { return mX; }
    int GetY() const { return mY; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    void SetRectangle(int x, int y, int width, int height);

    SlicedFileImageDefinition* GetSource() const { return mSource; }
    void SetSource(SlicedFileImageDefinition* source) { mSource = source; }

    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetMemorySize() const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    SmartPointer<SlicedFileImageDefinition> mSource;
};
WM3_REGISTER_CLASS(SlicedImageDefinition);

}
