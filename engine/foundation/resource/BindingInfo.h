#pragma once

#include "foundation/object/WeakPointer.h"
#include "foundation/resource/ResourceId.h"

namespace Wm3
{

class Object;
class Renderer;

// One renderer's binding of an engine resource: the renderer that made a
// graphics-API object for the resource, the resource (linked without a reference;
// null once it is gone) and the renderer's id for that object.
class BindingInfo
{
public:
    // Copies the first count bytes of the id (at most 8; the rest stay zero).
    BindingInfo(Renderer* renderer, Object* owner, int count, const void* id);
    // Copies the whole id.
    BindingInfo(Renderer* renderer, Object* owner, const ResourceId& id);

    Renderer* GetRenderer() const { return mRenderer; }
    Object* GetOwner() const { return mOwner; }
    const ResourceId& GetId() const { return mId; }

private:
    Renderer* mRenderer;
    WeakPointer<Object> mOwner;
    ResourceId mId;
};

}
