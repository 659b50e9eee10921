#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class FloatArray;
class Vector3fArray;

// Blends the vertices of the Geometry it drives: target 0 is the base shape, every
// further target an offset added with a weight keyed over control time. Key k's
// weight array holds one weight per offset target. The update writes at most the
// vertex count of vertices, and reads no target or weight past its quantity.
//
// Record, after the Controller part: int32 vertex count, target count t and key
// count k; t target ids, the times id, k key-weight ids.
class MorphController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    MorphController();
    ~MorphController() override;

    // The Controller's update, then the blended shape written into the geometry's
    // vertices and its model state updated; false without a geometry, vertices or
    // base target.
    bool Update(double applicationTime) override;

    // Controller's + 32 + 4 per target and per key.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 16 + 4 per target and per key.
    int GetDiskSize(const StreamVersion& version) const override;

    int mVertexQuantity = 0;
    Array<SmartPointer<Vector3fArray>> mTargets;
    SmartPointer<FloatArray> mTimes;
    Array<SmartPointer<FloatArray>> mKeyWeights;

protected:
    // SceneObject's answer, then each target, the times and each key-weight array.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    // The keys the times and the key weights both hold.
    int GetKeyQuantity() const;

    int mLastKeyIndex = 0;
};

}

WM3_REGISTER_CLASS(Wm3::MorphController);
