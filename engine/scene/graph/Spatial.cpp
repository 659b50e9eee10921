/*
 * Provides the state and passes that scene-graph elements share: local and world transformations,
 * a world bound, singly linked lists of attached global states and lights, effects with one
 * current effect, and a profiler placed under the parent's. A geometric update runs controllers,
 * composes the world transformation from the parent's, refreshes the bound and, when it initiated,
 * the ancestors' bounds. A render-state update pushes the ancestors' states and its own on
 * per-type stacks before the subclass's UpdateState. Load queues link ids in a fixed order, Link
 * consumes them in that order, and Save writes the same order.
 */
#include "scene/graph/Spatial.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/profiler/Profiler.h"
#include "foundation/resource/PassSnapshot.h"
#include "scene/bounds/SphereBV.h"
#include "scene/camera/Camera.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/Renderer.h"
#include "scene/states/GlobalState.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Spatial, SceneObject, "Wm3.Spatial");
WM3_IMPLEMENT_REGISTRATION(Spatial);

namespace
{

// The name of an unnamed object's profiler: its address in decimal.
String AddressName(const void* object)
{
    return String(std::to_string(reinterpret_cast<std::uintptr_t>(object)).c_str());
}

}

// The sphere gives every spatial a bound before any load or update. The effects start empty and
// grow one at a time. The profiler is named after the address until SetName gives a name.
Spatial::Spatial()
    : mWorldBound(new SphereBV),
      mEffects(0, 1),
      mProfiler(new Profiler(AddressName(this)))
{
}

Spatial::~Spatial()
{
    DetachAllGlobalStates();
    DetachAllLights();
    delete mProfiler;
}

template <class T>
void Spatial::ClearList(ListNode<T>*& head)
{
    while (head)
    {
        ListNode<T>* node = head;
        head = node->mNext;
        ScenePass::KeepAlive(node->mItem);
        delete node;
    }
}

template <class T>
int Spatial::CountList(const ListNode<T>* head)
{
    int quantity = 0;
    for (; head; head = head->mNext)
    {
        ++quantity;
    }
    return quantity;
}

template <class T>
T* Spatial::ListItem(const ListNode<T>* head, int i)
{
    // With items a, b, c, index 1 answers b, while 3 runs off the end and answers null; a negative
    // index skips the loop and also answers null because i is not 0.
    for (; head && i > 0; --i)
    {
        head = head->mNext;
    }
    return head && i == 0 ? head->mItem.Get() : nullptr;
}

