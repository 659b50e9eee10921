/*
 * Implements the sprite-sheet controller. DeclareAttributes exposes the five fields to reflection
 * under indices 0 to 4, and the constructor sets one pass to one unit of control time. Update
 * checks that its object is a four-vertex textured geometry, maps the control time to a frame
 * through MaxTime, and rewrites that geometry's shared coordinate array in place.
 */
#include "effects/billboard/EcoAnimatedBillboardsController.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/Vector2fArray.h"
#include "scene/geometry/Geometry.h"
#include "scene/renderer/Effect.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(EcoAnimatedBillboardsController, Controller, "Wm3.EcoAnimatedBillboardsController");
WM3_IMPLEMENT_FACTORY(EcoAnimatedBillboardsController);

namespace
{

// The counts are divisors below, so 0 or a negative value becomes 1; a mFramesPerColumn of 0 thus
// means one column and no division by zero.
int AtLeastOne(int count)
{
    return count < 1 ? 1 : count;
}

// The frame shown at control time t of a pass of the given length: frame 0 for
// no length, before the pass and for a time that is not finite, the last at and
// after its end.
int FrameAt(double t, double length, int frames)
{
    // Written as a negation so that a NaN length also lands here.
    if (!(length > 0.0))
    {
        return 0;
    }
    // With length 1 and 8 frames, t = 0.3 gives floor(2.4) = 2. t = 1.0 gives 8, which is clamped
    // to 7, and a NaN t fails the next test and gives 0.
    const double frame = std::floor(t / length * frames);
    if (!(frame >= 0.0))
    {
        return 0;
    }
    return frame >= frames ? frames - 1 : static_cast<int>(frame);
}

}

void EcoAnimatedBillboardsController::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeDouble, &EcoAnimatedBillboardsController::mDuration>(type, "mDuration", 0);
    DeclareClassAttribute<AttributeInt, &EcoAnimatedBillboardsController::mFramesPerColumn>(type,
        "mFramesPerColumn", 1);
    DeclareClassAttribute<AttributeInt, &EcoAnimatedBillboardsController::mFramesPerRow>(type, "mFramesPerRow", 2);
    DeclareClassAttribute<AttributeInt, &EcoAnimatedBillboardsController::mTotalFrames>(type, "mTotalFrames", 3);
    DeclareClassAttribute<AttributeBool, &EcoAnimatedBillboardsController::mIsPingPongLoop>(type,
        "mIsPingPongLoop", 4);
}

EcoAnimatedBillboardsController::EcoAnimatedBillboardsController()
{
    mRepeatType = RT_WRAP;
    // FrameAt divides by MaxTime, so with 1.0 each frame lasts 1 / frames units of control time.
    mMaxTime = 1.0;
}

bool EcoAnimatedBillboardsController::Update(double applicationTime)
{
    SceneObject* object = GetObject();
    // The name is taken before the cast so that every error can still name the object; a missing
    // object logs an empty name.
    const char* name = object ? object->GetName().GetText() : "";
    auto* billboard = DynamicCast<Geometry>(object);
    if (!billboard)
    {
        LogError("Animated Billboard '%s' is no geometry.", name);
        return false;
    }
    const Effect* effect = billboard->GetCurrentEffect();
    if (!effect || effect->mUVs.GetQuantity() == 0)
    {
        LogError("Animated Billboard '%s' has no UVs.", name);
        return false;
    }
    const SmartPointer<Vector2fArray> uvs = effect->mUVs[0];
    // The four writes below index 0 to 3, so any other count is refused before anything is
    // written.
    if (!uvs || uvs->GetQuantity() != 4)
    {
        LogError("Animated Billboard '%s' does not have 4 vertices.", name);
        return false;
    }

    const int frames = AtLeastOne(mTotalFrames);
    const int columns = AtLeastOne(mFramesPerColumn);
    const int rows = AtLeastOne(mFramesPerRow);
    const int frame = FrameAt(GetControlTime(applicationTime), mMaxTime, frames);
    // Cells run across the columns first: with 4 columns and 2 rows, frame 6 is column 2, row 1,
    // giving u from 0.5 to 0.75 and v from 0.5 to 1.
    const int column = frame % columns;
    const int row = frame / columns;
    const float uLeft = static_cast<float>(column) / static_cast<float>(columns);
    const float uRight = static_cast<float>(column + 1) / static_cast<float>(columns);
    const float vLow = static_cast<float>(row) / static_cast<float>(rows);
    const float vHigh = static_cast<float>(row + 1) / static_cast<float>(rows);
    Vector2f* coordinates = uvs->GetData();
    coordinates[0] = Vector2f(uLeft, vHigh);
    coordinates[1] = Vector2f(uRight, vHigh);
    coordinates[2] = Vector2f(uLeft, vLow);
    coordinates[3] = Vector2f(uRight, vLow);
    uvs->MarkChanged();
    return true;
}

}
