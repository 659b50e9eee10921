// Loads, links and saves again whatever object file it is given; a scene graph
// among its objects is updated, viewed, picked and prepared for a camera's draw
// first, grids and sliced meshes work out what that camera sees, vertex and index
// data are locked and walked element by element, shadow meshes are made over a
// flat ground, replay cameras direct a camera and decal meshes gather and write
// their decals, built-in shaders fill their constants, bump-mapped meshes get
// their light vectors, tracks are sampled and mixers play every animation on
// their targets, per-camera quads are built and line batches written to their
// capacity. The game's classes are linked too, so that its sound objects load.
// Then, with the stream that loaded them gone, every controller the top-level
// objects still reach is updated and every geometry among them drawn through the
// scene tests' recording renderer: what a loaded scene does meets only the links
// the scene kept. Last, controllers that edit the scene as a game's do (remove
// their object's controllers, detach their object from its parent, replace the
// state or drop the lights they drive) are put on what was reached, which only
// the scene then holds, and the top-level objects run the passes that call them.

#include "InputLength.h"
#include "ObjectFileRound.h"
#include "RecordingRenderer.h"
#include "effects/animation/Animation.h"
#include "effects/animation/AnimationTrack.h"
#include "effects/animation/Bone.h"
#include "effects/animation/KeyFrame.h"
#include "effects/animation/KeyframeController.h"
#include "effects/animation/Mixer.h"
#include "effects/animation/MixerController.h"
#include "effects/animation/SkinningController.h"
#include "effects/geometry/LineBatch.h"
#include "effects/geometry/Particles.h"
#include "effects/kinematics/IKController.h"
#include "effects/kinematics/IKGoal.h"
#include "effects/kinematics/IKJoint.h"
#include "effects/particles/ParticleCascade.h"
#include "effects/particles/ParticleCollider.h"
#include "effects/particles/ParticleLightSampler.h"
#include "effects/particles/ParticleSystem.h"
#include "effects/particles/StaticParticleEmitter.h"
#include "effects/shaders/SkinningShader.h"
#include "effects/shaders/VertexBlendingShader.h"
#include "effects/shadow/LShadowMeshController.h"
#include "effects/texture/BumpMapEffect.h"
#include "foundation/math/ColorRGBA.h"
#include "foundation/math/Ray3f.h"
#include "foundation/object/Main.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeHashTable.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeSet.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/Controller.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/camera/ReplayCameraController.h"
#include "scene/camera/TimeTracker.h"
#include "scene/culling/GridCulling.h"
#include "scene/decal/DecalLMesh.h"
#include "scene/decal/DecalMesh.h"
#include "scene/geometry/InstanceMesh.h"
#include "scene/geometry/LSlicedMesh.h"
#include "scene/geometry/SlicedMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Node.h"
#include "scene/graph/PickRecord.h"
#include "scene/graph/Light.h"
#include "scene/graph/Spatial.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/shadow/GroundQuery.h"
#include "scene/shadow/ShadowMeshController.h"
#include "scene/states/GlobalState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/MemoryIndexBuffer.h"
#include "scene/vertexdata/MemoryVertexBuffer.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

namespace Wm3
{

// A class with class attributes of several kinds, collections among them, so that
// the class definitions and the values paired with them are exercised.
class FuzzHolder : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes()
    {
        Rtti& type = ClassType();
        DeclareClassAttribute<AttributeInt, &FuzzHolder::mCount>(type, "Count", 0);
        DeclareClassAttribute<AttributeObject, &FuzzHolder::mTarget>(type, "Target", 1);
        DeclareClassAttribute<AttributeString, &FuzzHolder::mLabel>(type, "Label", 2);
        DeclareClassAttribute<AttributeVector3f, &FuzzHolder::mPosition>(type, "Position", 3);
        DeclareClassAttribute<AttributeArray, &FuzzHolder::mNumbers>(type, "Numbers", 4);
        DeclareClassAttribute<AttributeSet, &FuzzHolder::mTargets>(type, "Targets", 5);
        DeclareClassAttribute<AttributeDoubleLinkedList, &FuzzHolder::mNames>(type, "Names", 6);
        DeclareClassAttribute<AttributeHashTable, &FuzzHolder::mTable>(type, "Table", 7);
    }

