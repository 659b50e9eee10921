/*
 * Checks ShadowMapEffect's per-pass geometry filter, its size growth over a plain Effect, its
 * clone and its texture binding, then DepthTexture's saved record and how a loaded record drives
 * the renderer and the load budget. The tests set mPass directly and compare sizes against base
 * Effect and Texture objects, so only the derived class's own part is measured. The DepthTexture
 * tests overwrite the size integer 8 bytes from the end of a saved file before loading it back.
 */
#include "effects/shadow/ShadowMapEffect.h"

#include "ObjectFiles.h"
#include "RecordingRenderer.h"
#include "SceneFixtures.h"
#include "effects/shadow/DepthTexture.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/graph/Light.h"
#include "scene/states/ShadowState.h"
#include "support/LogCapture.h"
#include "texturing/TextureManagerImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace Wm3;
using namespace SceneTest;

TEST(ShadowMapEffectTest, OnlyTheDepthPassDropsGeometriesThatCastNoShadow)
{
    SmartPointer<TriMesh> caster = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<ShadowState> casts(new ShadowState);
    casts->mCastShadow = true;
    caster->AttachGlobalState(casts);
    // UpdateRenderState is what lets the attached ShadowState reach the geometry; neverUpdated
    // below skips it and is expected to be accepted even in the depth pass.
    caster->UpdateRenderState();
    // The default shadow state casts no shadow.
    SmartPointer<TriMesh> plain = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    plain->UpdateRenderState();
    SmartPointer<TriMesh> neverUpdated = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    // Each row gives a geometry, the pass to set and whether AcceptsGeometry should take it; a
    // null geometry is accepted too.
    const struct
    {
        const char* name;
        Geometry* geometry;
        int pass;
        bool accepted;
    } cases[] = {
        {"a caster", caster, ShadowMapEffect::DEPTH_PASS, true},
        {"no caster", plain, ShadowMapEffect::DEPTH_PASS, false},
        {"no caster after the depth pass", plain, ShadowMapEffect::AFTER_DEPTH_PASS, true},
        {"no shadow state yet", neverUpdated, ShadowMapEffect::DEPTH_PASS, true},
        {"nothing", nullptr, ShadowMapEffect::DEPTH_PASS, true},
    };
    SmartPointer<ShadowMapEffect> effect(new ShadowMapEffect);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One effect serves every row, so each row sets its own pass before asking.
        effect->mPass = c.pass;
        EXPECT_EQ(effect->AcceptsGeometry(c.geometry), c.accepted);
    }
}

TEST(ShadowMapEffectTest, SizesCloneAndBinding)
{
    SmartPointer<ShadowMapEffect> effect(new ShadowMapEffect);
    SmartPointer<Effect> base(new Effect);
    // The derived effect's memory beyond a plain Effect is expected to be exactly 356 bytes.
    EXPECT_EQ(effect->GetMemorySize() - base->GetMemorySize(), 356);
    const int typeNameGrowth = static_cast<int>(std::strlen("Wm3.ShadowMapEffect") - std::strlen("Wm3.Effect"));
    // Only the longer type name adds disk bytes: 19 characters against 10 gives 9, so the effect
    // saves no data of its own.
    EXPECT_EQ(effect->GetDiskSize(StreamVersion()) - base->GetDiskSize(StreamVersion()), typeNameGrowth);
    EXPECT_EQ(effect->mDraw, &Renderer::DrawShadowMap);

    SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
    SmartPointer<DepthTexture> shadowTexture(new DepthTexture);
    effect->SetLight(light);
    effect->SetShadowTexture(shadowTexture);
    const SmartPointer<Effect> clone = effect->Clone();
    auto* shadowClone = DynamicCast<ShadowMapEffect>(clone.Get());
    ASSERT_NE(shadowClone, nullptr);
    EXPECT_EQ(shadowClone->GetLight(), light.Get());
    // The clone shares the light pointer but is left without a shadow texture.
    EXPECT_EQ(shadowClone->GetShadowTexture().Get(), nullptr);
    EXPECT_EQ(clone->mDraw, &Renderer::DrawShadowMap);

    RecordingRenderer renderer;
    // Binding issues exactly one call, a TextureManager bind of the shadow texture.
    effect->Bind(&renderer, 0);
    ASSERT_EQ(renderer.GetCalls().size(), 1u);
    EXPECT_EQ(std::string_view(renderer.GetCalls()[0].name), "TextureManager::Bind");
    EXPECT_EQ(renderer.GetCalls()[0].object, shadowTexture.Get());
}

