#include "scene/graph/Spatial.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/object/WeakPointer.h"
#include "imaging/Texture.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/SkinningEffect.h"
#include "scene/states/AlphaState.h"
#include "scene/states/FogState.h"
#include "scene/states/MaterialState.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

SmartPointer<Effect> TexturedEffect(int textures)
{
    SmartPointer<Effect> effect(new Effect);
    for (int i = 0; i < textures; ++i)
    {
        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
    }
    return effect;
}

}

TEST(SpatialTest, TheRenderStateUpdateHandsTheNearestStatesAndAllLightsDown)
{
    SmartPointer<Node> root(new Node);
    SmartPointer<Node> inner(new Node);
    SmartPointer<TriMesh> deep = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<TriMesh> shallow = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    root->AttachChild(inner);
    root->AttachChild(shallow);
    inner->AttachChild(deep);
    SmartPointer<FogState> outerFog(new FogState);
    SmartPointer<FogState> innerFog(new FogState);
    SmartPointer<AlphaState> alpha(new AlphaState);
    SmartPointer<Light> outerLight(new Light);
    SmartPointer<Light> innerLight(new Light);
    root->AttachGlobalState(outerFog);
    root->AttachLight(outerLight);
    inner->AttachGlobalState(alpha);
    inner->AttachGlobalState(innerFog);
    inner->AttachLight(innerLight);

    root->UpdateRenderState();
    EXPECT_EQ(deep->GetState(GlobalState::FOG), innerFog.Get());
    EXPECT_EQ(deep->GetState(GlobalState::ALPHA), alpha.Get());
    EXPECT_EQ(shallow->GetState(GlobalState::FOG), outerFog.Get());
    EXPECT_EQ(shallow->GetState(GlobalState::ALPHA), GlobalState::GetDefault(GlobalState::ALPHA));
    EXPECT_EQ(shallow->GetState(GlobalState::SHADOW), GlobalState::GetDefault(GlobalState::SHADOW));
    ASSERT_EQ(deep->GetLightQuantity(), 2);
    EXPECT_EQ(deep->GetLight(0), outerLight.Get()) << "the bottom of the stack first";
    EXPECT_EQ(deep->GetLight(1), innerLight.Get());
    ASSERT_EQ(shallow->GetLightQuantity(), 1);

    // Started inside the tree, the update still gathers the ancestors' entries.
    inner->DetachAllGlobalStates();
    inner->UpdateRenderState();
    EXPECT_EQ(deep->GetState(GlobalState::FOG), outerFog.Get());
    EXPECT_EQ(deep->GetState(GlobalState::ALPHA), GlobalState::GetDefault(GlobalState::ALPHA));
    EXPECT_EQ(deep->GetLightQuantity(), 2);

    // Attaching a state of a type already attached replaces it.
    root->AttachGlobalState(innerFog);
    EXPECT_EQ(root->GetGlobalStateQuantity(), 1);
    EXPECT_EQ(root->GetGlobalState(GlobalState::FOG), innerFog.Get());
    EXPECT_EQ(root->GetGlobalState(GlobalState::CULL), nullptr);
}