template <class T>
void Spatial::LinkList(ListNode<T>* head, Stream& stream, LinkRecord& record)
{
    // The ids wait in file order, and each node went to the head as it was read:
    // the file's first entry is the last node, so the list ends up reversed.
    std::vector<ListNode<T>*> nodes;
    for (ListNode<T>* node = head; node; node = node->mNext)
    {
        nodes.push_back(node);
    }
    // File ids A, B, C with list nodes n0, n1, n2 from the head: n2 gets A, n1 B and n0 C, so the
    // list reads C, B, A.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
    {
        (*node)->mItem = DynamicCast<T>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

void Spatial::UpdateGeometricState(double time, bool initiator)
{
    UpdateWorldData(time);
    // A bound marked current, as a load may leave it, is not recomputed.
    if (!mWorldBoundIsCurrent)
    {
        UpdateWorldBound();
    }
    // Only the initiator climbs to the root, so a recursive update refreshes each ancestor once
    // rather than once per descendant.
    if (initiator)
    {
        PropagateBoundToRoot();
    }
}

void Spatial::UpdateBound()
{
    UpdateWorldBound();
    PropagateBoundToRoot();
}

void Spatial::PropagateBoundToRoot()
{
    for (Wm3::Node* ancestor = mParent; ancestor; ancestor = ancestor->GetParent())
    {
        ancestor->UpdateWorldBound();
    }
}

void Spatial::OnDraw(Renderer* renderer, int flag)
{
    if (mForceCull)
    {
        return;
    }
    // The camera is held by reference for the whole call, and without one nothing is drawn.
    const SmartPointer<Camera> camera = renderer->GetCamera();
    if (!camera)
    {
        return;
    }
    // The plane state is restored after the draw, whatever the culling test and the subtree's draw
    // changed in it, so each sibling is tested from the same state.
    const std::uint32_t planeState = camera->GetPlaneState();
    if (!camera->IsCulled(mWorldBound))
    {
        PrepareControllersForDraw(camera);
        Draw(renderer, flag);
    }
    camera->SetPlaneState(planeState);
}

GlobalState* Spatial::GetGlobalState(int type) const
{
    for (const ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        if (node->mItem && node->mItem->GetStateType() == type)
        {
            return node->mItem;
        }
    }
    return nullptr;
}

void Spatial::AttachGlobalState(GlobalState* state)
{
    for (ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        // One state per type: a state of a type already present replaces the old one in place, and
        // the old one stays alive through ScenePass; attaching the same state again changes
        // nothing and counts no edit.
        if (node->mItem && node->mItem->GetStateType() == state->GetStateType())
        {
            if (node->mItem.Get() != state)
            {
                ++mAttachmentEdits;
                ScenePass::KeepAlive(node->mItem);
                node->mItem = state;
            }
            return;
        }
    }
    ++mAttachmentEdits;
    // A new type goes to the head of the list, so the list runs in reverse order of attachment.
    mGlobalStates = new ListNode<GlobalState>{state, mGlobalStates};
}

void Spatial::AttachLight(Light* light)
{
    // Lights are not checked for duplicates: attaching a light twice stores it twice.
    ++mAttachmentEdits;
    mLights = new ListNode<Light>{light, mLights};
}

void Spatial::DetachAllGlobalStates()
{
    // Every edit of the lists bumps mAttachmentEdits, which lets UpdateAttachedControllers tell
    // whether a controller callback changed them.
    ++mAttachmentEdits;
    ClearList(mGlobalStates);
}

void Spatial::DetachAllLights()
{
    ++mAttachmentEdits;
    ClearList(mLights);
}

bool Spatial::IsAttached(const SceneObject* object) const
{
    for (const ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        if (node->mItem.Get() == object)
        {
            return true;
        }
    }
    for (const ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        if (node->mItem.Get() == object)
        {
            return true;
        }
    }
    return false;
}

int Spatial::GetGlobalStateQuantity() const
{
    return CountList(mGlobalStates);
}

GlobalState* Spatial::GetGlobalStateAt(int i) const
{
    return ListItem(mGlobalStates, i);
}

int Spatial::GetAttachedLightQuantity() const
{
    return CountList(mLights);
}

Light* Spatial::GetAttachedLightAt(int i) const
{
    return ListItem(mLights, i);
}

Vector3f Spatial::GetWorldAxis(int column) const
{
    const Matrix3f& rotation = mWorld.GetRotate();
    return Vector3f(rotation(0, column), rotation(1, column), rotation(2, column));
}

Effect* Spatial::GetEffect(int i) const
{
    return i >= 0 && i < mEffects.GetQuantity() ? mEffects[i].Get() : nullptr;
}

void Spatial::SetCurrentEffect(Effect* effect)
{
    mCurrentEffect = effect;
}

void Spatial::SwapEffects(Array<SmartPointer<Effect>>& effects)
{
    std::swap(mEffects, effects);
}

void Spatial::UpdateForViewer(Camera* viewer)
{
    UpdateControllersForViewer(viewer);
}

void Spatial::Bind(Renderer* renderer, int flag)
{
    if (!renderer)
    {
        LogError("Spatial::Bind: pRenderer==NULL");
        return;
    }
    // The first effect the renderer supports, in list order, becomes current; when none is
    // supported, the earlier current effect stays and is bound.
    for (int i = 0; i < mEffects.GetQuantity(); ++i)
    {
        if (mEffects[i] && renderer->SupportsEffect(mEffects[i]))
        {
            mCurrentEffect = mEffects[i];
            break;
        }
    }
    if (mCurrentEffect)
    {
        mCurrentEffect->Bind(renderer, flag);
    }
}

void Spatial::AddEffect(Effect* effect)
{
    if (!effect)
    {
        return;
    }
    mEffects.Append(effect);
    if (!effect->IsDerivedFrom(ShaderEffect::ClassType()))
    {
        return;
    }
    // A shader effect moves back past every non-shader or null entry until it follows another
    // shader effect: [S1, E1, E2] plus S2 becomes [S1, S2, E1, E2], so Bind tries shader effects
    // first.
    for (int i = mEffects.GetQuantity() - 1; i > 0; --i)
    {
        Effect* before = mEffects[i - 1];
        if (before && before->IsDerivedFrom(ShaderEffect::ClassType()))
        {
            break;
        }
        SmartPointer<Effect> moved = mEffects[i];
        mEffects[i] = mEffects[i - 1];
        mEffects[i - 1] = moved;
    }
}

void Spatial::UpdateRenderState(GlobalStateStack* stacks, LightStack* lights)
{
    // A nested call from a parent's UpdateState: this spatial's entries go on the shared stacks
    // for its subtree and come off again, leaving the stacks as the parent had them.
    if (stacks)
    {
        PushState(stacks, lights);
        UpdateState(stacks, lights);
        PopState(stacks, lights);
        return;
    }
    // The initiating call: the stacks live for the update only, on the C++ stack,
    // so an update allocates nothing.
    GlobalStateStack ownStacks[GlobalState::MAX_STATE];
    LightStack ownLights;
    // Each stack starts with its type's default, so a subtree without that state still finds one.
    for (int type = 0; type < GlobalState::MAX_STATE; ++type)
    {
        ownStacks[type].Push(GlobalState::GetDefault(type));
    }
    // The ancestors' states are pushed from the root down before this spatial's own, so the
    // nearest attachment is on top. Nothing is popped: the stacks end with the call.
    PropagateStateFromRoot(ownStacks, &ownLights);
    PushState(ownStacks, &ownLights);
    UpdateState(ownStacks, &ownLights);
}

void Spatial::PushState(GlobalStateStack* stacks, LightStack* lights)
{
    for (ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        if (node->mItem)
        {
            // The stack is chosen by the state's type, so that type must lie below
            // GlobalState::MAX_STATE.
            stacks[node->mItem->GetStateType()].Push(node->mItem);
        }
    }
    for (ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        if (node->mItem)
        {
            lights->Push(node->mItem);
        }
    }
}

void Spatial::PopState(GlobalStateStack* stacks, LightStack* lights)
{
    for (ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        if (node->mItem)
        {
            stacks[node->mItem->GetStateType()].Pop();
        }
    }
    for (ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        if (node->mItem)
        {
            lights->Pop();
        }
    }
}

void Spatial::PropagateStateFromRoot(GlobalStateStack* stacks, LightStack* lights)
{
    if (mParent)
    {
        // Recursing before pushing makes the root's states the first pushed and the parent's the
        // last.
        mParent->PropagateStateFromRoot(stacks, lights);
        mParent->PushState(stacks, lights);
    }
}

void Spatial::DoPick(const Ray3f&, Array<PickRecord*>&)
{
}

void Spatial::UpdateWorldData(double time)
{
    UpdateControllers(time);
    UpdateAttachedControllers(time);
    if (mWorldIsCurrent)
    {
        return;
    }
    // The parent's world transformation must already be updated, which the top-down order of a
    // node updating its children gives.
    if (mParent)
    {
        mWorld.Product(mParent->mWorld, mLocal);
    }
    else
    {
        mWorld = mLocal;
    }
}

void Spatial::UpdateAttachedControllers(double time)
{
    if (!mGlobalStates && !mLights)
    {
        return;
    }
    // The states and lights are collected first, so the loop's indexes do not depend on the lists,
    // which a controller may edit.
    PassSnapshot<SceneObject> attached;
    for (const ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        attached.Add(node->mItem);
    }
    for (const ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        attached.Add(node->mItem);
    }
    const std::uint32_t edits = mAttachmentEdits;
    for (int i = 0; i < attached.GetQuantity(); ++i)
    {
        SceneObject* object = attached[i];
        // The lists are searched only once a callee has edited them.
        if (object && (mAttachmentEdits == edits || IsAttached(object)))
        {
            object->UpdateControllers(time);
        }
    }
}

void Spatial::SetParent(Wm3::Node* parent)
{
    mParent = parent;
    mProfiler->SetParent(parent ? parent->GetProfiler() : nullptr);
}

void Spatial::SetName(const String& name)
{
    SceneObject::SetName(name);
    mProfiler->SetName(name.GetLength() > 0 ? name : AddressName(this));
}

Object* Spatial::SearchObjectByName(const String& name)
{
    // Search order: the object itself, the world bound, the states, the lights, then the current
    // effect; the first match ends it.
    if (Object* found = SceneObject::SearchObjectByName(name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mWorldBound, name))
    {
        return found;
    }
    for (ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        if (Object* found = NameSearch::Find(node->mItem, name))
        {
            return found;
        }
    }
    for (ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        if (Object* found = NameSearch::Find(node->mItem, name))
        {
            return found;
        }
    }
    return NameSearch::Find(mCurrentEffect, name);
}

void Spatial::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mWorldBound, name, objects);
    for (ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        NameSearch::FindAll(node->mItem, name, objects);
    }
    for (ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        NameSearch::FindAll(node->mItem, name, objects);
    }
    NameSearch::FindAll(mCurrentEffect, name, objects);
}

