/*
 * Runs every texture effect class in one table through the same checks: its type name, its draw
 * function, its disk and memory growth over a plain Effect, how it clones its texture and
 * coordinate lists, and how it loads from a Stream that holds no data. Later tests cover the
 * fields some classes add: the order AlphaSpotEffect saves its vectors, the copying of sprite
 * parameters, and clones that share the light or projector pointer rather than copy it.
 */
#include "ObjectFiles.h"
#include "effects/texture/AlphaSpotEffect.h"
#include "effects/texture/BumpMapEffect.h"
#include "effects/texture/DarkMapEffect.h"
#include "effects/texture/EnvironmentMapEffect.h"
#include "effects/texture/GlossMapEffect.h"
#include "effects/texture/LightMapEffect.h"
#include "effects/texture/PointSpriteEffect.h"
#include "effects/texture/ProjectedTextureEffect.h"
#include "effects/texture/TextureEffect.h"
#include "effects/texture/VertexColorEffect.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "imaging/Texture.h"
#include "scene/camera/ParallelCamera.h"
#include "scene/graph/Light.h"
#include "scene/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// One row per effect class, giving what the shared checks expect of it.
struct Member
{
    const char* type;
    std::function<SmartPointer<Effect>()> make;
    // The Renderer member that a new effect of this class is expected to draw with.
    Renderer::DrawFunction draw;
    // Whether Load reads nothing at all from a stream without data.
    bool skipsWithoutData;
    // Disk bytes the class adds beyond a plain Effect, not counting the longer type name.
    int ownDiskBytes;
    // Memory bytes the class adds beyond a plain Effect.
    int ownMemory;
};

// A factory that fits a std::function, so every row of the table can make its own class.
template <class E>
SmartPointer<Effect> Make()
{
    return SmartPointer<Effect>(new E);
}

// AlphaSpotEffect's 24 disk bytes are its two saved Vector3f of three floats each, 2 x 3 x 4;
// PointSpriteEffect's 28 are its seven parameters of 4 bytes.
const Member gsFamily[] = {
    {"Wm3.TextureEffect", Make<TextureEffect>, &Renderer::DrawPrimitive, false, 0, 0},
    {"Wm3.VertexColorEffect", Make<VertexColorEffect>, &Renderer::DrawPrimitive, true, 0, 0},
    {"Wm3.DarkMapEffect", Make<DarkMapEffect>, &Renderer::DrawPrimitive, true, 0, 0},
    {"Wm3.LightMapEffect", Make<LightMapEffect>, &Renderer::DrawPrimitive, true, 0, 0},
    {"Wm3.GlossMapEffect", Make<GlossMapEffect>, &Renderer::DrawGlossMap, true, 0, 0},
    {"Wm3.EnvironmentMapEffect", Make<EnvironmentMapEffect>, &Renderer::DrawEnvironmentMap, true, 0, 0},
    {"Wm3.BumpMapEffect", Make<BumpMapEffect>, &Renderer::DrawBumpMap, false, 4, 4},
    {"Wm3.ProjectedTextureEffect", Make<ProjectedTextureEffect>, &Renderer::DrawProjectedTexture, false, 4, 4},
    {"Wm3.PointSpriteEffect", Make<PointSpriteEffect>, &Renderer::DrawPointSprite, false, 28, 56},
    {"Wm3.AlphaSpotEffect", Make<AlphaSpotEffect>, &Renderer::DrawAlphaSpot, false, 24, 48},
};

}

TEST(TextureEffectsTest, DrawFunctionsSizesAndClones)
{
    SmartPointer<Effect> base(new Effect);
    // The base sizes are taken once and subtracted from every row.
    const int baseDisk = base->GetDiskSize(StreamVersion());
    const int baseMemory = base->GetMemorySize();
    for (const Member& member : gsFamily)
    {
        SCOPED_TRACE(member.type);
        const SmartPointer<Effect> effect = member.make();
        EXPECT_STREQ(effect->GetType().GetName(), member.type);
        EXPECT_EQ(effect->mDraw, member.draw);
        // For example "Wm3.BumpMapEffect" has 17 characters against 10, so its disk size grows by
        // 7 before its own 4 bytes are counted.
        const int typeNameGrowth = static_cast<int>(std::strlen(member.type) - std::strlen("Wm3.Effect"));
        EXPECT_EQ(effect->GetDiskSize(StreamVersion()) - baseDisk - typeNameGrowth, member.ownDiskBytes);
        EXPECT_EQ(effect->GetMemorySize() - baseMemory, member.ownMemory);

        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
        // One texture and one coordinate set are added so the clone has lists to copy.
        effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray));
        const SmartPointer<Effect> clone = effect->Clone();
        // Comparing addresses proves the clone has the very same type object, not just an equal
        // name.
        EXPECT_EQ(&clone->GetType(), &effect->GetType());
        EXPECT_EQ(clone->mDraw, member.draw);
        ASSERT_EQ(clone->mTextures.GetQuantity(), 1);
        EXPECT_EQ(clone->mTextures[0], effect->mTextures[0]);
        // The clone holds the same texture and coordinate objects, not copies of them.
        EXPECT_EQ(clone->mUVs[0], effect->mUVs[0]);
    }
}