TEST(SpatialTest, APathWithMoreLightsThanTheStackHoldsGivesTheFirstSixtyFour)
{
    SmartPointer<Node> root(new Node);
    SmartPointer<Node> crowded(new Node);
    SmartPointer<TriMesh> lit = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<TriMesh> sibling = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    root->AttachChild(crowded);
    root->AttachChild(sibling);
    crowded->AttachChild(lit);
    SmartPointer<Light> rootLight(new Light);
    root->AttachLight(rootLight);
    std::vector<SmartPointer<Light>> lights;
    for (int i = 0; i < 70; ++i)
    {
        lights.emplace_back(new Light);
        crowded->AttachLight(lights.back());
    }
    root->UpdateRenderState();
    ASSERT_EQ(lit->GetLightQuantity(), 64);
    EXPECT_EQ(lit->GetLight(0), rootLight.Get());
    // The list pushes from its head, the last attached first.
    EXPECT_EQ(lit->GetLight(1), lights[69].Get());
    EXPECT_EQ(lit->GetLight(63), lights[7].Get());
    // The pops past the stored entries bring the stack back for the sibling.
    ASSERT_EQ(sibling->GetLightQuantity(), 1);
    EXPECT_EQ(sibling->GetLight(0), rootLight.Get());

    // An empty state stack gives no state, an empty light stack no light.
    GlobalStateStack stacks[GlobalState::MAX_STATE];
    LightStack noLights;
    lit->UpdateState(stacks, &noLights);
    EXPECT_EQ(lit->GetState(GlobalState::FOG), nullptr);
    EXPECT_EQ(lit->GetLightQuantity(), 0);
}

TEST(SpatialTest, ALoadReversesTheStateAndLightLists)
{
    SmartPointer<Node> node(new Node);
    SmartPointer<FogState> fog(new FogState);
    fog->SetName("fog");
    SmartPointer<AlphaState> alpha(new AlphaState);
    alpha->SetName("alpha");
    SmartPointer<Light> first(new Light);
    first->SetName("first");
    SmartPointer<Light> second(new Light);
    second->SetName("second");
    node->AttachGlobalState(fog);
    node->AttachGlobalState(alpha);
    node->AttachLight(first);
    node->AttachLight(second);
    ASSERT_EQ(node->GetGlobalStateAt(0), alpha.Get());

    const SmartPointer<Node> loaded = LoadAs<Node>(Save(node));
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetGlobalStateQuantity(), 2);
    EXPECT_EQ(loaded->GetGlobalStateAt(0)->GetName(), String("fog"));
    EXPECT_EQ(loaded->GetGlobalStateAt(1)->GetName(), String("alpha"));
    ASSERT_EQ(loaded->GetAttachedLightQuantity(), 2);
    EXPECT_EQ(loaded->GetAttachedLightAt(0)->GetName(), String("first"));

    const SmartPointer<Node> again = LoadAs<Node>(Save(loaded));
    ASSERT_NE(again.Get(), nullptr);
    EXPECT_EQ(again->GetGlobalStateAt(0)->GetName(), String("alpha"));
    EXPECT_EQ(again->GetAttachedLightAt(0)->GetName(), String("second"));
}

TEST(SpatialTest, RecordsBeforeVersionOneTwoHaveNoAlternativeEffects)
{
    SmartPointer<Node> node(new Node);
    node->AddEffect(SmartPointer<Effect>(new Effect));
    node->AddEffect(SmartPointer<Effect>(new Effect));
    EXPECT_EQ(node->GetDiskSize(StreamVersion(1, 9)) - node->GetDiskSize(StreamVersion(1, 1)), 12 - 4)
        << "the effects' count and ids, less the Object part's older word";
    EXPECT_FALSE(Spatial::HasEffects(StreamVersion(1, 1)));
    EXPECT_TRUE(Spatial::HasEffects(StreamVersion(1, 2)));
    EXPECT_TRUE(Spatial::HasEffects(StreamVersion(2, 0)));

    // A version 1.01 file: no flag, no class definitions, an extra word after each
    // name and no effects in the Spatial part.
    FileWriter file(1);
    file.Int(0).Text("Top Level").Text("Wm3.Node").Int(7).Text("old").Int(0);
    file.Int(0).Identity().Identity().Byte(1).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(2).Int(1).Int(0).Int(0).Int(0);
    const SmartPointer<Node> loaded = LoadAs<Node>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_TRUE(loaded->mForceCull);
    EXPECT_EQ(loaded->GetEffectQuantity(), 0);
    EXPECT_EQ(loaded->GetChildCount(), 0);
    EXPECT_EQ(loaded->mWorldBound->GetBVType(), BoundingVolume::BV_SPHERE) << "no bound in the file keeps the sphere";
}