int Spatial::GetMemorySize() const
{
    // 180 plus 8 per attached state and light: two states and one light give SceneObject's + 180 +
    // 24.
    return SceneObject::GetMemorySize() + 180 + 8 * GetGlobalStateQuantity() + 8 * GetAttachedLightQuantity();
}

bool Spatial::HasEffects(const StreamVersion& version)
{
    // Effects are in records of version 1.2 and later: 1.1 has none, while 1.2 and 2.0 do.
    return version.GetMajor() > 1 || version.GetMinor() >= 2;
}

void Spatial::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.ReadTransformation(mLocal);
    stream.ReadTransformation(mWorld);
    stream.ReadBool(mForceCull);
    stream.ReadBool(mWorldIsCurrent);
    stream.ReadBool(mWorldBoundIsCurrent);
    // Ids queue in the order Link consumes them: world bound, states, lights, effects when the
    // version has them, then the current effect.
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);

    int quantity = 0;
    if (!record.ReadLinkIds(stream, quantity))
    {
        return;
    }
    // Each state gets an empty placeholder node now; Link fills the items from the queued ids.
    for (int i = 0; i < quantity; ++i)
    {
        mGlobalStates = new ListNode<GlobalState>{nullptr, mGlobalStates};
    }
    if (!record.ReadLinkIds(stream, quantity))
    {
        return;
    }
    for (int i = 0; i < quantity; ++i)
    {
        mLights = new ListNode<Light>{nullptr, mLights};
    }
    if (HasEffects(stream.GetVersion()))
    {
        if (!record.ReadLinkIds(stream, quantity))
        {
            return;
        }
        mEffects.SetQuantity(quantity);
    }
    stream.Read4(id);
    record.AddLinkId(id);
}

