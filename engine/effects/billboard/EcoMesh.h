#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Transformation.h"
#include "scene/geometry/TriMesh.h"

namespace Wm3
{

class Camera;

// Many billboards drawn as one triangle mesh. Each billboard is a small source
// mesh, whose vertices and whose current effect's first texture-coordinate set
// make it, placed at a translation. The mesh's vertex array holds the billboards'
// vertices one after the other, and its current effect's first texture-coordinate
// set their coordinates in the same order; the application sizes them. Before
// each draw the billboards can turn about the y axis towards the camera, and at
// each world update their sources' sprite-sheet controllers can run, their
// coordinates copied into the mesh's. Writes stop at the end of the mesh's own
// arrays.
//
// Record: the TriMesh part; the billboards and the two switches are not saved.
class EcoMesh : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    struct Billboard
    {
        SmartPointer<Geometry> mSource;
        // Only the translation is used.
        Transformation mPlacement;
    };

    EcoMesh();
    EcoMesh(Vector3fArray* vertices, IntArray* indices);
    ~EcoMesh() override;

    // Appends a billboard, drawn after those before it.
    void AddBillboard(Geometry* source, const Transformation& placement);
    int GetBillboardQuantity() const { return mBillboards.GetQuantity(); }
    const Billboard& GetBillboard(int i) const { return mBillboards[i]; }

    // With mFaceCamera, the billboards turned towards the renderer's camera; then
    // the geometry's drawing.
    void Draw(Renderer* renderer, int flag) override;
    // With mAnimate, the billboards' controllers first; then Spatial's update.
    void UpdateWorldData(double time) override;

    // Writes every billboard's source vertices, turned by -atan2(d.x, d.z) about
    // y (d the camera's view direction in model space) and moved to the placement,
    // into the mesh's vertices from 0 on.
    void UpdateBillboards(const Camera& camera);
    // Runs the controller of every source whose only controller plays a sprite
    // sheet, and copies the coordinates of those that answer true into the mesh's
    // at the billboard's place. A source with more than one controller logs
    // "Animated billboard '%s' has more than one controller" (error level) and
    // keeps the mesh's coordinates. True when any were copied.
    bool UpdateAnimation(double time);

    // TriMesh's + 40.
    int GetMemorySize() const override;

    bool mFaceCamera = false;
    bool mAnimate = false;

private:
    Array<Billboard> mBillboards{10, 1};
};

}

WM3_REGISTER_CLASS(Wm3::EcoMesh);