    // A scene object links its attributes itself.
    void Link(Stream& stream, LinkRecord& record) override
    {
        SceneObject::Link(stream, record);
        LinkAttributes(stream, record);
    }

    int mCount = 0;
    SmartPointer<Object> mTarget;
    String mLabel;
    Vector3f mPosition{0.0f, 0.0f, 0.0f};
    Array<int> mNumbers{0, 1};
    Set<SmartPointer<Object>> mTargets;
    DoubleLinkedList<String> mNames;
    HashTable<String, SmartPointer<Object>> mTable{16};
};
WM3_REGISTER_CLASS(FuzzHolder);

WM3_IMPLEMENT_RTTI(FuzzHolder, SceneObject, "Wm3.FuzzHolder");
WM3_IMPLEMENT_FACTORY(FuzzHolder);

// A controller that can be loaded.
class FuzzController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};
WM3_REGISTER_CLASS(FuzzController);

WM3_IMPLEMENT_RTTI(FuzzController, Controller, "Wm3.FuzzController");
WM3_IMPLEMENT_FACTORY(FuzzController);

// An instance mesh that can be loaded.
class FuzzInstanceMesh : public InstanceMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};
WM3_REGISTER_CLASS(FuzzInstanceMesh);

WM3_IMPLEMENT_RTTI(FuzzInstanceMesh, InstanceMesh, "Wm3.FuzzInstanceMesh");
WM3_IMPLEMENT_FACTORY(FuzzInstanceMesh);

}

