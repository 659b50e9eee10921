#include "scene/states/GlobalState.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(GlobalState, SceneObject, "Wm3.GlobalState");
WM3_IMPLEMENT_REGISTRATION(GlobalState);

namespace
{

// Built on first use and never destroyed: the terminators release the instances
// before the engine checks for live objects.
SmartPointer<GlobalState>* Defaults()
{
    static auto* sDefaults = new SmartPointer<GlobalState>[GlobalState::MAX_STATE];
    return sDefaults;
}

}

bool GlobalState::IsEqual(const GlobalState* other) const
{
    return other && other->GetStateType() == GetStateType();
}

void GlobalState::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        SceneObject::Load(stream, record);
    }
}

GlobalState* GlobalState::GetDefault(int type)
{
    return type >= 0 && type < MAX_STATE ? Defaults()[type].Get() : nullptr;
}

void GlobalState::SetDefault(int type, GlobalState* state)
{
    Defaults()[type] = state;
}

}
