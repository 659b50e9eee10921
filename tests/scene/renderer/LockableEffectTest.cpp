/*
 * Checks the LockableEffect stream record. After the name come one word, the vertex interface's id
 * and a texture count, then for each texture a 68-byte entry: its id, 9 matrix floats,
 * translation, scale and an active word. Files are built word by word with FileWriter and read
 * with LoadAs, and saved bytes are read back at offsets from the end of the name. The disk and
 * memory sizes, the saving of missing parts as zeros, cloning and CopyTo, and name searches over
 * textures are covered too. The last case checks how TextureTransform builds its matrix and
 * reports whether it is active.
 */
#include "scene/renderer/LockableEffect.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/Stream.h"
#include "imaging/Texture.h"
#include "scene/vertexdata/VertexInterface.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Wm3;
using namespace SceneTest;

TEST(LockableEffectTest, RecordHoldsEachTexturesTransformTranslationFirst)
{
    // Three textures (ids no object answers to), each with 9 matrix floats,
    // translation, scale and the active word: 8 + 3 x 68 bytes.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    // This object's id 40 is the one the effect's link below names, so the loaded effect gets a
    // vertex interface.
    file.Text("Wm3.VertexInterface").Int(40).Text("own").Int(0).Int(0);
    // After the name: one word, the link 40, then a count of 3 textures.
    file.Text("Top Level").Text("Wm3.LockableEffect").Int(41).Text("effect").Int(0).Int(40).Int(3);
    for (int t = 0; t < 3; ++t)
    {
        // Ids 90 to 92 match no object, so each texture slot loads as null while its transform is
        // still read.
        file.Int(90 + t);
        for (int m = 0; m < 9; ++m)
        {
            // Texture t's matrix floats run from 10 t to 10 t + 8 in row order, so texture 1 holds
            // 11 at (0, 1) and 18 at (2, 2).
            file.Float(static_cast<float>(10 * t + m));
        }
        // Translation (0.5, 0.25, 0.125), scale (2, 3, 4), then active word t, so texture 0 is
        // inactive. Each entry is 4 + 36 + 12 + 12 + 4 = 68 bytes.
        file.Float(0.5f).Float(0.25f).Float(0.125f).Float(2.0f).Float(3.0f).Float(4.0f).Int(t);
    }
    file.Int(0);
    const SmartPointer<LockableEffect> effect = LoadAs<LockableEffect>(file.Get());
    ASSERT_NE(effect.Get(), nullptr);
    ASSERT_NE(effect->GetVertexInterface(), nullptr);
    ASSERT_EQ(effect->GetTextureQuantity(), 3);
    EXPECT_EQ(effect->mTextures[1].Get(), nullptr) << "no object answers to the id";
    const TextureTransform* second = effect->GetTransform(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mMatrix(0, 1), 11.0f);
    EXPECT_EQ(second->mMatrix(2, 2), 18.0f);
    EXPECT_EQ(second->mTranslation.x, 0.5f);
    EXPECT_EQ(second->mTranslation.z, 0.125f);
    EXPECT_EQ(second->mScale.x, 2.0f);
    EXPECT_EQ(second->mActive, 1);
    EXPECT_FALSE(effect->HasTextureMatrix(0));
    EXPECT_TRUE(effect->HasTextureMatrix(2));

    const int sceneObject = effect->SceneObject::GetDiskSize(StreamVersion());
    // 8 bytes for the link and the count, then 68 bytes per texture.
    EXPECT_EQ(effect->GetDiskSize(StreamVersion()) - sceneObject, 8 + 3 * 68);
    EXPECT_EQ(effect->GetMemorySize() - effect->SceneObject::GetMemorySize(), 68 * 8 + 56);
    const Bytes saved = Save(effect);
    // Skips the word that follows the name, so at points to the link.
    const std::size_t at = AfterName(saved, "effect") + 4;
    EXPECT_NE(ReadInt(saved, at), 0);
    EXPECT_EQ(ReadInt(saved, at + 4), 3);
    EXPECT_EQ(ReadInt(saved, at + 8), 0) << "the texture was not found";
    // at + 8 + 68 is the start of texture 1's entry. Past its 4-byte id and 36 bytes of matrix
    // lies the translation's x; 12 bytes further lies the scale's x; offset 64 holds the active
    // word.
    EXPECT_EQ(ReadFloat(saved, at + 8 + 68 + 4 + 36), 0.5f);
    EXPECT_EQ(ReadFloat(saved, at + 8 + 68 + 4 + 48), 2.0f);
    EXPECT_EQ(ReadInt(saved, at + 8 + 68 + 64), 1);

    // A count of 0 or less reads nothing more.
    for (int count : {0, -2})
    {
        FileWriter empty(9);
        empty.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.LockableEffect").Int(42).Text("empty");
        // After the name: one word, link 0, then the count under test.
        empty.Int(0).Int(0).Int(count).Int(0);
        const SmartPointer<LockableEffect> loaded = LoadAs<LockableEffect>(empty.Get());
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(loaded->GetTextureQuantity(), 0);
        EXPECT_EQ(loaded->mTransforms.GetQuantity(), 0);
    }
    FileWriter tooMany(9);
    tooMany.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.LockableEffect").Int(43).Text("torn");
    // A count of 2 with no entries after it makes the load fail rather than read past the data.
    tooMany.Int(0).Int(0).Int(2).Int(0);
    Stream stream;
    EXPECT_FALSE(stream.Load(tooMany.Get().data(), static_cast<int>(tooMany.Get().size())));
}