namespace
{

// Reads and rewrites every byte an access grants.
void Touch(Wm3::VertexAccess* access)
{
    for (int k = 0; access && k < access->mCount; ++k)
    {
        unsigned char* element = access->GetElement(k);
        for (int b = 0; b < access->mStride; ++b)
        {
            element[b] = static_cast<unsigned char>(element[b] + 1);
        }
    }
}

// A file's maximum quantity is not bound by the data it holds: a device-like copy
// is made only of a buffer no longer than an input could fill.
bool HoldsCopy(int maxQuantity)
{
    return maxQuantity <= FUZZ_MAX_LEN;
}

void WalkVertices(Wm3::VertexInterface& vertices)
{
    const Wm3::VertexDeclaration* declaration = vertices.GetDeclaration();
    for (int k = 0; declaration && k < declaration->GetElementQuantity(); ++k)
    {
        for (int mode : {Wm3::VertexInterface::READ, Wm3::VertexInterface::WRITE})
        {
            Wm3::VertexAccess* access = vertices.GetVertexAccessRange(mode, declaration->GetElementSemantic(k),
                declaration->GetElementSemanticIndex(k), 0, vertices.GetMaxQuantity());
            Touch(access);
            vertices.ReleaseVertexAccess(access);
        }
    }
    // A copy into a device-like buffer of the same layout and back.
    Wm3::VertexBuffer* memory = vertices.GetMemoryBuffer();
    if (memory && HoldsCopy(memory->GetMaxQuantity()))
    {
        Wm3::SmartPointer<Wm3::MemoryVertexBuffer> copy(
            new Wm3::MemoryVertexBuffer(memory->GetDeclaration(), memory->GetMaxQuantity()));
        copy->SetActiveQuantity(memory->GetActiveQuantity());
        vertices.SetHardwareBuffer(copy, false);
        vertices.SynchronizeBuffers(true, true);
        vertices.ReleaseHardwareBuffer();
    }
}

// The passes of a file's IK controllers are the file's to choose; a few show every
// step, in the object, its controllers and a scene graph below it.
void LimitPasses(Wm3::SceneObject& object)
{
    if (auto* ik = Wm3::DynamicCast<Wm3::IKController>(&object))
    {
        ik->mIterations = std::min(ik->mIterations, 4);
    }
    for (int i = 0; i < object.GetControllerQuantity(); ++i)
    {
        if (Wm3::Controller* controller = object.GetController(i))
        {
            LimitPasses(*controller);
        }
    }
    if (auto* node = Wm3::DynamicCast<Wm3::Node>(&object))
    {
        for (int i = 0; i < node->GetQuantity(); ++i)
        {
            if (const Wm3::SmartPointer<Wm3::Spatial> child = node->GetChild(i))
            {
                LimitPasses(*child);
            }
        }
    }
}

// Binds track i of every animation to target i and plays them all, looping.
void PlayAnimations(Wm3::Mixer& mixer)
{
    for (int a = 0; a < mixer.GetAnimationQuantity(); ++a)
    {
        Wm3::Animation* animation = mixer.GetAnimation(a);
        for (int t = 0; animation && t < animation->GetTrackQuantity(); ++t)
        {
            animation->AddBinding(t, t);
        }
        Wm3::AnimationPlayback playback;
        playback.mAnimation = animation;
        playback.mWeight = 1.0f;
        playback.mSpeed = 1.0f;
        playback.mLoop = (a & 1) != 0;
        playback.mRemoveWhenDone = true;
        mixer.AddPlayback(playback);
    }
    for (double time : {0.0, 0.5, 4.0, 1e9})
    {
        mixer.Update(time);
    }
}

void WalkIndices(Wm3::IndexInterface& indices)
{
    for (int mode : {Wm3::IndexInterface::READ, Wm3::IndexInterface::WRITE})
    {
        Wm3::VertexAccess* access = indices.GetIndexAccessRange(mode, 0, indices.GetMaxQuantity());
        Touch(access);
        indices.ReleaseIndexAccess(access);
    }
    Wm3::IndexBuffer* memory = indices.GetMemoryBuffer();
    if (memory && HoldsCopy(memory->GetMaxQuantity()))
    {
        Wm3::SmartPointer<Wm3::MemoryIndexBuffer> copy(
            new Wm3::MemoryIndexBuffer(memory->GetUsage(), memory->GetMaxQuantity()));
        indices.SetHardwareBuffer(copy, false);
        indices.SynchronizeBuffers(true);
        indices.ReleaseHardwareBuffer();
    }
}

// A camera above the origin looking down at the ground, kept for the whole run.
Wm3::Camera* Viewer()
{
    static Wm3::Camera* sCamera = [] {
        auto* camera = new Wm3::PerspectiveCamera;
        camera->AddReference();
        camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
        camera->SetLocation(Wm3::Vector3f(5.0f, 100.0f, 5.0f), false);
        camera->SetAxes(Wm3::Vector3f(1.0f, 0.0f, 0.0f), Wm3::Vector3f(0.0f, 0.0f, -1.0f),
            Wm3::Vector3f(0.0f, -1.0f, 0.0f), false);
        camera->UpdateGeometricState(0.0, true);
        return camera;
    }();
    return sCamera;
}

}