TEST(TextureEffectsTest, LoadsFromAStreamWithoutData)
{
    for (const Member& member : gsFamily)
    {
        SCOPED_TRACE(member.type);
        // A default Stream has no data loaded, so any read from it finds nothing.
        Stream stream;
        const SmartPointer<Effect> effect = member.make();
        LinkRecord record(effect);
        effect->Load(stream, record);
        // Classes that read link ids record them even from an empty stream; the others leave the
        // record with no ids at all.
        EXPECT_EQ(record.GetLinkIdQuantity() == 0, member.skipsWithoutData);
        // Reading past the end of an empty stream must not mark the stream as failed.
        EXPECT_FALSE(stream.HasFailed());
    }
    // Values of their own keep their defaults.
    Stream stream;
    SmartPointer<PointSpriteEffect> sprite(new PointSpriteEffect);
    LinkRecord spriteRecord(sprite);
    sprite->Load(stream, spriteRecord);
    EXPECT_EQ(std::vector<float>(sprite->mParameters, sprite->mParameters + PointSpriteEffect::PARAMETERS),
        (std::vector<float>{1.0f, 100.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    SmartPointer<AlphaSpotEffect> spot(new AlphaSpotEffect);
    LinkRecord spotRecord(spot);
    spot->Load(stream, spotRecord);
    EXPECT_EQ(spot->mSecondVector.x, 1.0f);
}

TEST(TextureEffectsTest, OwnFieldsAreCopiedAndSavedInTheirOrder)
{
    SmartPointer<AlphaSpotEffect> spot(new AlphaSpotEffect);
    spot->SetName(String("s"));
    spot->mFirstVector = Vector3f(1.0f, 2.0f, 3.0f);
    spot->mSecondVector = Vector3f(4.0f, 5.0f, 6.0f);
    // After the Effect part's 16 bytes: the second vector, then the first.
    const Bytes tail = AfterSceneObject(Save(spot), "s");
    EXPECT_EQ(Bytes(tail.begin() + 16, tail.end()),
        FileWriter().Float(4).Float(5).Float(6).Float(1).Float(2).Float(3).Int(0).Get());
    const SmartPointer<Effect> spotClone = spot->Clone();
    EXPECT_EQ(DynamicCast<AlphaSpotEffect>(spotClone.Get())->mFirstVector.z, 3.0f);
    EXPECT_EQ(DynamicCast<AlphaSpotEffect>(spotClone.Get())->mSecondVector.x, 4.0f);

    SmartPointer<PointSpriteEffect> sprite(new PointSpriteEffect);
    sprite->mParameters[6] = 7.0f;
    const SmartPointer<Effect> spriteClone = sprite->Clone();
    EXPECT_EQ(DynamicCast<PointSpriteEffect>(spriteClone.Get())->mParameters[6], 7.0f);
    // The clone carries both the changed parameter and an untouched default.
    EXPECT_EQ(DynamicCast<PointSpriteEffect>(spriteClone.Get())->mParameters[1], 100.0f);

    SmartPointer<BumpMapEffect> bump(new BumpMapEffect);
    bump->mLight = new Light(Light::LT_SPOT);
    bump->mLight->SetName(String("lamp"));
    // Cloning shares the light rather than making a new one.
    EXPECT_EQ(DynamicCast<BumpMapEffect>(bump->Clone().Get())->mLight, bump->mLight);
    // A name search on the effect also reaches its light.
    EXPECT_EQ(bump->FindObjectByName(String("lamp")), bump->mLight.Get());
    SmartPointer<ProjectedTextureEffect> projected(new ProjectedTextureEffect);
    projected->mProjector = new ParallelCamera;
    EXPECT_EQ(DynamicCast<ProjectedTextureEffect>(projected->Clone().Get())->mProjector, projected->mProjector);

    SmartPointer<ColorRGBAArray> colors(new ColorRGBAArray);
    SmartPointer<VertexColorEffect> vertexColors(new VertexColorEffect(colors));
    // The constructor keeps the array it is given as the effect's vertex colours.
    EXPECT_EQ(vertexColors->mColorRGBAs, colors);
}