TEST(DepthTextureTest, RecordAndTheDepthMapTheRendererMakes)
{
    SmartPointer<DepthTexture> texture(new DepthTexture);
    EXPECT_EQ(texture->mApplyMode, Texture::AM_MODULATE);
    EXPECT_FALSE(texture->IsRenderTarget());
    SmartPointer<Texture> base(new Texture);
    // A DepthTexture takes 8 bytes of memory beyond a plain Texture.
    EXPECT_EQ(texture->GetMemorySize() - base->GetMemorySize(), 8);
    // After the Texture record (its image definition's id last): the second
    // setting, then the size; then the instance-attribute count.
    Bytes bytes = Save(texture);
    ASSERT_GE(bytes.size(), 12u);
    // The last 12 bytes are 0, the default size 512, then an attribute count of 0.
    EXPECT_EQ(Bytes(bytes.end() - 12, bytes.end()), FileWriter().Int(0).Int(512).Int(0).Get());

    // A record of size 1024 makes a 1024 x 1024 depth map.
    const Bytes size = FileWriter().Int(1024).Get();
    // bytes.end() - 8 is the size slot, so 512 becomes 1024 before the load.
    std::copy(size.begin(), size.end(), bytes.end() - 8);
    const SmartPointer<DepthTexture> loaded = LoadAs<DepthTexture>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    RecordingRenderer renderer;
    TextureManagerImpl manager(0, true);
    renderer.SetTextureManager(&manager);
    // The renderer and the manager are wired to each other both ways before binding.
    manager.SetRenderer(&renderer);
    loaded->Bind(&renderer);
    // The calls are scanned only after the manager's Update, which is when CreateDepthTexture is
    // expected with the single argument 1024.
    manager.Update(false);
    bool created = false;
    for (const Call& call : renderer.GetCalls())
    {
        if (std::string_view(call.name) == "CreateDepthTexture")
        {
            created = true;
            EXPECT_EQ(call.ints, std::vector<int>{1024});
        }
    }
    EXPECT_TRUE(created);
    manager.Release(loaded);
    // The texture is released and the manager detached while both the renderer and the manager are
    // still alive.
    renderer.SetTextureManager(nullptr);
}

TEST(DepthTextureTest, ADepthMapLargerThanTheLoadsBudgetIsRefused)
{
    // The map takes 4 bytes a texel of the driver's memory; a small file's budget
    // (4 MB) holds 1024 x 1024 of them, not 1025 x 1025.
    Bytes bytes = Save(SmartPointer<DepthTexture>(new DepthTexture));
    ASSERT_GE(bytes.size(), 12u);
    // 1024 squared times 4 is 4,194,304 bytes, which fits the budget; 1025 squared times 4 is
    // 4,202,500, which does not; 0x7FFFFFFF is far past it.
    for (const int side : {1024, 1025, 0x7FFFFFFF})
    {
        const Bytes size = FileWriter().Int(side).Get();
        std::copy(size.begin(), size.end(), bytes.end() - 8);
        // A fresh capture for each side keeps every side's messages apart.
        TestSupport::LogCapture log;
        Stream stream;
        const bool loaded = stream.Load(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(loaded, side == 1024) << side;
        if (!loaded)
        {
            ASSERT_EQ(log.Messages().size(), 1u) << side;
            // The product is formed in 64 bits because 0x7FFFFFFF squared overflows an int; rfind
            // at position 0 returning 0 means the message starts with that text.
            EXPECT_EQ(log.Messages()[0].rfind("objectsystem|Stream::Load: " + std::to_string(std::int64_t{side} * side)
                          + " x 4 bytes at byte ", 0), 0u) << log.Messages()[0];
        }
    }
}