TEST(LockableEffectTest, MissingPartsSaveAsZeros)
{
    // No vertex interface: id 0. More textures than transforms: inactive zero
    // transforms for the rest.
    SmartPointer<LockableEffect> effect = TexturedLockableEffect(1, 1);
    // Only the first texture has a transform; its scale gets a distinct value so its entry can be
    // found among the bytes.
    effect->mTransforms[0].mScale = Vector3f(7.0f, 7.0f, 7.0f);
    effect->mTextures.Append(nullptr);
    // The effect now has three textures against one transform.
    effect->mTextures.Append(nullptr);
    effect->SetName(String("sparse"));
    const Bytes saved = Save(effect);
    const std::size_t at = AfterName(saved, "sparse") + 4;
    EXPECT_EQ(ReadInt(saved, at), 0);
    EXPECT_EQ(ReadInt(saved, at + 4), 3);
    // The first entry's scale x lies past its 4-byte id, 36 bytes of matrix and 12 bytes of
    // translation.
    EXPECT_EQ(ReadFloat(saved, at + 8 + 4 + 48), 7.0f);
    // Every word of entries 1 and 2, ids and active words included, reads 0.
    for (std::size_t b = at + 8 + 68; b < at + 8 + 3 * 68; b += 4)
    {
        EXPECT_EQ(ReadInt(saved, b), 0) << b - at;
    }
    const SmartPointer<LockableEffect> loaded = LoadAs<LockableEffect>(saved);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetVertexInterface(), nullptr);
    // The load builds a transform for every entry, so the loaded copy has 3 where the source had
    // 1.
    EXPECT_EQ(loaded->mTransforms.GetQuantity(), 3);
    EXPECT_FALSE(loaded->HasTextureMatrix(2));
    // The source still has a single transform, so slot 2 has none to return.
    EXPECT_EQ(effect->GetTransform(2), nullptr);
    EXPECT_FALSE(effect->HasTextureMatrix(2));
}

TEST(LockableEffectTest, ClonesShareTheVertexInterfaceAndCopyTheRest)
{
    SmartPointer<LockableEffect> effect = TexturedLockableEffect(2, 1, 3);
    effect->mTransforms[1].mTranslation = Vector3f(1.0f, 2.0f, 3.0f);
    // The clone points at the same vertex interface and texture objects and carries the same
    // transform values.
    const SmartPointer<LockableEffect> clone = effect->Clone();
    EXPECT_EQ(clone->GetVertexInterface(), effect->GetVertexInterface());
    ASSERT_EQ(clone->GetTextureQuantity(), 2);
    EXPECT_EQ(clone->mTextures[1].Get(), effect->mTextures[1].Get());
    EXPECT_EQ(clone->mTransforms[1].mTranslation.y, 2.0f);
    EXPECT_TRUE(clone->HasTextureMatrix(0));

    // CopyTo appends to what the target has.
    effect->CopyTo(clone);
    EXPECT_EQ(clone->GetTextureQuantity(), 4);
    EXPECT_EQ(clone->mTransforms.GetQuantity(), 4);

    effect->mTextures[1]->SetName(String("detail"));
    EXPECT_EQ(effect->FindObjectByName(String("detail")), effect->mTextures[1].Get());
    // Two of the clone's slots hold the texture: a search lists it once.
    Array<Object*> found(0, 4);
    // The search lists each object once, even when several slots hold it.
    clone->FindAllObjectsByName(String("detail"), found);
    ASSERT_EQ(found.GetQuantity(), 1);
    EXPECT_EQ(found[0], effect->mTextures[1].Get());
}

TEST(LockableEffectTest, TheTextureMatrixScalesRotatesThenTranslates)
{
    TextureTransform transform;
    transform.mMatrix = Matrix3f(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    transform.mScale = Vector3f(2.0f, 3.0f, 4.0f);
    transform.mTranslation = Vector3f(5.0f, 6.0f, 7.0f);
    // Scale, then rotate, then translate. Each column of the rotation is multiplied by its scale
    // component (column 1 by 3 gives the -3 in row 0), and the translation fills the last column;
    // the data is in row order.
    const Matrix4f matrix = transform.GetTextureMatrix();
    const std::vector<float> expected = {0, -3, 0, 5, 2, 0, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<float>(matrix.GetData(), matrix.GetData() + 16), expected);
    EXPECT_FALSE(transform.IsActive());
    // Only a positive active word counts; 0 and -1 both read as inactive.
    transform.mActive = -1;
    EXPECT_FALSE(transform.IsActive());
    transform.mActive = 1;
    EXPECT_TRUE(transform.IsActive());
}