TEST(SpatialTest, ShaderEffectsStandBeforeTheOtherAlternatives)
{
    SmartPointer<Effect> e1(new Effect);
    SmartPointer<Effect> s1(new ShaderEffect);
    SmartPointer<Effect> e2(new Effect);
    SmartPointer<Effect> s2(new SkinningEffect);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    for (Effect* effect : {e1.Get(), s1.Get(), e2.Get(), s2.Get()})
    {
        mesh->AddEffect(effect);
    }
    std::vector<Effect*> order;
    for (int i = 0; i < mesh->GetEffectQuantity(); ++i)
    {
        order.push_back(mesh->GetEffect(i));
    }
    EXPECT_EQ(order, (std::vector<Effect*>{s1, s2, e1, e2}));
}

TEST(SpatialTest, BindingChoosesTheFirstEffectTheRendererSupports)
{
    RecordingRenderer renderer(2);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<Effect> refused = TexturedEffect(1);
    SmartPointer<Effect> tooMany = TexturedEffect(3);
    // A null texture entry is passed over when the textures are bound.
    SmartPointer<Effect> accepted = TexturedEffect(1);
    accepted->mTextures.Append(nullptr);
    renderer.mRefusedEffects.insert(refused);
    mesh->AddEffect(refused);
    mesh->AddEffect(nullptr);
    mesh->AddEffect(tooMany);
    mesh->AddEffect(accepted);
    EXPECT_EQ(mesh->GetEffectQuantity(), 3);

    mesh->Bind(&renderer, 0);
    EXPECT_EQ(mesh->GetCurrentEffect(), accepted.Get());
    std::vector<const void*> bound;
    for (const Call& call : renderer.GetCalls())
    {
        if (std::string_view(call.name) == "TextureManager::Bind")
        {
            bound.push_back(call.object);
        }
    }
    EXPECT_EQ(bound, std::vector<const void*>{accepted->mTextures[0].Get()});

    // When none is supported the current effect stays.
    renderer.mRefusedEffects.insert(accepted);
    mesh->Bind(&renderer, 0);
    EXPECT_EQ(mesh->GetCurrentEffect(), accepted.Get());

    TestSupport::LogCapture log;
    mesh->Bind(nullptr, 0);
    SmartPointer<Node> node(new Node);
    node->Bind(nullptr, 0);
    EXPECT_EQ(log.Messages(),
        (std::vector<std::string>{"|Spatial::Bind: pRenderer==NULL", "|Node::Bind: pRenderer==NULL"}));
}

TEST(SpatialTest, DrawingCullsAndRestoresTheActivePlanes)
{
    SceneRig rig;
    SmartPointer<Node> root(new Node);
    SmartPointer<TriMesh> seen = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<TriMesh> behind = Quad(Vector3f(0.0f, 0.0f, 10.0f));
    SmartPointer<TriMesh> hidden = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    hidden->mForceCull = true;
    root->AttachChild(seen);
    root->AttachChild(behind);
    root->AttachChild(hidden);
    SmartPointer<CountingController> seenController(new CountingController);
    SmartPointer<CountingController> behindController(new CountingController);
    seen->AttachController(seenController);
    behind->AttachController(behindController);
    root->UpdateGeometricState(0.0, true);
    root->UpdateRenderState();

    EXPECT_EQ(rig.DrawnGeometries(root), std::vector<const void*>{seen.Get()});
    EXPECT_EQ(seenController->mPrepares, 1);
    EXPECT_EQ(behindController->mPrepares, 0);
    EXPECT_EQ(rig.mCamera->GetPlaneState(), 0xFFFFFFFFu);

    root->mForceCull = true;
    EXPECT_TRUE(rig.DrawnGeometries(root).empty());
    root->mForceCull = false;
    // Without a scene there is no camera to draw for.
    rig.mRenderer.ClearCalls();
    root->OnDraw(&rig.mRenderer, 0);
    EXPECT_TRUE(rig.mRenderer.GetCalls().empty());
}

