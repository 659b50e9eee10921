#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>

namespace Wm3
{

class Camera;
class Controller;

// The base of every loadable engine resource that can be animated: an Object with
// an ordered list of controllers, each held by a counted reference, which is saved
// and loaded with the object and which the owner updates in one call. The list
// order is the order controllers are saved, loaded and updated in.
class SceneObject : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SceneObject();
    // Detaches and releases every controller.
    ~SceneObject() override;

    int GetControllerQuantity() const;
    // The controller of node i counted from the head; null past the end and for a
    // node whose saved controller did not resolve.
    Controller* GetController(int i) const;
    // Appends the controller (held by a counted reference) and makes this object
    // the one it drives; nothing for null or a controller already in the list.
    void AttachController(Controller* controller);
    // Detaches each controller (Controller::SetObject with null), releases it and
    // empties the list. During a pass the controllers live on until it ends
    // (ScenePass).
    void RemoveAllControllers();

    // Each calls the hook of every controller in list order, also after one has
    // answered true, and answers true when any of them did. A hook may edit the
    // list: the walk calls the controllers the list held when it began and still
    // holds, so one removed meanwhile is not called and one attached waits for the
    // next walk.
    bool UpdateControllers(double applicationTime);
    bool UpdateControllersForViewer(Camera* viewer);
    bool PrepareControllersForDraw(Camera* camera);

    // Object's + 8 per controller.
    int GetMemorySize() const override;

    // Object's part, then int32 N and N controller ids (queued for linking, resolved
    // into the nodes from the head, so the saved order comes back; an id that names
    // no controller leaves its node empty).
    void Load(Stream& stream, LinkRecord& record) override;
    // The controllers only: Object's part is left out, so the attributes of a scene
    // object are linked only by a subclass whose Link calls LinkAttributes itself.
    // A controller that is this object or holds it further down would make the
    // name searches endless: its node stays empty, with a line
    // (Stream::WouldCloseCycle).
    void Link(Stream& stream, LinkRecord& record) override;
    // Object's part; when it registered this object, every controller with this
    // object as parent.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Object's + 4 + 4 per controller.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // This object when its name matches, else the first match among the
    // controllers, else null.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    struct Node
    {
        SmartPointer<Controller> mController;
        Node* mNext = nullptr;
    };

    // Calls the hook with every controller in list order, as above; true when any
    // call answered true.
    template <class Hook>
    bool CallControllers(Hook hook);
    bool HoldsController(const Controller* controller) const;

    Node* mHead = nullptr;
    // Changes whenever the list gains or loses a controller.
    std::uint32_t mControllerEdits = 0;
};

}

WM3_REGISTER_CLASS(Wm3::SceneObject);
