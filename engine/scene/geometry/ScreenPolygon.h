#pragma once

#include "foundation/math/Vector2f.h"
#include "scene/geometry/TriMesh.h"

namespace Wm3
{

// A mesh that also carries 2-D screen-space positions and a flag that nothing
// reads. Only its SceneObject part and its own fields are saved and loaded; it is
// made by its factory only, so the screen positions it saves are the ones it
// loaded.
//
// Record, after the SceneObject part: int32 n, n positions (x, y floats), one
// byte the flag.
class ScreenPolygon : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ScreenPolygon() = default;
    ~ScreenPolygon() override;

    int GetScreenQuantity() const { return mScreenQuantity; }
    const Vector2f* GetScreenVertices() const { return mScreenVertices; }
    bool GetScreenFlag() const { return mScreenFlag; }

    // SceneObject's + 280 + 8 per screen position.
    int GetMemorySize() const override;
    // The mesh its record leaves out: the object, its profiler with its first
    // slots and tables, and its two bounding spheres (see Object::GetFixedMemory).
    std::int64_t GetFixedMemory() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 4 + 8 per screen position + 1.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    int mScreenQuantity = 0;
    Vector2f* mScreenVertices = nullptr;
    bool mScreenFlag = false;
};

}

WM3_REGISTER_CLASS(Wm3::ScreenPolygon);