TEST(SpatialTest, AParentThatIsGoneReadsNullAndTheSpatialUpdatesAsARoot)
{
    // A parent given directly, which does not hold the child and so cannot detach
    // it as it goes.
    SmartPointer<Node> child(new Node);
    child->mLocal.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    {
        SmartPointer<Node> parent(new Node);
        parent->mLocal.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
        parent->UpdateGeometricState(0.0, true);
        child->SetParent(parent);
        child->UpdateGeometricState(0.0, false);
        ASSERT_EQ(child->mWorld.GetTranslate().x, 11.0f);
    }
    EXPECT_EQ(child->GetParent(), nullptr);
    child->UpdateGeometricState(0.0, true);
    EXPECT_EQ(child->mWorld.GetTranslate().x, 1.0f);
}

namespace
{

// A quad (the only object held, as an application holds its scene) with the
// states m (material) and f (fog) and the lights l2 and l1, walked in that order
// by the world-data update. Each counts its controller's calls; a case puts an
// acting controller before the counting one of m or of l2, which makes the
// case's edit at its first call. A material state n that a case attaches counts
// its calls too.
class AttachedScene
{
public:
    enum Counter
    {
        ACTOR,
        M,
        F,
        L2,
        L1,
        N,
        COUNTERS
    };

    AttachedScene(Counter actorOn, void (*edit)(AttachedScene& scene))
        : mQuad(Quad(Vector3f(0.0f, 0.0f, -5.0f)))
    {
        const SmartPointer<GlobalState> f(new FogState);
        const SmartPointer<GlobalState> m(new MaterialState);
        const SmartPointer<Light> l1(new Light);
        const SmartPointer<Light> l2(new Light);
        mQuad->AttachGlobalState(f);
        mQuad->AttachGlobalState(m);
        mQuad->AttachLight(l1);
        mQuad->AttachLight(l2);
        mM = m;
        mL2 = l2;
        SceneObject* actorOwner = actorOn == M ? static_cast<SceneObject*>(m.Get()) : l2.Get();
        actorOwner->AttachController(
            SmartPointer<Controller>(new ScriptedController(&mCalls[ACTOR], [this, edit] { edit(*this); })));
        const std::pair<SceneObject*, Counter> counted[] = {{m, M}, {f, F}, {l2, L2}, {l1, L1}};
        for (const auto& [object, counter] : counted)
        {
            object->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[counter])));
        }
    }

    SmartPointer<GlobalState> NewN()
    {
        SmartPointer<GlobalState> n(new MaterialState);
        n->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[N])));
        return n;
    }

    std::vector<int> Calls() const { return std::vector<int>(mCalls, mCalls + COUNTERS); }

    SmartPointer<TriMesh> mQuad;
    // Valid while the quad holds them.
    GlobalState* mM;
    Light* mL2;

private:
    int mCalls[COUNTERS] = {};
};

}

