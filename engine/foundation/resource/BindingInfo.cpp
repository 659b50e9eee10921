/*
 * Builds a renderer's binding record, taking the id either from raw bytes through ResourceId::Set
 * or as a copy of a whole id.
 */
#include "foundation/resource/BindingInfo.h"

namespace Wm3
{

BindingInfo::BindingInfo(Renderer* renderer, Object* owner, int count, const void* id)
    : mRenderer(renderer), mOwner(owner)
{
    mId.Set(count, id);
}

BindingInfo::BindingInfo(Renderer* renderer, Object* owner, const ResourceId& id)
    : mRenderer(renderer), mOwner(owner), mId(id)
{
}

}
