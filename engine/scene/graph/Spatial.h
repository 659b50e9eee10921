#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Transformation.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/resource/SceneObject.h"
#include "scene/graph/StateStack.h"

#include <cstdint>

namespace Wm3
{

class BoundingVolume;
class Camera;
class Effect;
class GlobalState;
class Light;
class Node;
class PickRecord;
class Profiler;
class Ray3f;
class Renderer;

// The abstract base of everything with a place in the scene graph: local and world
// transformations, a world bound, a parent (no reference held), attached render
// states and lights, and the effects it is drawn with. It defines the passes that
// run from the object down its subtree: the geometric update (world
// transformations down, bounds back up), the render-state update (13 state stacks
// and a light stack handed down), binding to a renderer, and drawing with culling
// against the renderer's camera.
//
// Record, after the SceneObject part: Local and World (63 bytes each), one byte
// each ForceCull, WorldIsCurrent and WorldBoundIsCurrent, the world bound's id,
// int32 n and n state ids, int32 m and m light ids, from version 1.02 on int32 k
// and k ids of the alternative effects, then the current effect's id. A load puts
// each state and light at the head of its list, so a loaded object saves its
// states and lights in the reverse of the file's order.
//
// Contents: the passes; states, lights and effects; overridables; streaming; data.
class Spatial : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    ~Spatial() override;

    // The geometric update of the subtree: UpdateWorldData, then the world bound
    // unless it is given from outside; an initiator also updates the ancestors'
    // bounds.
    void UpdateGeometricState(double time, bool initiator);
    // This object's world bound, then each ancestor's, up to the root.
    void UpdateBound();
    // Each ancestor's world bound, up to the root; not this object's.
    void PropagateBoundToRoot();
    // The drawing entry a parent calls for each child: nothing when force-culled,
    // without a camera or when culled; otherwise the controllers' pre-draw step and
    // Draw. The camera's active planes come back as they were for the siblings.
    void OnDraw(Renderer* renderer, int flag);

    // The first attached state of the type, or null.
    GlobalState* GetGlobalState(int type) const;
    // Replaces the attached state of the same type, or puts the state at the head
    // of the list. The state must not be null.
    void AttachGlobalState(GlobalState* state);
    // Puts the light at the head of the list. The light must not be null.
    void AttachLight(Light* light);
    // During a pass what these drop (and a state that AttachGlobalState
    // replaces) lives on until it ends (ScenePass).
    void DetachAllGlobalStates();
    void DetachAllLights();
    // The attached states and lights from the head; empty entries (ids a load did
    // not resolve) answer null.
    int GetGlobalStateQuantity() const;
    GlobalState* GetGlobalStateAt(int i) const;
    int GetAttachedLightQuantity() const;
    Light* GetAttachedLightAt(int i) const;

    // Column 0, 1 or 2 of the world rotation: the axes of a camera's or a light's
    // frame.
    Vector3f GetWorldAxis(int column) const;

    // Qualified: SceneObject has a private Node of its own. Null once the parent
    // is gone.
    Wm3::Node* GetParent() const { return mParent; }
    Profiler* GetProfiler() const { return mProfiler; }
    Effect* GetCurrentEffect() const { return mCurrentEffect; }
    int GetEffectQuantity() const { return mEffects.GetQuantity(); }
    // Null outside the list.
    Effect* GetEffect(int i) const;
    // The effect the object draws with, held; null draws the object itself. A
    // node effect's draw function clears it while the subtree draws.
    void SetCurrentEffect(Effect* effect);
    // The alternatives move to the array given and the object's list takes that
    // array's: an effect's pass empties the list and gives it back afterwards.
    void SwapEffects(Array<SmartPointer<Effect>>& effects);

