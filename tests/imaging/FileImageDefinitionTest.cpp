/*
 * Exercises FileImageDefinition and SlicedFileImageDefinition through their accessors, their
 * memory and disk sizes, and a save-and-load round trip through TestSupport::SaveObject and
 * ImagingTest::LoadObject. One test patches the saved bytes in place to see how the stored
 * omit-list count is read back. The last test walks the Rtti registry to check each imaging type's
 * base and whether CreateFromRtti can make it. The fixture calls ImagingTest::InitializeClasses
 * before every test.
 */
#include "imaging/FileImageDefinition.h"

#include "ImagingTestFiles.h"
#include "foundation/objectfile/Stream.h"
#include "imaging/SlicedFileImageDefinition.h"
#include "support/LogCapture.h"
#include "support/SavedObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::FileImageDefinition;
using Wm3::SlicedFileImageDefinition;
using Wm3::SmartPointer;

namespace
{

const Wm3::StreamVersion Version(1, 9);

class FileImageDefinitionTest : public testing::Test
{
protected:
    void SetUp() override { ImagingTest::InitializeClasses(); }
};

// Copies the definition's mipmaps-to-omit array into a std::vector so that gmock matchers such as
// ElementsAre and IsEmpty can be applied to it.
std::vector<int> List(const FileImageDefinition& definition)
{
    const Wm3::Array<int>& list = definition.GetMipmapsToOmit();
    return std::vector<int>(list.GetArray(), list.GetArray() + list.GetQuantity());
}

TEST_F(FileImageDefinitionTest, NamesUseSlashes)
{
    // Backslashes given to the constructor come back as forward slashes from both getters, and a
    // new definition starts with an empty omit list that grows by one entry at a time.
    SmartPointer<FileImageDefinition> definition = new FileImageDefinition("tex\\a.dds", "tex\\a_alpha.jpg");
    EXPECT_STREQ(definition->GetFileName().GetText(), "tex/a.dds");
    EXPECT_STREQ(definition->GetAlphaFileName().GetText(), "tex/a_alpha.jpg");
    EXPECT_EQ(definition->GetMipmapsToOmit().GetQuantity(), 0);
    EXPECT_EQ(definition->GetMipmapsToOmit().GetGrowBy(), 1);
}

TEST_F(FileImageDefinitionTest, SavedAndLoaded)
{
    SmartPointer<FileImageDefinition> definition = new FileImageDefinition("a.dds", "");
    definition->SetFileName("tex\\b.dds");
    definition->SetAlphaFileName("tex\\b_alpha.jpg");
    for (int omit : {0, 1, 2})
    {
        definition->GetMipmapsToOmit().Append(omit);
    }
    // The two names add 9 and 15 characters to both sizes, and the three 4-byte entries add 12.
    // Subtracting SceneObject's disk size leaves only what this class writes.
    EXPECT_EQ(definition->GetMemorySize(), 50 + 9 + 15 + 12);
    EXPECT_EQ(definition->GetDiskSize(Version) - definition->SceneObject::GetDiskSize(Version), 12 + 9 + 15 + 12);

    SmartPointer<FileImageDefinition> loaded =
        Wm3::DynamicCast<FileImageDefinition>(ImagingTest::LoadObject(TestSupport::SaveObject(definition)).Get());
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->GetFileName().GetText(), "tex/b.dds");
    EXPECT_STREQ(loaded->GetAlphaFileName().GetText(), "tex/b_alpha.jpg");
    EXPECT_THAT(List(*loaded), ElementsAre(0, 1, 2));
}