namespace
{

// Ground at y = 0 under every ray that points down.
class FlatGround : public Wm3::GroundQuery
{
public:
    bool CastRay(Hit& hit, const Wm3::Vector3f& origin, const Wm3::Vector3f& direction, float, void*) override
    {
        if (!(direction.y < 0.0f))
        {
            return false;
        }
        hit.mPoint = origin - direction * (origin.y / direction.y);
        hit.mNormal = Wm3::Vector3f(0.0f, 1.0f, 0.0f);
        return true;
    }
};

// Both paths of every shadow controller of the object.
void MakeShadows(Wm3::SceneObject& object)
{
    static FlatGround ground;
    for (int i = 0; i < object.GetControllerQuantity(); ++i)
    {
        if (auto* shadow = Wm3::DynamicCast<Wm3::ShadowMeshController>(object.GetController(i)))
        {
            shadow->SetGroundQuery(&ground);
            shadow->Update(1.0);
            shadow->SetVectorized(true);
            shadow->Update(2.0);
        }
        if (auto* shadow = Wm3::DynamicCast<Wm3::LShadowMeshController>(object.GetController(i)))
        {
            shadow->SetGroundQuery(&ground);
            shadow->Update();
            shadow->SetVectorized(true);
            shadow->UpdateForViewer(Viewer());
        }
    }
}

// A camera directed by the replay camera for a few steps of a target going from
// the middle of its box to its placement.
void Direct(Wm3::ReplayCamera& replayCamera)
{
    Wm3::TimeTracker tracker;
    tracker.Append(0, replayCamera.mActivationBox.center);
    tracker.Append(3, replayCamera.GetStartPosition());
    Wm3::Array<Wm3::SmartPointer<Wm3::ReplayCamera>> cameras(1, 1);
    cameras.Append(&replayCamera);
    Wm3::SmartPointer<Wm3::PerspectiveCamera> eye(new Wm3::PerspectiveCamera);
    Wm3::SmartPointer<Wm3::ReplayCameraController> director(new Wm3::ReplayCameraController);
    eye->AttachController(director);
    director->SetTimeTracker(&tracker);
    director->SetReplayCameras(cameras);
    director->SetProjection(1.0f, 100.0f, 1.5f);
    director->Update(0.05);
}

// The visible decals written twice, the second time after a change, seen from
// the origin down -z.
void Show(Wm3::DecalLMesh& mesh)
{
    Wm3::SmartPointer<Wm3::PerspectiveCamera> eye(new Wm3::PerspectiveCamera);
    eye->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    eye->UpdateGeometricState(0.0, true);
    mesh.UpdateVisibleDecals(eye);
    auto* head = mesh.mDecals.GetHead();
    if (auto* first = head ? Wm3::DynamicCast<Wm3::Decal>(head->mValue.Get()) : nullptr)
    {
        first->mChanged = true;
    }
    mesh.UpdateVisibleDecals(eye);
}

// What a decal controller does with the mesh, every other decal culled.
void Gather(Wm3::DecalMesh& mesh)
{
    if (mesh.mVertices)
    {
        mesh.mVertices->SetQuantity(0);
    }
    if (mesh.mIndices)
    {
        mesh.mIndices->SetQuantity(0);
    }
    for (int i = 0; i < mesh.GetDecalQuantity(); ++i)
    {
        mesh.GetDecal(i)->mCulled = i % 2 == 1;
        mesh.AppendGeometry(*mesh.GetDecal(i));
    }
    mesh.RemoveOldestDecal();
}

}

namespace
{

// Ground at y = 0 for the particles.
class FlatParticleGround : public Wm3::ParticleCollider
{
public:
    bool CastRay(Hit& hit, const float origin[3], const float*, float, int) override
    {
        hit.mPoint[0] = origin[0];
        hit.mPoint[2] = origin[2];
        hit.mNormal[1] = 1.0f;
        return true;
    }
};

class HalfLight : public Wm3::ParticleLightSampler
{
public:
    int Sample(const float*, int) override { return 128; }
};

// A second of simulation in uneven frames over a pool the mesh sizes, the static
// emitters following a moving node over the ground.
void Simulate(Wm3::ParticleSystem& system)
{
    static FlatParticleGround ground;
    static HalfLight light;
    Wm3::InstanceMesh* mesh = system.GetMesh();
    const Wm3::Vector3fArray* positions = mesh ? mesh->GetPositions() : nullptr;
    if (!positions || !HoldsCopy(positions->GetMaxQuantity()))
    {
        return;
    }
    system.SetObject(mesh);
    system.AddCollider(&ground);
    system.SetLightSampler(&light);
    Wm3::SmartPointer<Wm3::Node> target(new Wm3::Node);
    for (int i = 0; i < system.GetEmitterQuantity(); ++i)
    {
        if (auto* cover = Wm3::DynamicCast<Wm3::StaticParticleEmitter>(system.GetEmitter(i)))
        {
            cover->SetTarget(target);
            cover->AddCollider(&ground);
        }
    }
    for (double time : {1.0, 1.07, 1.3, 1.31, 2.0})
    {
        target->mWorld.SetTranslate(Wm3::Vector3f(static_cast<float>(time) * 40.0f, 0.0f, 0.0f));
        system.Update(time);
    }
    system.Clear();
}

// Every entry, and one out of range.
void Walk(const Wm3::ParticleCascade& cascade)
{
    for (int i = 0; i <= cascade.GetEntryQuantity(); ++i)
    {
        Wm3::ParticleEmitter* emitter = nullptr;
        Wm3::ParticleCascade* sub = nullptr;
        int type = 0;
        if (cascade.GetEntry(i, emitter, type, sub) && emitter)
        {
            emitter->GetPosition();
        }
    }
}

}

