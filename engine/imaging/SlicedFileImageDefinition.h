#pragma once

#include "foundation/object/SmartPointer.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Image.h"

namespace Wm3
{

// An image file brought to a fixed size when it is loaded and kept in memory as
// the source of slices (SlicedImageDefinition). The application sets the target
// size before the definition is loaded; neither it nor the cached image is saved.
class SlicedFileImageDefinition : public FileImageDefinition
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Target size 0 x 0, no cached image.
    SlicedFileImageDefinition() = default;

    int GetTargetWidth() const { return mTargetWidth; }
    int GetTargetHeight() const { return mTargetHeight; }
    void SetTargetSize(int width, int height);

    // The image made from the file by the first slice loaded; null before.
    Image* GetCachedImage() const { return mCachedImage; }
    void SetCachedImage(Image* image) { mCachedImage = image; }

    // Saved as exactly FileImageDefinition's record; a stream without data loads
    // nothing.
    void Load(Stream& stream, LinkRecord& record) override;
    int GetMemorySize() const override;

private:
    int mTargetWidth = 0;
    int mTargetHeight = 0;
    SmartPointer<Image> mCachedImage;
};
WM3_REGISTER_CLASS(SlicedFileImageDefinition);

}
