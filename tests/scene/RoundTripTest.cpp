#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "scene/SceneClasses.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Every field of the state moved off its default.
template <class S>
SmartPointer<Object> ChangedState()
{
    SmartPointer<S> state(new S);
    S& self = *state;
    std::apply(
        [&self](auto... fields) {
            auto change = [](auto& value) {
                using T = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>)
                {
                    value = !value;
                }
                else if constexpr (std::is_same_v<T, ColorRGBA>)
                {
                    value = ColorRGBA(value.r + 0.25f, value.g + 0.5f, value.b + 0.75f, value.a - 0.5f);
                }
                else if constexpr (std::is_same_v<T, float>)
                {
                    value += 0.5f;
                }
                else
                {
                    value = static_cast<T>(value + 3);
                }
            };
            (change(self.*fields), ...);
        },
        S::Fields());
    return state;
}

SmartPointer<Effect> ColouredEffect()
{
    SmartPointer<Effect> effect(new Effect);
    effect->mColorRGBs = new ColorRGBArray(2, new ColorRGB[2]{ColorRGB(1, 0, 0), ColorRGB(0, 1, 0)}, 1);
    effect->mColorRGBAs = new ColorRGBAArray(1, new ColorRGBA[1]{ColorRGBA(0, 0, 1, 0.5f)}, 2);
    // A texture reached from an effect is saved as an external reference, which
    // loads only through a stream set: the slots stay empty here.
    effect->mTextures.Append(nullptr);
    effect->mTextures.Append(nullptr);
    effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(1, new Vector2f[1]{Vector2f(0.5f, 1)}, 1)));
    return effect;
}

// Moves the spatial off the defaults that every spatial shares.
void Dress(Spatial& spatial)
{
    spatial.mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 0.3f));
    spatial.mLocal.SetScale(Vector3f(1.0f, 2.0f, 3.0f));
    spatial.mLocal.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    spatial.UpdateGeometricState(0.0, true);
    spatial.mForceCull = true;
}