namespace
{

// Makes one edit of the scene at its first call, in whichever pass calls it.
class SceneEdit : public Wm3::Controller
{
public:
    enum Edit
    {
        REMOVE_CONTROLLERS,
        DETACH_FROM_PARENT,
        // Of the holder, the spatial whose state or light the controller drives.
        REPLACE_STATE,
        DETACH_LIGHTS
    };

    SceneEdit(Edit edit, Wm3::Spatial* holder)
        : mEdit(edit),
          mHolder(holder)
    {
    }

    bool Update(double) override { return Run(); }
    bool UpdateForViewer(Wm3::Camera*) override { return Run(); }
    bool PrepareForDraw(Wm3::Camera*) override { return Run(); }

private:
    bool Run()
    {
        if (mDone)
        {
            return false;
        }
        mDone = true;
        Wm3::SceneObject* object = GetObject();
        auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(object);
        switch (mEdit)
        {
        case REMOVE_CONTROLLERS:
            if (object)
            {
                object->RemoveAllControllers();
            }
            break;
        case DETACH_FROM_PARENT:
            if (Wm3::Node* parent = spatial ? spatial->GetParent() : nullptr)
            {
                parent->DetachChild(spatial);
            }
            break;
        case REPLACE_STATE:
            if (auto* state = mHolder ? Wm3::DynamicCast<Wm3::GlobalState>(object) : nullptr)
            {
                const Wm3::SmartPointer<Wm3::Object> fresh = Wm3::Object::New(state->GetType().GetName());
                if (auto* replacement = Wm3::DynamicCast<Wm3::GlobalState>(fresh.Get()))
                {
                    mHolder->AttachGlobalState(replacement);
                }
            }
            break;
        case DETACH_LIGHTS:
            if (mHolder)
            {
                mHolder->DetachAllLights();
            }
            break;
        }
        return true;
    }

