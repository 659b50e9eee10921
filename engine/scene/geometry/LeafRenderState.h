#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "scene/graph/StateStack.h"
#include "scene/states/GlobalState.h"

namespace Wm3
{

class Light;

// The render state that reaches a drawable leaf (a geometry or a lockable
// geometry): one state per type and the lights, filled by the render-state update
// and read by the renderer.
class LeafRenderState
{
public:
    LeafRenderState();
    ~LeafRenderState();
    LeafRenderState(const LeafRenderState&) = delete;
    LeafRenderState& operator=(const LeafRenderState&) = delete;

    // The top state of each stack (null for an empty stack) and the stored lights,
    // bottom of the light stack first. Lights that did not change stay in place:
    // every reference change takes the global object lock.
    void Update(GlobalStateStack* stacks, LightStack* lights);

    // Null before the first update.
    GlobalState* GetState(int type) const { return mStates[type]; }
    const SmartPointer<GlobalState>* GetStates() const { return mStates; }
    int GetLightQuantity() const { return mLights.GetQuantity(); }
    Light* GetLight(int i) const { return mLights[i]; }

private:
    SmartPointer<GlobalState> mStates[GlobalState::MAX_STATE];
    // Capacity 8, growth step 8.
    Array<SmartPointer<Light>> mLights;
};

}