SmartPointer<Object> DressedNode(Node* node)
{
    SmartPointer<Node> held(node);
    Dress(*node);
    node->SetChild(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetChild(2, SmartPointer<Light>(new Light(Light::LT_POINT)));
    node->AttachGlobalState(SmartPointer<FogState>(new FogState));
    node->AttachGlobalState(SmartPointer<AlphaState>(new AlphaState));
    node->AttachLight(SmartPointer<Light>(new Light));
    node->AttachLight(SmartPointer<Light>(new Light(Light::LT_SPOT)));
    node->AddEffect(ColouredEffect());
    node->AddEffect(SmartPointer<Effect>(new Effect));
    RecordingRenderer renderer;
    node->Bind(&renderer, 0);
    node->mWorldIsCurrent = true;
    return held;
}

// A level-of-detail node with a range for each of its three slots.
SmartPointer<Object> DressedLod(DlodNode* node, bool initModelBound = false)
{
    for (int i = 0; i < 3; ++i)
    {
        node->SetModelDistance(i, 10.0f * i, 10.0f * (i + 1));
    }
    node->mModelCenter = Vector3f(1.0f, -2.0f, 3.0f);
    node->mDistanceOffset = 1.5f;
    node->mLodCamera = new PerspectiveCamera;
    SmartPointer<Object> held = DressedNode(node);
    if (initModelBound)
    {
        static_cast<SelectiveUpdateDlodNode*>(node)->InitModelBound();
    }
    return held;
}

template <class C>
SmartPointer<Object> DressedCamera()
{
    SmartPointer<C> camera(new C);
    camera->SetFrustum(-2.0f, 1.0f, -0.5f, 0.75f, 0.5f, 500.0f);
    camera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
    camera->SetLocation(Vector3f(1.0f, 2.0f, 3.0f), false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

struct Entry
{
    const char* name;
    std::function<SmartPointer<Object>()> build;
    // A load reverses the spatial's state and light lists (and a grid's cells
    // within a bucket), so the first save comes back after a second load.
    bool reverses;
    // The alternative effects of the record's Spatial part, which versions before
    // 1.02 do not hold; -1 for a record without a Spatial part.
    int spatialEffects;
    // Other bytes of the record that versions after 1.01 added.
    int versionedBytes = 0;
};

SmartPointer<Object> LoadVisibilityRecord(const std::string& name)
{
    const std::string bytes = TestSupport::ReadFile(TestSupport::DataPath("scene/visibility/" + name + ".bin"));
    return Load(Bytes(bytes.begin(), bytes.end()));
}

std::vector<Entry> Entries()
{
    return {
        {"Wm3.SphereBV",
            [] {
                SmartPointer<SphereBV> sphere(new SphereBV);
                sphere->SetCenter(Vector3f(1.0f, 2.0f, 3.0f));
                sphere->SetRadius(4.0f);
                return SmartPointer<Object>(sphere);
            },
            false, -1},
        {"Wm3.BoxBV",
            [] {
                SmartPointer<BoxBV> box(new BoxBV);
                const Vector3f points[3] = {Vector3f(1, 2, 3), Vector3f(-4, 0, 1), Vector3f(2, 2, -2)};
                box->ComputeFromData(3, points);
                return SmartPointer<Object>(box);
            },
            false, -1},
        {"Wm3.AlphaState", ChangedState<AlphaState>, false, -1},
        {"Wm3.CullState", ChangedState<CullState>, false, -1},
        {"Wm3.DitherState", ChangedState<DitherState>, false, -1},
        {"Wm3.FogState", ChangedState<FogState>, false, -1},
        {"Wm3.MaterialState", ChangedState<MaterialState>, false, -1},
        {"Wm3.ShadeState", ChangedState<ShadeState>, false, -1},
        {"Wm3.WireframeState", ChangedState<WireframeState>, false, -1},
        {"Wm3.ZBufferState", ChangedState<ZBufferState>, false, -1},
        {"Wm3.StencilBufferState", ChangedState<StencilBufferState>, false, -1},
        {"Wm3.ColorState", ChangedState<ColorState>, false, -1},
        {"Wm3.ShadowState", ChangedState<ShadowState>, false, -1},
        {"Wm3.ZBiasState", ChangedState<ZBiasState>, false, -1},
        {"Wm3.ColorBufferState", ChangedState<ColorBufferState>, false, -1},
        {"Wm3.Node", [] { return DressedNode(new Node(3, 2)); }, true, 2},
        {"Wm3.SwitchNode",
            [] {
                auto* node = new SwitchNode(3, 2);
                node->SetActiveChild(2);
                return DressedNode(node);
            },
            true, 2},
        {"Wm3.BillboardNode", [] { return DressedNode(new BillboardNode(3, 2)); }, true, 2},
        {"Wm3.ScalingBillboardNode",
            [] {
                auto* node = new ScalingBillboardNode(3, 2);
                node->mMaxDistance = 50.0f;
                node->mHidden = true;
                return DressedNode(node);
            },
            true, 2},
        {"Wm3.DlodNode", [] { return DressedLod(new DlodNode(3, 2)); }, true, 2},
        {"Wm3.DlodNodeDraw", [] { return DressedLod(new DlodNodeDraw(3, 2)); }, true, 2},
        {"Wm3.SelectiveUpdateDlodNode", [] { return DressedLod(new SelectiveUpdateDlodNode(3, 2), true); }, true, 2},
        {"Wm3.SkinningDlodNode", [] { return DressedLod(new SkinningDlodNode(3, 2), true); }, true, 2},
        {"Wm3.PolyBudgetNode",
            [] {
                auto* node = new PolyBudgetNode(3, 2);
                node->mTriangleBudget = 900;
                return DressedNode(node);
            },
            true, 2},
        {"Wm3.Light",
            [] {
                SmartPointer<Light> light(new Light(Light::LT_SPOT));
                light->SetFrame(Vector3f(1, 2, 3), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
                light->mAmbient = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
                light->mDiffuse = ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f);
                light->mSpecular = ColorRGBA(0.9f, 1.0f, 0.0f, 0.5f);
                light->mIntensity = 2.0f;
                light->mConstant = 0.5f;
                light->mLinear = 0.25f;
                light->mQuadratic = 0.125f;
                light->mAttenuate = true;
                light->mOn = false;
                light->mExponent = 3.0f;
                light->mAngle = 0.75f;
                return SmartPointer<Object>(light);
            },
            false, 0},
        {"Wm3.Locator",
            [] {
                SmartPointer<Locator> locator(new Locator);
                locator->mPosition = Vector3f(1.0f, -2.0f, 3.5f);
                return SmartPointer<Object>(locator);
            },
            false, -1},
        {"Wm3.PerspectiveCamera", DressedCamera<PerspectiveCamera>, false, 0},
        {"Wm3.ParallelCamera", DressedCamera<ParallelCamera>, false, 0},
        {"Wm3.TriMesh",
            [] {
                SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 1.0f, 2.0f));
                mesh->GenerateNormals(true);
                mesh->mModelBound = new BoxBV;
                mesh->UpdateModelBound();
                mesh->AddEffect(ColouredEffect());
                Dress(*mesh);
                return SmartPointer<Object>(mesh);
            },
            false, 1},
        {"Wm3.ScreenPolygon",
            [] {
                FileWriter file(9);
                file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.ScreenPolygon").Int(5).Text("screen").Int(0);
                file.Int(2).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Byte(1).Int(0);
                return Load(file.Get());
            },
            false, -1},
        {"Wm3.Effect", [] { return SmartPointer<Object>(ColouredEffect()); }, false, -1},
        {"Wm3.TriSorter",
            [] {
                SmartPointer<TriSorter> sorter(new TriSorter);
                sorter->SetAscending(true);
                sorter->mActive = false;
                sorter->mRepeatType = Controller::RT_CYCLE;
                return SmartPointer<Object>(sorter);
            },
            false, -1},
        {"Wm3.CompressedSolidBspTreef",
            [] {
                SmartPointer<CompressedSolidBspTreef> tree(new CompressedSolidBspTreef);
                tree->GetNodes().Append(BspNodef{{0.0f, 1.0f, 0.0f}, 2.5f, {1, -1}});
                tree->GetNodes().Append(BspNodef{{0.6f, 0.0f, 0.8f}, -1.0f, {-1, -2}});
                return SmartPointer<Object>(tree);
            },
            false, -1},
        {"Wm3.CompressedSolidBspTreed",
            [] {
                SmartPointer<CompressedSolidBspTreed> tree(new CompressedSolidBspTreed);
                tree->GetNodes().Append(BspNoded{{0.1, 0.2, 0.3}, 1e-300, {7, 8}});
                return SmartPointer<Object>(tree);
            },
            false, -1},
        // 100 cells with their axes and the neighbourhood.
        {"Wm3.GridCulling", [] { return LoadVisibilityRecord("grid-1.09"); }, true, -1, 36 * 100 + 13},
        // 25 slices with indices and their axes, and the grid.
        {"Wm3.SlicedMesh",
            [] {
                SmartPointer<Object> mesh = LoadVisibilityRecord("sliced-mesh-1.09");
                Dress(*DynamicCast<Spatial>(mesh.Get()));
                return mesh;
            },
            true, 0, 25 * 36},
    };
}

}