void Spatial::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    // A file without a usable world bound keeps the constructor's: culling and
    // picking always have one.
    if (auto* bound = DynamicCast<BoundingVolume>(stream.FindLinkedObject(record.GetNextLinkId())))
    {
        mWorldBound = bound;
    }
    LinkList(mGlobalStates, stream, record);
    LinkList(mLights, stream, record);
    // A light is a spatial with lights of its own, and the name searches and
    // registering walk them: one that holds this object would never end.
    for (ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        if (!node->mItem)
        {
            continue;
        }
        // Join refuses a light that would close a cycle; its node is kept but emptied, so
        // PushState and the searches skip it.
        if (!stream.Join(this, node->mItem, "Spatial::Link", "light"))
        {
            node->mItem = nullptr;
        }
    }
    if (HasEffects(stream.GetVersion()))
    {
        // Each effect slot consumes one id; an id that resolves to nothing, or is refused by Join,
        // empties the slot.
        for (int i = 0; i < mEffects.GetQuantity(); ++i)
        {
            Effect* effect = JoinedEffect(stream, record);
            if (effect != mEffects[i].Get())
            {
                mEffects[i] = effect;
            }
        }
    }
    mCurrentEffect = JoinedEffect(stream, record);
}

Effect* Spatial::JoinedEffect(Stream& stream, LinkRecord& record)
{
    Effect* effect = DynamicCast<Effect>(stream.FindLinkedObject(record.GetNextLinkId()));
    // One id is consumed whether or not it resolves, which keeps the queue aligned.
    return effect && stream.Join(this, effect, "Spatial::Link", "effect") ? effect : nullptr;
}

