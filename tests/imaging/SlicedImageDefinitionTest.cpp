/*
 * Checks that a SlicedImageDefinition saves and loads only its rectangle: the source set before
 * saving comes back null after a round trip through a saved stream.
 */
#include "imaging/SlicedImageDefinition.h"

#include "ImagingTestFiles.h"
#include "foundation/objectfile/Stream.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

using Wm3::SlicedFileImageDefinition;
using Wm3::SlicedImageDefinition;
using Wm3::SmartPointer;

namespace
{

// Only the rectangle is saved; the source is set again after loading.
TEST(SlicedImageDefinitionTest, SavesTheRectangleOnly)
{
    // Registers the classes so that loading can create the object from its saved type.
    ImagingTest::InitializeClasses();
    SmartPointer<SlicedImageDefinition> slice = new SlicedImageDefinition;
    EXPECT_EQ(slice->GetSource(), nullptr);
    EXPECT_EQ(slice->GetWidth(), 0);
    slice->SetRectangle(-3, 7, 64, 32);
    slice->SetSource(new SlicedFileImageDefinition);
    const Wm3::StreamVersion version(1, 9);
    // 24 bytes of memory for the slice.
    EXPECT_EQ(slice->GetMemorySize(), 24);
    // 16 bytes beyond the base class on disk: four 4-byte values for x, y, width and height.
    EXPECT_EQ(slice->GetDiskSize(version), slice->SceneObject::GetDiskSize(version) + 16);

    SmartPointer<SlicedImageDefinition> loaded =
        Wm3::DynamicCast<SlicedImageDefinition>(ImagingTest::LoadObject(TestSupport::SaveObject(slice)).Get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetX(), -3);
    EXPECT_EQ(loaded->GetY(), 7);
    EXPECT_EQ(loaded->GetWidth(), 64);
    EXPECT_EQ(loaded->GetHeight(), 32);
    // The source set before saving is not restored.
    EXPECT_EQ(loaded->GetSource(), nullptr);
}

}