// A negative stored count is an empty list: nothing after it is taken for entries.
TEST_F(FileImageDefinitionTest, NegativeCountReadsAsEmptyList)
{
    SmartPointer<FileImageDefinition> definition = new FileImageDefinition("neg.dds", "");
    std::vector<char> bytes = TestSupport::SaveObject(definition);
    // The count is followed only by the instance attribute count.
    const std::size_t count = bytes.size() - 8;
    // Guards the offset before patching: the 7 bytes of "neg.dds" must end 4 bytes before the
    // count, so a change to the record's layout fails here rather than overwriting some other
    // field.
    ASSERT_EQ(std::memcmp(bytes.data() + count - 4 - 7, "neg.dds", 7), 0);
    const std::int32_t negative = -3;
    // A count of -3 written over the stored count must load as an empty list.
    std::memcpy(bytes.data() + count, &negative, 4);
    SmartPointer<FileImageDefinition> loaded =
        Wm3::DynamicCast<FileImageDefinition>(ImagingTest::LoadObject(bytes).Get());
    ASSERT_TRUE(loaded);
    EXPECT_THAT(List(*loaded), IsEmpty());

    TestSupport::LogCapture log;
    // A count of 0x10000000 claims far more entries than bytes remain, so the load must fail and
    // log exactly one message.
    const std::int32_t huge = 0x10000000;
    std::memcpy(bytes.data() + count, &huge, 4);
    EXPECT_FALSE(ImagingTest::LoadObject(bytes));
    EXPECT_EQ(log.Messages().size(), 1u);
}

// A sliced file saves the file definition's record only: its target size and
// cached image are the application's to set again.
TEST_F(FileImageDefinitionTest, SlicedFileSavesTheFileRecordOnly)
{
    SmartPointer<SlicedFileImageDefinition> sliced = new SlicedFileImageDefinition;
    sliced->SetFileName("atlas.png");
    sliced->SetTargetSize(512, 256);
    sliced->SetCachedImage(new Wm3::Image(Wm3::Image::RGB888, 4, 4, 1, "cached", false));
    SmartPointer<FileImageDefinition> plain = new FileImageDefinition("atlas.png", "");
    // The sliced definition takes 12 more bytes in memory, yet on disk it differs only by its
    // longer type name, 29 characters against 23, a difference of 6. So neither the target size
    // nor the cached image is written.
    EXPECT_EQ(sliced->GetMemorySize(), plain->GetMemorySize() + 12);
    EXPECT_EQ(sliced->GetDiskSize(Version) - plain->GetDiskSize(Version),
        int(std::strlen("Wm3.SlicedFileImageDefinition")) - int(std::strlen("Wm3.FileImageDefinition")));

    const std::vector<char> bytes = TestSupport::SaveObject(sliced);
    // The cached image's name must not appear anywhere in the saved bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("cached"), std::string::npos);
    SmartPointer<SlicedFileImageDefinition> loaded =
        Wm3::DynamicCast<SlicedFileImageDefinition>(ImagingTest::LoadObject(bytes).Get());
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->GetFileName().GetText(), "atlas.png");
    EXPECT_EQ(loaded->GetTargetWidth(), 0);
    EXPECT_EQ(loaded->GetTargetHeight(), 0);
    EXPECT_EQ(loaded->GetCachedImage(), nullptr);
}

TEST_F(FileImageDefinitionTest, TypeRecordsAndFactories)
{
    const struct
    {
        const char* mName;
        const char* mBase;
        bool mFactory;
    } cases[] = {
        {"Wm3.StaticImageDefinition", "Wm3.SceneObject", false},
        {"Wm3.FileImageDefinition", "Wm3.StaticImageDefinition", true},
        {"Wm3.SlicedFileImageDefinition", "Wm3.FileImageDefinition", true},
        {"Wm3.SlicedImageDefinition", "Wm3.StaticImageDefinition", true},
        {"Wm3.DynamicImageDefinition", "Wm3.SceneObject", false},
        {"Wm3.Image", "Wm3.SceneObject", true},
    };
    TestSupport::LogCapture log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const Wm3::Rtti* type = nullptr;
        // Scans the whole registry without stopping at a match, so the last record with the name
        // is the one checked.
        for (const Wm3::Rtti* each = Wm3::Rtti::GetFirstRtti(); each; each = Wm3::Rtti::GetNextRtti())
        {
            if (std::strcmp(each->GetName(), c.mName) == 0)
            {
                type = each;
            }
        }
        ASSERT_TRUE(type);
        EXPECT_STREQ(type->GetBase()->GetName(), c.mBase);
        // Types marked without a factory must yield null. For the others, the object made must
        // report the very Rtti record it was made from.
        SmartPointer<Wm3::Object> made = Wm3::Object::CreateFromRtti(*type);
        EXPECT_EQ(made.Get() != nullptr, c.mFactory);
        if (made)
        {
            EXPECT_EQ(&made->GetType(), type);
        }
    }
}

}