    // The controllers' viewer step.
    virtual void UpdateForViewer(Camera* viewer);
    // Makes the first alternative effect the renderer supports the current one
    // (the current one stays when it supports none) and binds it. A null renderer
    // logs "Spatial::Bind: pRenderer==NULL" and binds nothing.
    virtual void Bind(Renderer* renderer, int flag);
    // Appends the effect to the alternatives; nothing for null. Shader effects
    // stand before all others, each kind in the order it was added.
    virtual void AddEffect(Effect* effect);
    // Called without stacks, starts the update here: fresh stacks with the default
    // states at the bottom and the ancestors' states and lights above them.
    virtual void UpdateRenderState(GlobalStateStack* stacks = nullptr, LightStack* lights = nullptr);
    // Appends a record per hit of the ray; nothing here.
    virtual void DoPick(const Ray3f& ray, Array<PickRecord*>& results);
    // The controllers of the object, its states and lights; then World from the
    // parent's World and Local (Local alone at the root) unless it is given from
    // outside. A controller may edit the states and lights: those attached when
    // the walk began and still attached are called, an added one from the next
    // update on.
    virtual void UpdateWorldData(double time);
    virtual void UpdateWorldBound() = 0;
    // Receives the stacks with this object's and its ancestors' entries on top.
    virtual void UpdateState(GlobalStateStack* stacks, LightStack* lights) = 0;
    // Links the parent, without a reference, and moves the profiler under the
    // parent's.
    virtual void SetParent(Wm3::Node* parent);
    virtual void Draw(Renderer* renderer, int flag) = 0;

    // The profiler takes the name; an empty name names it after the address.
    void SetName(const String& name) override;
    // SceneObject's + 180 + 8 per state and per light.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // A light or an effect that is this object or reaches it further down (a
    // light's lights, an effect's planes, lights or projector) would make the
    // name searches endless: its entry stays empty, with a line
    // (Stream::WouldCloseCycle).
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 145 + 4 per state and per light, + 4 + 4 per alternative
    // effect from version 1.02 on.
    int GetDiskSize(const StreamVersion& version) const override;

    // Whether the version's record holds the alternative effects.
    static bool HasEffects(const StreamVersion& version);

    Transformation mLocal;
    Transformation mWorld;
    // World is given from outside: the update leaves it alone.
    bool mWorldIsCurrent = false;
    // Never null; a sphere of radius 0 at the origin to begin with.
    SmartPointer<BoundingVolume> mWorldBound;
    // The world bound is given from outside: the update leaves it alone.
    bool mWorldBoundIsCurrent = false;
    // The object and its subtree are never drawn.
    bool mForceCull = false;

protected:
    // SceneObject's answer, then the world bound, each state, each light and the
    // current effect, in turn; the alternative effects are not searched.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

    Spatial();

    // The steps of UpdateRenderState.
    void PushState(GlobalStateStack* stacks, LightStack* lights);
    void PopState(GlobalStateStack* stacks, LightStack* lights);
    void PropagateStateFromRoot(GlobalStateStack* stacks, LightStack* lights);

    SmartPointer<Effect> mCurrentEffect;
    // Growth step 1.
    Array<SmartPointer<Effect>> mEffects;

private:
    template <class T>
    struct ListNode
    {
        SmartPointer<T> mItem;
        ListNode* mNext = nullptr;
    };

    template <class T>
    static void ClearList(ListNode<T>*& head);
    template <class T>
    static int CountList(const ListNode<T>* head);
    template <class T>
    static T* ListItem(const ListNode<T>* head, int i);
    template <class T>
    static void LinkList(ListNode<T>* head, Stream& stream, LinkRecord& record);
    // The next linked effect, null when it would close a cycle.
    Effect* JoinedEffect(Stream& stream, LinkRecord& record);
    // The controllers of the attached states, then of the lights.
    void UpdateAttachedControllers(double time);
    bool IsAttached(const SceneObject* object) const;

    Profiler* mProfiler;
    WeakPointer<Wm3::Node> mParent;
    ListNode<GlobalState>* mGlobalStates = nullptr;
    ListNode<Light>* mLights = nullptr;
    // Changes whenever a state or a light is attached, replaced or detached.
    std::uint32_t mAttachmentEdits = 0;
};

}

WM3_REGISTER_CLASS(Wm3::Spatial);