    Edit mEdit;
    Wm3::WeakPointer<Wm3::Spatial> mHolder;
    bool mDone = false;
};

// Puts editing controllers on each reached spatial (removing its controllers or
// detaching it, by turns), on its first state and on its first light.
void AddSceneEdits(const std::vector<Wm3::SmartPointer<Wm3::Object>>& reached)
{
    int turn = 0;
    for (const Wm3::SmartPointer<Wm3::Object>& object : reached)
    {
        auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(object.Get());
        if (!spatial)
        {
            continue;
        }
        const SceneEdit::Edit own = turn++ % 2 == 0 ? SceneEdit::REMOVE_CONTROLLERS : SceneEdit::DETACH_FROM_PARENT;
        spatial->AttachController(Wm3::SmartPointer<Wm3::Controller>(new SceneEdit(own, nullptr)));
        if (Wm3::GlobalState* state = spatial->GetGlobalStateAt(0))
        {
            state->AttachController(
                Wm3::SmartPointer<Wm3::Controller>(new SceneEdit(SceneEdit::REPLACE_STATE, spatial)));
        }
        if (Wm3::Light* light = spatial->GetAttachedLightAt(0))
        {
            light->AttachController(
                Wm3::SmartPointer<Wm3::Controller>(new SceneEdit(SceneEdit::DETACH_LIGHTS, spatial)));
        }
    }
}

// The passes over the top-level spatials, twice: the geometric update, the
// viewer update and a draw.
void RunPasses(const std::vector<Wm3::SmartPointer<Wm3::Object>>& roots)
{
    SceneTest::RecordingRenderer renderer;
    for (double time : {4.0, 5.0})
    {
        renderer.BeginScene(Viewer());
        for (const Wm3::SmartPointer<Wm3::Object>& root : roots)
        {
            if (auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(root.Get()))
            {
                spatial->UpdateGeometricState(time, true);
                spatial->UpdateForViewer(Viewer());
                spatial->OnDraw(&renderer, 0);
            }
        }
        renderer.EndScene();
    }
}

// What the roots still reach through the links a scene keeps (controllers, child
// slots, effects, lockable effects), each object once and without recursion:
// every controller is updated and every geometry drawn, the roots then drawn as
// a scene. Then the scene is edited by its controllers during its passes.
void RunScene(const std::vector<Wm3::SmartPointer<Wm3::Object>>& roots)
{
    std::vector<Wm3::SmartPointer<Wm3::Object>> reached;
    std::unordered_set<const Wm3::Object*> seen;
    auto reach = [&](Wm3::Object* object) {
        if (object && seen.insert(object).second)
        {
            reached.emplace_back(object);
        }
    };
    for (const Wm3::SmartPointer<Wm3::Object>& root : roots)
    {
        reach(root);
    }
    for (std::size_t i = 0; i < reached.size(); ++i)
    {
        Wm3::Object* object = reached[i];
        if (auto* scene = Wm3::DynamicCast<Wm3::SceneObject>(object))
        {
            for (int k = 0; k < scene->GetControllerQuantity(); ++k)
            {
                reach(scene->GetController(k));
            }
        }
        if (auto* node = Wm3::DynamicCast<Wm3::Node>(object))
        {
            for (int k = 0; k < node->GetQuantity(); ++k)
            {
                reach(node->GetChild(k));
            }
        }
        if (auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(object))
        {
            for (int k = 0; k < spatial->GetEffectQuantity(); ++k)
            {
                reach(spatial->GetEffect(k));
            }
        }
        if (auto* lockable = Wm3::DynamicCast<Wm3::LockableGeometry>(object))
        {
            for (int k = 0; k < lockable->GetLockableEffects().GetQuantity(); ++k)
            {
                reach(lockable->GetLockableEffects()[k]);
            }
        }
    }
    for (const Wm3::SmartPointer<Wm3::Object>& root : roots)
    {
        Wm3::Array<Wm3::Object*> named;
        root->FindAllObjectsByName(root->GetName(), named);
        root->FindObjectByName(Wm3::String("searched for"));
    }
    for (double time : {0.0, 0.75, 3.0})
    {
        for (const Wm3::SmartPointer<Wm3::Object>& object : reached)
        {
            if (auto* controller = Wm3::DynamicCast<Wm3::Controller>(object.Get()))
            {
                controller->Update(time);
            }
        }
    }
    SceneTest::RecordingRenderer renderer;
    renderer.BeginScene(Viewer());
    for (const Wm3::SmartPointer<Wm3::Object>& object : reached)
    {
        if (Wm3::DynamicCast<Wm3::Geometry>(object.Get()) || Wm3::DynamicCast<Wm3::LockableGeometry>(object.Get()))
        {
            static_cast<Wm3::Spatial*>(object.Get())->Draw(&renderer, 0);
        }
    }
    for (const Wm3::SmartPointer<Wm3::Object>& root : roots)
    {
        if (auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(root.Get()))
        {
            spatial->OnDraw(&renderer, 0);
        }
    }
    renderer.EndScene();
    AddSceneEdits(reached);
    reached.clear();
    RunPasses(roots);
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    Wm3::Main::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadVisitAndSave(data, size, [](Wm3::Object* object) {
        if (auto* scene = Wm3::DynamicCast<Wm3::SceneObject>(object))
        {
            LimitPasses(*scene);
        }
        if (auto* track = Wm3::DynamicCast<Wm3::AnimationTrack>(object))
        {
            Wm3::Vector3f translation;
            Wm3::Quaternionf rotation;
            for (double time : {-1.0, 0.5, 1e9, std::numeric_limits<double>::quiet_NaN()})
            {
                track->Sample(time, translation, rotation);
            }
        }
        if (auto* mixer = Wm3::DynamicCast<Wm3::Mixer>(object))
        {
            PlayAnimations(*mixer);
        }
        if (auto* scene = Wm3::DynamicCast<Wm3::SceneObject>(object))
        {
            scene->UpdateControllers(1.0);
            scene->PrepareControllersForDraw(Viewer());
            MakeShadows(*scene);
        }
        if (auto* particles = Wm3::DynamicCast<Wm3::ParticleSystem>(object))
        {
            Simulate(*particles);
        }
        if (auto* cascade = Wm3::DynamicCast<Wm3::ParticleCascade>(object))
        {
            Walk(*cascade);
        }
        if (auto* grid = Wm3::DynamicCast<Wm3::GridCulling>(object))
        {
            grid->Update(Viewer());
        }
        if (auto* mesh = Wm3::DynamicCast<Wm3::SlicedMesh>(object))
        {
            if (Wm3::GridCulling* grid = mesh->GetGridCulling())
            {
                grid->Update(Viewer());
            }
            mesh->PrepareIndices();
        }
        if (auto* mesh = Wm3::DynamicCast<Wm3::LSlicedMesh>(object))
        {
            if (Wm3::GridCulling* grid = mesh->GetGridCulling())
            {
                grid->Update(Viewer());
            }
            mesh->PrepareIndices();
        }
        if (auto* skinning = Wm3::DynamicCast<Wm3::SkinningShader>(object))
        {
            skinning->UpdateConstants();
        }
        if (auto* blending = Wm3::DynamicCast<Wm3::VertexBlendingShader>(object))
        {
            blending->SetBlendFactor(0.5f);
        }
        if (auto* mesh = Wm3::DynamicCast<Wm3::TriMesh>(object))
        {
            if (auto* bump = Wm3::DynamicCast<Wm3::BumpMapEffect>(mesh->GetCurrentEffect()))
            {
                bump->ComputeLightVectors(mesh);
            }
        }
        if (auto* replayCamera = Wm3::DynamicCast<Wm3::ReplayCamera>(object))
        {
            Direct(*replayCamera);
        }
        if (auto* decals = Wm3::DynamicCast<Wm3::DecalMesh>(object))
        {
            Gather(*decals);
        }
        if (auto* decals = Wm3::DynamicCast<Wm3::DecalLMesh>(object))
        {
            Show(*decals);
        }
        if (auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(object))
        {
            spatial->UpdateGeometricState(1.0, true);
            spatial->UpdateRenderState();
            static const Wm3::SmartPointer<Wm3::PerspectiveCamera> viewer(new Wm3::PerspectiveCamera);
            spatial->UpdateForViewer(viewer);
            Wm3::Array<Wm3::PickRecord*> picks(0, 8);
            spatial->DoPick(Wm3::Ray3f(Wm3::Vector3f(0.0f, 0.0f, 0.0f), Wm3::Vector3f(0.0f, 0.0f, -1.0f)), picks);
            for (int p = 0; p < picks.GetQuantity(); ++p)
            {
                delete picks[p];
            }
        }
        if (auto* lockable = Wm3::DynamicCast<Wm3::LockableGeometry>(object))
        {
            if (Wm3::VertexInterface* vertices = lockable->GetVertexInterface())
            {
                WalkVertices(*vertices);
            }
            if (Wm3::IndexInterface* indices = lockable->GetIndexInterface())
            {
                WalkIndices(*indices);
                indices->SetActiveQuantity(indices->GetMaxQuantity() + 1);
            }
            for (int i = 0; i < lockable->GetLockableEffects().GetQuantity(); ++i)
            {
                const Wm3::LockableEffect* effect = lockable->GetLockableEffects()[i];
                if (Wm3::VertexInterface* vertices = effect ? effect->GetVertexInterface() : nullptr)
                {
                    WalkVertices(*vertices);
                }
            }
            lockable->UpdateModelState(true);
        }
        if (auto* instances = Wm3::DynamicCast<Wm3::InstanceMesh>(object))
        {
            instances->SetInstanceQuantity(instances->GetInstanceQuantity() + 1);
            instances->UpdateModelBound();
            instances->UpdateInstances(Viewer());
        }
        if (auto* particles = Wm3::DynamicCast<Wm3::Particles>(object))
        {
            for (int orientation = 0; orientation < 4; ++orientation)
            {
                particles->mOrientation = orientation;
                particles->mFramesPerRow = 3;
                particles->GenerateQuads(Viewer());
            }
        }
        if (auto* batch = Wm3::DynamicCast<Wm3::LineBatch>(object))
        {
            for (int k = 0; k < batch->GetCapacity(); ++k)
            {
                batch->GetVertexData()[k] = Wm3::Vector3f(1.0f, 2.0f, 3.0f);
                batch->GetIndexData()[k] = k;
                batch->GetColorData()[k] = Wm3::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
            }
        }
    }, RunScene);
    return 0;
}