// A controller of an attached state or light edits the attachments while the
// world-data update walks them: the walk goes on over what was attached when it
// began, an attachment removed meanwhile is not called after its removal and one
// added is called from the next update on. Counters: the actor, m, f, l2, l1, n.
TEST(SpatialTest, TheWorldDataUpdateOutlivesTheEditsOfTheStatesAndLightsItCalls)
{
    struct Case
    {
        const char* mEdit;
        AttachedScene::Counter mActorOn;
        void (*mMake)(AttachedScene& scene);
        std::vector<int> mFirst;
        std::vector<int> mSecond;
    };
    const Case cases[] = {
        {"replaces its own state", AttachedScene::M, [](AttachedScene& s) { s.mQuad->AttachGlobalState(s.NewN()); },
            {1, 1, 1, 1, 1, 0}, {1, 1, 2, 2, 2, 1}},
        {"removes its own state's controllers", AttachedScene::M, [](AttachedScene& s) { s.mM->RemoveAllControllers(); },
            {1, 0, 1, 1, 1, 0}, {1, 0, 2, 2, 2, 0}},
        {"detaches every state", AttachedScene::M, [](AttachedScene& s) { s.mQuad->DetachAllGlobalStates(); },
            {1, 1, 0, 1, 1, 0}, {1, 1, 0, 2, 2, 0}},
        {"detaches every light", AttachedScene::L2, [](AttachedScene& s) { s.mQuad->DetachAllLights(); },
            {1, 1, 1, 1, 0, 0}, {1, 2, 2, 1, 0, 0}},
    };
    for (const Case& edit : cases)
    {
        SCOPED_TRACE(edit.mEdit);
        AttachedScene scene(edit.mActorOn, edit.mMake);
        scene.mQuad->UpdateGeometricState(1.0, true);
        EXPECT_EQ(scene.Calls(), edit.mFirst);
        scene.mQuad->UpdateGeometricState(2.0, true);
        EXPECT_EQ(scene.Calls(), edit.mSecond);
    }
}

// A controller of the first state replaces the state after it while the
// world-data update walks them, in a scene of which only the root is held: the
// replaced state is not called in that update, and it lives on until the
// outermost pass (the root's walk over the quad and then w) has ended, then
// goes; its replacement is called from the next update on.
TEST(SpatialTest, AStateReplacedFurtherOnInTheWalkIsNotCalledAndLivesUntilTheOutermostPassEnds)
{
    enum Counter
    {
        ACTOR,
        REPLACED,
        REPLACEMENT,
        LIGHT,
        W,
        COUNTERS
    };
    int calls[COUNTERS] = {};
    WeakPointer<GlobalState> replaced;
    bool aliveLaterInTheWalk = false;
    bool aliveAfterTheWalk = false;
    SmartPointer<Node> root(new Node);
    {
        const SmartPointer<TriMesh> quad = Quad(Vector3f(0.0f, 0.0f, -5.0f));
        const SmartPointer<TriMesh> w = Quad(Vector3f(0.0f, -3.0f, -5.0f));
        root->AttachChild(quad);
        root->AttachChild(w);
        // Walked from the head: the material, the fog, then the light.
        const SmartPointer<GlobalState> fog(new FogState);
        const SmartPointer<GlobalState> material(new MaterialState);
        const SmartPointer<Light> light(new Light);
        quad->AttachGlobalState(fog);
        quad->AttachGlobalState(material);
        quad->AttachLight(light);
        replaced = fog;
        // Not held: the quad holds the state that holds the controller.
        Spatial* const owner = quad;
        material->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[ACTOR], [owner, &calls] {
            const SmartPointer<GlobalState> replacement(new FogState);
            replacement->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[REPLACEMENT])));
            owner->AttachGlobalState(replacement);
        })));
        fog->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[REPLACED])));
        light->AttachController(SmartPointer<Controller>(
            new ScriptedController(&calls[LIGHT], [&] { aliveLaterInTheWalk = replaced.Get() != nullptr; })));
        w->AttachController(SmartPointer<Controller>(
            new ScriptedController(&calls[W], [&] { aliveAfterTheWalk = replaced.Get() != nullptr; })));
    }

    root->UpdateGeometricState(1.0, true);
    EXPECT_EQ(std::vector<int>(calls, calls + COUNTERS), (std::vector<int>{1, 0, 0, 1, 1}));
    EXPECT_TRUE(aliveLaterInTheWalk);
    EXPECT_TRUE(aliveAfterTheWalk) << "alive while the root's walk goes on";
    EXPECT_EQ(replaced.Get(), nullptr) << "gone once the pass has ended";
    root->UpdateGeometricState(2.0, true);
    EXPECT_EQ(std::vector<int>(calls, calls + COUNTERS), (std::vector<int>{2, 0, 1, 2, 2}));
}