bool Spatial::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    // Everything this spatial references is registered with it as parent, in the same order Save
    // writes the pointers.
    if (mWorldBound)
    {
        stream.Register(mWorldBound, this, nullptr);
    }
    for (ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        if (node->mItem)
        {
            stream.Register(node->mItem, this, nullptr);
        }
    }
    for (ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        if (node->mItem)
        {
            stream.Register(node->mItem, this, nullptr);
        }
    }
    for (int i = 0; i < mEffects.GetQuantity(); ++i)
    {
        if (mEffects[i])
        {
            stream.Register(mEffects[i], this, nullptr);
        }
    }
    if (mCurrentEffect)
    {
        stream.Register(mCurrentEffect, this, nullptr);
    }
    return true;
}

void Spatial::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteTransformation(mLocal);
    stream.WriteTransformation(mWorld);
    stream.WriteBool(mForceCull);
    stream.WriteBool(mWorldIsCurrent);
    stream.WriteBool(mWorldBoundIsCurrent);
    // The pointers follow in the order Load queues their ids: bound, states, lights, effects,
    // current effect.
    stream.WriteObjectPointer(mWorldBound);
    stream.Write4(static_cast<std::int32_t>(GetGlobalStateQuantity()));
    for (const ListNode<GlobalState>* node = mGlobalStates; node; node = node->mNext)
    {
        stream.WriteObjectPointer(node->mItem);
    }
    stream.Write4(static_cast<std::int32_t>(GetAttachedLightQuantity()));
    for (const ListNode<Light>* node = mLights; node; node = node->mNext)
    {
        stream.WriteObjectPointer(node->mItem);
    }
    stream.Write4(static_cast<std::int32_t>(mEffects.GetQuantity()));
    for (int i = 0; i < mEffects.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mEffects[i]);
    }
    stream.WriteObjectPointer(mCurrentEffect);
}

int Spatial::GetDiskSize(const StreamVersion& version) const
{
    // Two states, one light and three effects in a 1.2 record give SceneObject's + 145 + 8 + 4 + 4
    // + 12.
    int size = SceneObject::GetDiskSize(version) + 145 + 4 * GetGlobalStateQuantity() + 4 * GetAttachedLightQuantity();
    if (HasEffects(version))
    {
        size += 4 + 4 * mEffects.GetQuantity();
    }
    return size;
}

}
