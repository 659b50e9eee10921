#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/ColorRGB.h"
#include "scene/geometry/LMesh.h"

#include <cstdint>

namespace Wm3
{

class Camera;
class Vector3fArray;

// The abstract lockable mesh that draws many instances in one draw from four
// per-instance shared arrays: the first holds the instance positions, a derived
// class gives the other three their meaning and builds the instances' vertices in
// UpdateInstances, which Draw calls with the renderer's camera first. The colours,
// the four range values and one flag per possible instance serve the derived
// class.
//
// Record, after the LMesh part: int32 instance quantity, the four range values,
// the first colour, the second colour (floats) and the ids of the four arrays.
// The file is outside input: a quantity above the positions' maximum quantity is
// clamped at link, as SetInstanceQuantity would refuse it, and the flags that link
// makes come out of the load's allocation budget (a refusal fails the link).
class InstanceMesh : public LMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    static constexpr int INSTANCE_ARRAYS = 4;

    ~InstanceMesh() override;

    // Sets the instance quantity and the active quantity of the four arrays;
    // nothing for a quantity above the positions' maximum quantity.
    virtual void SetInstanceQuantity(int quantity);
    // Builds the instances for the camera; nothing here.
    virtual void UpdateInstances(Camera* camera);

    int GetInstanceQuantity() const { return mInstanceQuantity; }
    // The first instance array; null when it is not a Vector3fArray.
    Vector3fArray* GetPositions() const;
    SceneObject* GetInstanceArray(int i) const { return mInstanceArrays[i]; }
    // The first array also gives every position it can hold a zero flag.
    void SetInstanceArray(int i, SceneObject* array);
    Renderer* GetRenderer() const { return mRenderer; }
    int GetInstanceFlagQuantity() const { return mInstanceFlags.GetQuantity(); }
    std::int32_t GetInstanceFlag(int i) const { return mInstanceFlags[i]; }

    // LockableGeometry's, then the renderer is remembered.
    void Bind(Renderer* renderer, int flag) override;
    // UpdateInstances with the renderer's camera (skipped without one), then the
    // lockable drawing.
    void Draw(Renderer* renderer, int flag) override;
    // Fits the model bound to the positions in use.
    void UpdateModelBound() override;

    // LMesh's + 84.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Also one zero flag per position the first array can hold.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // LMesh's + 60.
    int GetDiskSize(const StreamVersion& version) const override;

    ColorRGB mFirstColor{1.0f, 1.0f, 1.0f};
    ColorRGB mSecondColor{0.0f, 0.0f, 0.0f};
    float mRangeValues[4] = {1.0f, 2.0f, 1000.0f, 1001.0f};

protected:
    InstanceMesh();
    InstanceMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface);

    // One zero flag per possible instance.
    void ResetInstanceFlags(int quantity);

    int mInstanceQuantity = 0;
    SmartPointer<SceneObject> mInstanceArrays[INSTANCE_ARRAYS];
    // The renderer of the last bind; no reference.
    Renderer* mRenderer = nullptr;
    // Growth step 1.
    Array<std::int32_t> mInstanceFlags;
};

}

WM3_REGISTER_CLASS(Wm3::InstanceMesh);
