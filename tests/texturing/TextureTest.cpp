/*
 * Tests for Texture: how each setting shifts its four-word settings key, how a texture saves and
 * loads alone and as an external reference reached from an effect, how a version 1.0 file with no
 * bias loads, how a dying texture releases a renderer binding, and what its memory size counts.
 * Each test starts from an initialized Main in SetUp. The stream tests round-trip bytes through
 * SceneTest's Save and LoadAs helpers and compare the loaded fields with the originals.
 */
#include "imaging/Texture.h"

#include "ObjectFiles.h"
#include "RecordingRenderer.h"
#include "foundation/object/Main.h"
#include "foundation/resource/BindingInfo.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamSet.h"
#include "foundation/objectfile/StreamVersion.h"
#include "imaging/FileImageDefinition.h"
#include "scene/renderer/Effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

using namespace Wm3;
using SceneTest::Bytes;
using SceneTest::FileWriter;
using SceneTest::RecordingRenderer;

namespace
{

class TextureTest : public testing::Test
{
protected:
    // Runs before each test body, so every test sees an initialized Main.
    void SetUp() override { Main::Initialize(); }
};

TEST_F(TextureTest, DefaultKeyAndWhatEachSettingAdds)
{
    // The constructor already fills the key without a call to ComputeSettingsKey, and these values
    // are the baseline that every case below offsets.
    const SmartPointer<Texture> plain(new Texture);
    const std::int64_t* key = plain->GetSettingsKey();
    EXPECT_EQ(key[0], 485);
    EXPECT_EQ(key[1], 242);
    EXPECT_EQ(key[2], 0);
    EXPECT_EQ(key[3], 0);

    // Each case changes one setting from the default and expects the first three key words to be
    // the baseline plus that setting's share; the fourth word is not checked here.
    struct Case
    {
        const char* name;
        std::function<void(Texture&)> change;
        std::int64_t word1;
        std::int64_t word2;
        std::int64_t word3;
    };
    // The extra setting weighs 13 per unit in the first word, so -2 subtracts 26, and it is copied
    // unchanged as the third word. In the wrapping case 0x7FFFFFFF / 13 + 1 is 165191050, and
    // times 13 that is 2147483650, past INT32_MAX, so the expected first word drops by 2^32.
    const Case cases[] = {
        {"bias 1.5", [](Texture& t) { t.mLodBias = 1.5f; }, 485 + 124, 242, 0},
        {"bias -1", [](Texture& t) { t.mLodBias = -1.0f; }, 485 - 83, 242, 0},
        // A loaded bias that no int holds counts at the nearest end; NaN as 0.
        {"huge bias", [](Texture& t) { t.mLodBias = 1e30f; }, 485 + std::int64_t(INT32_MIN), 242, 0},
        {"huge negative bias", [](Texture& t) { t.mLodBias = -1e30f; }, 485 + 1 + std::int64_t(INT32_MIN), 242, 0},
        {"NaN bias", [](Texture& t) { t.mLodBias = std::numeric_limits<float>::quiet_NaN(); }, 485, 242, 0},
        {"apply mode", [](Texture& t) { t.mApplyMode = Texture::AM_ADD; }, 485 + 8, 242 + 4, 0},
        {"extra setting", [](Texture& t) { t.mExtraSetting = -2; }, 485 - 26, 242, -2},
        {"third alpha operand", [](Texture& t) { t.mCombineOpAlpha[2] = 3; }, 485 + 71, 242 + 43, 0},
        {"second RGB source", [](Texture& t) { t.mCombineSrcRGB[1] = 2; }, 485 + 58, 242 + 14, 0},
        {"alpha scale", [](Texture& t) { t.mCombineScaleAlpha = 1; }, 485 + 79, 242 + 53, 0},
        // The words are 32-bit sums, sign-extended.
        {"wrapping sum", [](Texture& t) { t.mExtraSetting = 0x7FFFFFFF / 13 + 1; }, 485 + std::int64_t(13) * (0x7FFFFFFF / 13 + 1)
            - (std::int64_t(1) << 32), 242, 0x7FFFFFFF / 13 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh texture per case keeps earlier changes out of the key.
        SmartPointer<Texture> texture(new Texture);
        c.change(*texture);
        // Fields are assigned directly, so the key is recomputed explicitly before it is read.
        texture->ComputeSettingsKey();
        EXPECT_EQ(texture->GetSettingsKey()[0], c.word1);
        EXPECT_EQ(texture->GetSettingsKey()[1], c.word2);
        EXPECT_EQ(texture->GetSettingsKey()[2], c.word3);
    }
}

TEST_F(TextureTest, SavedOnItsOwnWithItsDefinition)
{
    // The backslash path is expected back with a forward slash after loading. Mipmap 1 is marked
    // as omitted so the definition carries its own data through the round trip.
    SmartPointer<FileImageDefinition> definition(new FileImageDefinition(String("tex\\wood.dds"), String()));
    definition->GetMipmapsToOmit().Append(1);
    SmartPointer<Texture> texture(new Texture(definition));
    texture->SetName(String("wood"));
    texture->mWrapS = Texture::WM_REPEAT;
    texture->mMinFilter = Texture::MN_NEAREST;
    texture->mBorderColor = ColorRGBA(0.5f, 0.25f, 1.0f, 0.0f);
    texture->mCombineSrcAlpha[0] = 3;
    texture->mLodBias = -0.5f;
    texture->mTargetWidth = 64;
    // The key is computed before saving so that the loaded texture's key can be compared word by
    // word with it.
    texture->ComputeSettingsKey();

    const Bytes first = SceneTest::Save(texture);
    ASSERT_FALSE(first.empty());
    const SmartPointer<Texture> loaded = SceneTest::LoadAs<Texture>(first);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mWrapS, Texture::WM_REPEAT);
    EXPECT_EQ(loaded->mMinFilter, Texture::MN_NEAREST);
    EXPECT_EQ(loaded->mBorderColor, texture->mBorderColor);
    EXPECT_EQ(loaded->mCombineSrcAlpha[0], 3);
    EXPECT_EQ(loaded->mLodBias, -0.5f);
    EXPECT_EQ(loaded->mTargetWidth, 0) << "the target size is not stored";
    for (int w = 0; w < 4; ++w)
    {
        EXPECT_EQ(loaded->GetSettingsKey()[w], texture->GetSettingsKey()[w]);
    }
    const FileImageDefinition* loadedDefinition = DynamicCast<FileImageDefinition>(loaded->GetImageDefinition());
    ASSERT_NE(loadedDefinition, nullptr);
    EXPECT_EQ(loadedDefinition->GetFileName(), String("tex/wood.dds"));
    // Saving the loaded copy must give the same bytes again, so a second pass loses and reorders
    // nothing.
    EXPECT_EQ(SceneTest::Save(loaded), first);
    // The definition travels inside the texture's stream and is found by its name from the loaded
    // texture.
    EXPECT_EQ(loaded->FindObjectByName(definition->GetName()), loadedDefinition);
}

TEST_F(TextureTest, ReachedFromAnotherObjectItIsAnExternalReference)
{
    SmartPointer<Texture> texture(new Texture(SmartPointer<FileImageDefinition>(new FileImageDefinition(String("wood.dds"), String()))));
    texture->SetName(String("wood"));
    SmartPointer<Effect> effect(new Effect);
    effect->mTextures.Append(texture);
    // The null slot checks that an empty texture entry survives the save and comes back null after
    // linking.
    effect->mTextures.Append(nullptr);

    // In a plain stream the named texture is not saved with the effect but recorded as one
    // external reference that keeps the name and the live object.
    Stream stream;
    ASSERT_TRUE(stream.Insert(effect));
    stream.PrepareSave();
    EXPECT_EQ(stream.GetSavedObjectQuantity(), 1) << "neither the texture nor its definition";
    ASSERT_EQ(stream.GetExtRefQuantity(), 1);
    String name;
    Object* object = nullptr;
    stream.GetExtRef(0, name, object);
    EXPECT_EQ(name, String("wood"));
    EXPECT_EQ(object, texture.Get());

    // Through a stream set the texture goes into the stream named after it, with its
    // definition, and the saved effect finds it there again by name.
    StreamSet set(String("effects"));
    ASSERT_TRUE(set.InsertRoot(effect));
    set.CollectExternalReferences();
    EXPECT_EQ(set.FindObject(String("wood"), String("wood")), texture.Get());
    // Save hands back a buffer the caller frees with std::free, so the bytes are copied out before
    // freeing.
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(set.GetStream(String("effects"))->Save(buffer, size));
    const Bytes effectBytes(buffer, buffer + size);
    std::free(buffer);
    ASSERT_TRUE(set.GetStream(String("wood"))->Save(buffer, size));
    const Bytes textureBytes(buffer, buffer + size);
    std::free(buffer);

    Stream loaded;
    ASSERT_TRUE(loaded.Load(effectBytes.data(), int(effectBytes.size())));
    // Linking against the set resolves the reference to the original texture object, not a new
    // one.
    ASSERT_TRUE(loaded.Link(&set));
    const Effect* loadedEffect = DynamicCast<Effect>(loaded.GetObjectAt(0));
    ASSERT_NE(loadedEffect, nullptr);
    ASSERT_EQ(loadedEffect->mTextures.GetQuantity(), 2);
    EXPECT_EQ(loadedEffect->mTextures[0].Get(), texture.Get());
    EXPECT_EQ(loadedEffect->mTextures[1].Get(), nullptr);

    const SmartPointer<Texture> loadedTexture = SceneTest::LoadAs<Texture>(textureBytes);
    ASSERT_NE(loadedTexture.Get(), nullptr);
    EXPECT_EQ(loadedTexture->GetName(), String("wood"));
    const FileImageDefinition* loadedDefinition = DynamicCast<FileImageDefinition>(loadedTexture->GetImageDefinition());
    ASSERT_NE(loadedDefinition, nullptr);
    EXPECT_EQ(loadedDefinition->GetFileName(), String("wood.dds"));
}

TEST_F(TextureTest, VersionOneZeroHasNoBias)
{
    // A hand-built version 1.0 stream holds one top-level texture named old and its fields in
    // stream order with no bias field, so mLodBias must stay 0.
    FileWriter file(0);
    file.Int(0).Text("Top Level").Text("Wm3.Texture").Int(7).Text("old").Int(0).Int(0);
    file.Int(0).Int(2).Int(1).Int(1).Int(0).Int(3).Int(0);
    for (int f = 0; f < 8; ++f)
    {
        file.Float(0.5f);
    }
    for (int i = 0; i < 16; ++i)
    {
        file.Int(1);
    }
    file.Int(0);
    const SmartPointer<Texture> loaded = SceneTest::LoadAs<Texture>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mApplyMode, Texture::AM_MODULATE);
    EXPECT_EQ(loaded->mMinFilter, Texture::MN_NEAREST_LINEAR);
    EXPECT_EQ(loaded->mCombineScaleAlpha, 1);
    EXPECT_EQ(loaded->mLodBias, 0.0f);
    EXPECT_EQ(loaded->GetImageDefinition(), nullptr);
    // Version 1.1 adds the four-byte bias, so the two disk sizes differ by exactly 4.
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion(1, 0)) + 4, loaded->GetDiskSize(StreamVersion(1, 1)));
}

TEST_F(TextureTest, DyingTextureDropsABindingItsManagerKeeps)
{
    RecordingRenderer renderer;
    {
        SmartPointer<Texture> texture(new Texture);
        std::int32_t slot = 0;
        // The binding ties the renderer to the texture, and when the texture dies at the end of
        // this scope its manager is asked to release it.
        texture->GetBindings().Add(new BindingInfo(&renderer, texture, 4, &slot));
    }
    // Counting the recorded calls rather than checking the last one shows that Release happened
    // exactly once.
    int released = 0;
    for (const SceneTest::Call& call : renderer.GetCalls())
    {
        released += std::string(call.name) == "TextureManager::Release" ? 1 : 0;
    }
    EXPECT_EQ(released, 1) << "asked once, then dropped";
}

TEST_F(TextureTest, MemorySizeCountsTheBindingRoom)
{
    SmartPointer<Texture> texture(new Texture);
    const int base = SmartPointer<SceneObject>(new SceneObject)->GetMemorySize();
    // The binding capacity from GetMaxQuantity, not the number in use, is what the 16 bytes per
    // binding multiply.
    EXPECT_EQ(texture->GetMemorySize(), base + 212 + 16 * texture->GetBindings().GetMaxQuantity());
}

}
