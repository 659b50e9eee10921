/*
 * Tests how planar reflection and shadow effects save their planes, lights, colours and
 * reflectances, report disk and memory sizes, clone, copy, search by name and load back. The
 * `Planar` helper gives each effect the name "s" and pairs it with a plain `Effect` of that name.
 * Its record bytes after the `Effect` part and its size differences can then be checked against
 * exact byte layouts written with `FileWriter`. The last tests hand-edit or hand-build object
 * files: an impossible plane count, a negative plane count, and a spatial whose effect names that
 * spatial back. They check that loading fails, reads nothing more, or leaves the looping link out.
 */
#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "effects/planar/PlanarReflectionEffect.h"
#include "effects/planar/PlanarShadowEffect.h"
#include "effects/texture/BumpMapEffect.h"
#include "effects/texture/ProjectedTextureEffect.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/graph/Light.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// An effect named "s" and a plain Effect of that name, without colours, textures
// or sets: the bytes the effect saves after its Effect part, and what it adds to
// Effect's disk and memory sizes.
struct Planar
{
    // Naming both objects "s" gives them equal name lengths, so the name cancels out of the size
    // differences and `AfterSceneObject` can find the effect's tail.
    explicit Planar(Effect* effect) : mEffect(effect)
    {
        mEffect->SetName(String("s"));
        mBase->SetName(String("s"));
    }

    // The first 16 bytes of the tail after the scene-object part are skipped as the `Effect` part,
    // so `count` bytes of the derived record are returned; a count beyond the tail runs past its
    // end.
    Bytes Fields(std::size_t count) const
    {
        const Bytes tail = AfterSceneObject(Save(mEffect), "s");
        return Bytes(tail.begin() + 16, tail.begin() + 16 + static_cast<std::ptrdiff_t>(count));
    }

    // The saved type name differs in length from "Wm3.Effect", which also changes the disk size,
    // so that growth is taken out to leave only the derived fields. For example,
    // "Wm3.PlanarShadowEffect" is 12 characters longer.
    int OwnDiskBytes() const
    {
        const int typeNameGrowth =
            static_cast<int>(std::strlen(mEffect->GetType().GetName()) - std::strlen("Wm3.Effect"));
        return mEffect->GetDiskSize(StreamVersion()) - mBase->GetDiskSize(StreamVersion()) - typeNameGrowth;
    }

    int OwnMemory() const { return mEffect->GetMemorySize() - mBase->GetMemorySize(); }

    // Held by smart pointer, so a `Planar` built from an existing smart pointer shares the effect
    // with the test.
    SmartPointer<Effect> mEffect;
    SmartPointer<Effect> mBase{new Effect};
};

// A point light with the given name, used where tests need a light whose id or name can be found.
SmartPointer<Light> NamedLight(const char* name)
{
    SmartPointer<Light> light(new Light(Light::LT_POINT));
    light->SetName(String(name));
    return light;
}

}