TEST(RoundTripTest, EverySceneClassComesBackByteForByte)
{
    for (const Entry& entry : Entries())
    {
        SCOPED_TRACE(entry.name);
        const SmartPointer<Object> original = entry.build();
        ASSERT_NE(original.Get(), nullptr);
        ASSERT_STREQ(original->GetType().GetName(), entry.name);
        original->SetName(String("round trip"));
        // The stream refuses a save whose objects write other than their disk size.
        const Bytes first = Save(original);
        ASSERT_FALSE(first.empty());
        const SmartPointer<Object> loaded = Load(first);
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_STREQ(loaded->GetType().GetName(), entry.name);
        EXPECT_EQ(loaded->GetMemorySize(), original->GetMemorySize());
        const Bytes second = Save(loaded);
        if (entry.reverses)
        {
            EXPECT_NE(second, first) << "the lists come back reversed";
            EXPECT_EQ(Save(Load(second)), first);
        }
        else
        {
            EXPECT_EQ(second, first);
        }

        // Before version 1.02 every object's record holds a word after its name,
        // and a Spatial part holds no alternative effects.
        const int older = original->GetDiskSize(StreamVersion(1, 1));
        const int current = original->GetDiskSize(StreamVersion());
        const int effects = entry.spatialEffects < 0 ? 0 : 4 + 4 * entry.spatialEffects;
        EXPECT_EQ(current - older, effects - 4 + entry.versionedBytes);
    }
}

TEST(RoundTripTest, TheHarnessKnowsEveryLoadableSceneClass)
{
    std::set<std::string> covered;
    for (const Entry& entry : Entries())
    {
        covered.insert(entry.name);
    }
    const Rtti* roots[] = {&BoundingVolume::ClassType(), &GlobalState::ClassType(), &Spatial::ClassType(),
        &Effect::ClassType(), &Locator::ClassType(), &GridCulling::ClassType(),
        &CompressedSolidBspTreef::ClassType(), &CompressedSolidBspTreed::ClassType(), &TriSorter::ClassType()};
    int loadable = 0;
    for (const Rtti* type = Rtti::GetFirstRtti(); type; type = Rtti::GetNextRtti())
    {
        const SmartPointer<Object> made = Object::CreateFromRtti(*type);
        if (!made)
        {
            continue;
        }
        for (const Rtti* root : roots)
        {
            if (type->IsDerivedFrom(*root))
            {
                EXPECT_EQ(covered.count(type->GetName()), 1u) << type->GetName();
                ++loadable;
            }
        }
    }
    EXPECT_EQ(loadable, static_cast<int>(covered.size()));
}
