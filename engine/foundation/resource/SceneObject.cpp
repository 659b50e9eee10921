/*
 * Keeps a scene object's controllers in a singly linked list and calls them in list order for the
 * update, viewer and pre-draw steps. It also searches them by name and streams them. Attaching and
 * clearing bump an edit count, so a walk over a snapshot knows when it must check that a
 * controller is still held. Cleared controllers go to ScenePass::KeepAlive. Load makes one empty
 * node per saved id, and Link fills them.
 */
#include "foundation/resource/SceneObject.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Controller.h"
#include "foundation/resource/PassSnapshot.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SceneObject, Object, "Wm3.SceneObject");
WM3_IMPLEMENT_FACTORY(SceneObject);

SceneObject::SceneObject() = default;

SceneObject::~SceneObject()
{
    // Clears every controller's link to this object and hands each one to ScenePass::KeepAlive.
    RemoveAllControllers();
}

int SceneObject::GetControllerQuantity() const
{
    // Counted by walking the list, so each of Save, GetMemorySize and GetDiskSize costs one pass;
    // nodes left empty by Link count too.
    int quantity = 0;
    for (const Node* node = mHead; node; node = node->mNext)
    {
        ++quantity;
    }
    return quantity;
}

Controller* SceneObject::GetController(int i) const
{
    const Node* node = mHead;
    for (; node && i > 0; --i)
    {
        node = node->mNext;
    }
    // An index below zero or past the end, or a node left empty, gives null: with two controllers,
    // index 2 ends on a null node.
    return node && i == 0 ? node->mController.Get() : nullptr;
}

void SceneObject::AttachController(Controller* controller)
{
    if (!controller)
    {
        return;
    }
    // Walking the link fields ends on the tail's next field, so appending needs no special case
    // for an empty list; a controller already held returns early without an edit.
    Node** link = &mHead;
    for (; *link; link = &(*link)->mNext)
    {
        if ((*link)->mController.Get() == controller)
        {
            return;
        }
    }
    *link = new Node{controller, nullptr};
    ++mControllerEdits;
    controller->SetObject(this);
}

void SceneObject::RemoveAllControllers()
{
    // The count is bumped only when something goes, so clearing an empty list costs walks no
    // search.
    if (mHead)
    {
        ++mControllerEdits;
    }
    while (mHead)
    {
        Node* node = mHead;
        // The node is unlinked before its controller is called, so the list never holds a node
        // about to be freed.
        mHead = node->mNext;
        if (node->mController)
        {
            node->mController->SetObject(nullptr);
            ScenePass::KeepAlive(node->mController);
        }
        delete node;
    }
}

bool SceneObject::HoldsController(const Controller* controller) const
{
    for (const Node* node = mHead; node; node = node->mNext)
    {
        if (node->mController.Get() == controller)
        {
            return true;
        }
    }
    return false;
}

template <class Hook>
bool SceneObject::CallControllers(Hook hook)
{
    if (!mHead)
    {
        return false;
    }
    if (!mHead->mNext)
    {
        // One controller: the walk reads nothing of the list after the call.
        const ScenePass pass;
        Controller* controller = mHead->mController;
        return controller && hook(*controller);
    }
    // The snapshot lets callees attach or clear controllers without breaking this walk.
    PassSnapshot<Controller> controllers;
    for (const Node* node = mHead; node; node = node->mNext)
    {
        controllers.Add(node->mController);
    }
    // Example: with A, B and C, if A's update clears the list, the count differs, B and C are no
    // longer held, and both are skipped; a controller attached by A waits for the next walk.
    const std::uint32_t edits = mControllerEdits;
    bool updated = false;
    for (int i = 0; i < controllers.GetQuantity(); ++i)
    {
        Controller* controller = controllers[i];
        // The list is searched only once a callee has edited it.
        if (!controller || (mControllerEdits != edits && !HoldsController(controller)))
        {
            continue;
        }
        // Every live controller is called, even after one answers true; the result is whether any
        // did.
        if (hook(*controller))
        {
            updated = true;
        }
    }
    return updated;
}

bool SceneObject::UpdateControllers(double applicationTime)
{
    return CallControllers([applicationTime](Controller& controller) { return controller.Update(applicationTime); });
}

bool SceneObject::UpdateControllersForViewer(Camera* viewer)
{
    return CallControllers([viewer](Controller& controller) { return controller.UpdateForViewer(viewer); });
}

bool SceneObject::PrepareControllersForDraw(Camera* camera)
{
    return CallControllers([camera](Controller& controller) { return controller.PrepareForDraw(camera); });
}

Object* SceneObject::SearchObjectByName(const String& name)
{
    // This object's own name wins over its controllers' names; after that, the first controller in
    // list order to match wins.
    if (Object* found = Object::SearchObjectByName(name))
    {
        return found;
    }
    for (Node* node = mHead; node; node = node->mNext)
    {
        if (Object* found = NameSearch::Find(node->mController, name))
        {
            return found;
        }
    }
    return nullptr;
}

void SceneObject::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Object::SearchAllObjectsByName(name, objects);
    for (Node* node = mHead; node; node = node->mNext)
    {
        NameSearch::FindAll(node->mController, name, objects);
    }
}

int SceneObject::GetMemorySize() const
{
    return Object::GetMemorySize() + 8 * GetControllerQuantity();
}

void SceneObject::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    int quantity = 0;
    // When the count can't be read, no nodes are made, and Link finds none to fill.
    if (!stream.ReadCount(quantity, 4))
    {
        return;
    }
    for (int i = 0; i < quantity; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
        // Prepending is harmless because every node starts empty; Link fills them from the head in
        // queue order, which keeps the saved order.
        mHead = new Node{nullptr, mHead};
    }
}

void SceneObject::Link(Stream& stream, LinkRecord& record)
{
    for (Node* node = mHead; node; node = node->mNext)
    {
        // One id is taken per node, even for a node left empty, so the ids queued after these stay
        // in step.
        Controller* controller = DynamicCast<Controller>(stream.FindLinkedObject(record.GetNextLinkId()));
        if (!controller)
        {
            continue;
        }
        // A controller is a scene object with controllers of its own, and the name
        // searches and registering walk them: one that holds this object would
        // never end.
        if (stream.Join(this, controller, "SceneObject::Link", "controller"))
        {
            node->mController = controller;
        }
    }
}

bool SceneObject::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Object::Register(stream, parent, externalName))
    {
        return false;
    }
    for (Node* node = mHead; node; node = node->mNext)
    {
        if (node->mController)
        {
            stream.Register(node->mController, this, externalName);
        }
    }
    return true;
}

void SceneObject::Save(Stream& stream) const
{
    Object::Save(stream);
    // The count includes empty nodes, and each of them is written as a null pointer.
    stream.Write4(static_cast<std::int32_t>(GetControllerQuantity()));
    for (const Node* node = mHead; node; node = node->mNext)
    {
        stream.WriteObjectPointer(node->mController.Get());
    }
}

int SceneObject::GetDiskSize(const StreamVersion& version) const
{
    // 4 bytes for the count and 4 per id, so three controllers add 16.
    return Object::GetDiskSize(version) + 4 + 4 * GetControllerQuantity();
}

}
