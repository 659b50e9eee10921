/*
 * Keeps a leaf's copy of the top state of each global-state stack and of the stored lights,
 * replacing a reference only where it differs.
 */
#include "scene/geometry/LeafRenderState.h"

#include "scene/graph/Light.h"

namespace Wm3
{

LeafRenderState::LeafRenderState()
    : mLights(8, 8)
{
}

LeafRenderState::~LeafRenderState() = default;

void LeafRenderState::Update(GlobalStateStack* stacks, LightStack* lights)
{
    for (int type = 0; type < GlobalState::MAX_STATE; ++type)
    {
        GlobalState* state = stacks[type].GetTopEntry();
        // States are assigned only on change, so unchanged ones cause no reference change.
        if (mStates[type].Get() != state)
        {
            mStates[type] = state;
        }
    }
    // The stack stores at most its capacity; deeper lights never reach a leaf.
    const int quantity = lights->GetStoredQuantity();
    bool same = mLights.GetQuantity() == quantity;
    for (int i = 0; same && i < quantity; ++i)
    {
        same = mLights[i].Get() == lights->GetEntry(i);
    }
    if (same)
    {
        return;
    }
    // Any difference in count or in one entry rebuilds the whole light list.
    mLights.RemoveAll();
    for (int i = 0; i < quantity; ++i)
    {
        mLights.Append(lights->GetEntry(i));
    }
}

}