TEST(PlanarEffectsTest, RecordsAndSizes)
{
    // Without planes only the count.
    const Planar noPlanes(new PlanarReflectionEffect);
    // Both record kinds save an int plane count and then an int instance-attribute count, so an
    // empty effect saves eight zero bytes and adds four disk bytes for its count.
    EXPECT_EQ(noPlanes.Fields(8), FileWriter().Int(0).Int(0).Get()) << "then the instance-attribute count";
    EXPECT_EQ(noPlanes.OwnDiskBytes(), 4);
    // The memory growth of an effect with no planes differs by type: 12 bytes for reflections and
    // 16 for shadows.
    EXPECT_EQ(noPlanes.OwnMemory(), 12);
    const Planar noShadows(new PlanarShadowEffect);
    EXPECT_EQ(noShadows.Fields(8), FileWriter().Int(0).Int(0).Get());
    EXPECT_EQ(noShadows.OwnDiskBytes(), 4);
    EXPECT_EQ(noShadows.OwnMemory(), 16);

    // Reflectances start at 0; an empty plane saves a zero id.
    SmartPointer<PlanarReflectionEffect> mirrors(new PlanarReflectionEffect(2));
    mirrors->SetReflectance(1, 0.5f);
    const Planar twoMirrors(mirrors);
    // Layout for two planes: the count, then every reflectance, then every plane id. That gives 4
    // + 2·4 + 2·4 = 20 bytes, so each plane adds 8 bytes on disk and 8 in memory.
    EXPECT_EQ(twoMirrors.Fields(20), FileWriter().Int(2).Float(0.0f).Float(0.5f).Int(0).Int(0).Get());
    EXPECT_EQ(twoMirrors.OwnDiskBytes(), 4 + 16);
    EXPECT_EQ(twoMirrors.OwnMemory(), 12 + 16);

    // Two colours, two plane ids, two light ids.
    SmartPointer<PlanarShadowEffect> shadows(new PlanarShadowEffect(2));
    shadows->SetShadowColor(0, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    shadows->SetPlane(1, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    shadows->SetLight(0, NamedLight("lamp"));
    const Planar twoShadows(shadows);
    // Each shadow plane adds 24 bytes: a 16-byte colour, a 4-byte plane id and a 4-byte light id,
    // so two planes take 4 + 48 bytes.
    const Bytes fields = twoShadows.Fields(4 + 2 * 24);
    // All colours come first, after the count. An unset colour saves as four zero floats.
    EXPECT_EQ(Bytes(fields.begin(), fields.begin() + 36),
        FileWriter().Int(2).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Float(0).Float(0).Float(0).Float(0)
            .Get());
    // Plane ids follow at offsets 36 and 40 (plane 0 unset, plane 1 set), then light ids at 44 and
    // 48 (light 0 set, light 1 unset). So the ids are grouped by kind, not by plane.
    EXPECT_EQ(ReadInt(fields, 36), 0);
    EXPECT_NE(ReadInt(fields, 40), 0);
    EXPECT_NE(ReadInt(fields, 44), 0);
    EXPECT_EQ(ReadInt(fields, 48), 0);
    EXPECT_EQ(twoShadows.OwnDiskBytes(), 4 + 48);
    EXPECT_EQ(twoShadows.OwnMemory(), 16 + 48);
}

TEST(PlanarEffectsTest, ClonesShareThePlanesAndLights)
{
    SmartPointer<PlanarShadowEffect> shadows(new PlanarShadowEffect(2));
    shadows->SetPlane(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    shadows->SetLight(1, NamedLight("lamp"));
    shadows->SetShadowColor(1, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    // The clone shares the very same plane and light objects; the pointer comparisons below check
    // identity, not equal contents.
    const SmartPointer<Effect> clone = shadows->Clone();
    auto* shadowClone = DynamicCast<PlanarShadowEffect>(clone.Get());
    ASSERT_NE(shadowClone, nullptr);
    EXPECT_EQ(shadowClone->GetPlaneQuantity(), 2);
    EXPECT_EQ(shadowClone->GetPlane(0), shadows->GetPlane(0));
    EXPECT_EQ(shadowClone->GetLight(1), shadows->GetLight(1));
    EXPECT_EQ(shadowClone->GetShadowColor(1).b, 0.3f);

    SmartPointer<PlanarReflectionEffect> mirrors(new PlanarReflectionEffect(3));
    mirrors->SetPlane(2, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    mirrors->SetReflectance(2, 0.75f);
    const SmartPointer<Effect> mirrorClone = mirrors->Clone();
    EXPECT_EQ(DynamicCast<PlanarReflectionEffect>(mirrorClone.Get())->GetPlane(2), mirrors->GetPlane(2));
    EXPECT_EQ(DynamicCast<PlanarReflectionEffect>(mirrorClone.Get())->GetReflectance(2), 0.75f);

    // A target made for fewer planes takes as many as it holds.
    SmartPointer<PlanarReflectionEffect> smaller(new PlanarReflectionEffect(2));
    // `mirrors` holds three planes; `CopyTo` into a two-plane target keeps the target's count and
    // copies the first two reflectances.
    mirrors->SetReflectance(1, 0.5f);
    mirrors->CopyTo(smaller);
    EXPECT_EQ(smaller->GetPlaneQuantity(), 2);
    EXPECT_EQ(smaller->GetReflectance(1), 0.5f);
    SmartPointer<PlanarShadowEffect> single(new PlanarShadowEffect(1));
    shadows->CopyTo(single);
    EXPECT_EQ(single->GetPlane(0), shadows->GetPlane(0));
    // The source's light sits in slot 1, which a one-plane target does not hold, so its only light
    // slot stays empty.
    EXPECT_EQ(single->GetLight(0), nullptr);
}

TEST(PlanarEffectsTest, EmptySlotsAreSkippedAndLightsFollowPlanes)
{
    SmartPointer<PlanarShadowEffect> shadows(new PlanarShadowEffect(3));
    SmartPointer<TriMesh> plane = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    plane->SetName(String("wanted"));
    SmartPointer<Light> light = NamedLight("wanted");
    shadows->SetPlane(2, plane);
    shadows->SetLight(0, light);
    // Both the plane in slot 2 and the light in slot 0 carry the name, yet the plane is returned.
    // Planes are searched before lights, whatever their slot.
    EXPECT_EQ(shadows->FindObjectByName(String("wanted")), plane.Get());
    Array<Object*> all(0, 4);
    shadows->FindAllObjectsByName(String("wanted"), all);
    ASSERT_EQ(all.GetQuantity(), 2);
    // The gathered list keeps the same order, so the light comes second.
    EXPECT_EQ(all[1], light.Get());
    // Saving registers only the planes and lights present; they come back linked.
    const SmartPointer<PlanarShadowEffect> loaded = LoadAs<PlanarShadowEffect>(Save(shadows));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetPlane(0), nullptr);
    EXPECT_EQ(loaded->GetPlane(2)->GetName(), String("wanted"));
    EXPECT_EQ(loaded->GetLight(0)->GetName(), String("wanted"));
}

TEST(PlanarEffectsTest, APlaneCountTheDataCannotHoldFailsTheLoad)
{
    for (const char* type : {"Wm3.PlanarReflectionEffect", "Wm3.PlanarShadowEffect"})
    {
        SCOPED_TRACE(type);
        FileWriter file(9);
        // A hand-built file for each type, with a plane count of 1000000 followed by only a float
        // and two ints.
        file.Int(0).Int(0).Int(0).Text("Top Level").Text(type).Int(5).Text("s").Int(0);
        file.Int(0).Int(0).Int(0).Int(0).Int(1000000).Float(1.0f).Int(0).Int(0);
        Stream stream;
        // Loading must fail, because the data after the count cannot hold that many planes.
        EXPECT_FALSE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
    }
}

TEST(PlanarEffectsTest, APlaneCountBelowOneReadsNothingMore)
{
    const SmartPointer<Effect> effects[] = {SmartPointer<Effect>(new PlanarReflectionEffect),
        SmartPointer<Effect>(new PlanarShadowEffect)};
    for (const SmartPointer<Effect>& effect : effects)
    {
        SCOPED_TRACE(effect->GetType().GetName());
        effect->SetName(String("s"));
        Bytes bytes = Save(effect);
        // Offset of the saved plane count, found after the name and the fixed bytes that follow
        // it; the assert checks it really reads 0 before it is replaced.
        const std::size_t count = AfterName(bytes, "s") + 4 + 16;
        ASSERT_EQ(ReadInt(bytes, count), 0);
        const Bytes negative = FileWriter().Int(-3).Get();
        // The count is overwritten in place with -3, so the file length and everything after it
        // stay unchanged.
        std::copy(negative.begin(), negative.end(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        const SmartPointer<Object> loaded = Load(bytes);
        ASSERT_NE(loaded.Get(), nullptr);
        const auto* reflection = DynamicCast<PlanarReflectionEffect>(loaded.Get());
        const auto* shadow = DynamicCast<PlanarShadowEffect>(loaded.Get());
        EXPECT_EQ(reflection ? reflection->GetPlaneQuantity() : shadow->GetPlaneQuantity(), 0);
        // A count below one reads as zero planes. Re-saving must give the original bytes, showing
        // no further fields were read or kept.
        EXPECT_EQ(Save(loaded), Save(effect)) << "saved again with no planes";
    }
}

TEST(PlanarEffectsTest, AnEffectThatNamesTheSpatialDrawnWithItLeavesThatSlotEmpty)
{
    // The spatial "s" draws with the effect "e", which names "s" back: the name
    // searches would go round for ever. The spatial saves and links first, so the
    // effect's link closes the loop and is left out.
    struct Case
    {
        // `spatial` and `effect` form the looping pair; `line` is the one log message expected
        // when the loop is broken.
        SmartPointer<Spatial> spatial;
        SmartPointer<Effect> effect;
        std::string line;
    };
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    // The same light is the spatial of both the shadow and the bump-map case; each case names it
    // "s" again and sets its own effect.
    SmartPointer<Light> light = NamedLight("s");
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    SmartPointer<PlanarReflectionEffect> reflection(new PlanarReflectionEffect(1));
    reflection->SetPlane(0, mesh);
    SmartPointer<PlanarShadowEffect> shadow(new PlanarShadowEffect(1));
    shadow->SetPlane(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    shadow->SetLight(0, light);
    SmartPointer<BumpMapEffect> bump(new BumpMapEffect);
    bump->mLight = light;
    SmartPointer<ProjectedTextureEffect> projection(new ProjectedTextureEffect);
    projection->mProjector = camera.Get();
    const Case cases[] = {
        {mesh, reflection, "|PlanarReflectionEffect::Link: plane 's' of 'e' would make a cycle, left out"},
        {light, shadow, "|PlanarShadowEffect::Link: light 's' of 'e' would make a cycle, left out"},
        {light, bump, "|BumpMapEffect::Link: light 's' of 'e' would make a cycle, left out"},
        {camera, projection, "|ProjectedTextureEffect::Link: projector 's' of 'e' would make a cycle, left out"},
    };
    for (const Case& c : cases)
    {
        c.spatial->SetName(String("s"));
        c.effect->SetName(String("e"));
        c.spatial->SetCurrentEffect(c.effect);
        const Bytes bytes = Save(c.spatial);
        // Clears the effect once saved, so the spatial and its effect stop referring to each other
        // and the next case starts from the spatial alone.
        c.spatial->SetCurrentEffect(nullptr);

        TestSupport::LogCapture log;
        Stream stream;
        // `Link` runs over the whole stream; it must still succeed when a link is left out.
        ASSERT_TRUE(stream.Load(bytes.data(), static_cast<int>(bytes.size())) && stream.Link(nullptr));
        // Exactly one message is logged per case, naming the slot kind, the spatial and the
        // effect.
        ASSERT_EQ(log.Messages(), std::vector<std::string>{c.line});
        auto* loaded = DynamicCast<Spatial>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetCurrentEffect(), nullptr);
        // A search for a missing name visits every object reachable from the spatial. It ends with
        // nullptr only because the looping link was dropped.
        EXPECT_EQ(loaded->FindObjectByName(String("none")), nullptr);
    }
}
