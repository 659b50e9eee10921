#pragma once

#include "RecordingRenderer.h"
#include "foundation/curves/SegmentedCurvef.h"
#include "foundation/math/Ray3f.h"
#include "foundation/resource/Controller.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/geometry/InstanceMesh.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/renderer/LockableEffect.h"

#include <functional>
#include <vector>

// Small scenes and the renderer that draws them in the scene tests.
namespace SceneTest
{

// Two triangles spanning the square of half side 1 about the centre, in the plane
// z = centre.z and facing +z; vertices (-1,-1), (1,-1), (1,1), (-1,1) about it.
Wm3::SmartPointer<Wm3::TriMesh> Quad(const Wm3::Vector3f& center);

// The same quad as a lockable mesh: positions (usage 3) and normals (zero) in
// the vertex interface, the two triangles (usage 3) in the index interface, the
// model bound fitted.
Wm3::SmartPointer<Wm3::LMesh> LockableQuad(const Wm3::Vector3f& center);

// A lockable effect of new textures, the first activeTransforms of them with an
// active transform, and, given a vertex quantity, a vertex interface of its own
// with texture coordinates (semantic 6, usage 2).
Wm3::SmartPointer<Wm3::LockableEffect> TexturedLockableEffect(int textures, int activeTransforms,
    int vertexQuantity = 0);

// Stands for the abstract InstanceMesh ("Wm3.TestInstanceMesh"): records the
// cameras it updates the instances for.
class TestInstanceMesh : public Wm3::InstanceMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void UpdateInstances(Wm3::Camera* camera) override { mCameras.push_back(camera); }

    std::vector<Wm3::Camera*> mCameras;
};

// A controller that counts its accepted updates and pre-draw steps.
class CountingController : public Wm3::Controller
{
public:
    bool Update(double applicationTime) override;
    bool PrepareForDraw(Wm3::Camera* camera) override;

    int mUpdates = 0;
    int mPrepares = 0;
};

// A controller that counts every hook a pass calls into a counter the test owns
// (so that the controller may go meanwhile) and, at its first call, does what a
// case asks: the edit a game's controller makes of the scene it drives. It
// touches itself after the edit, as such a controller would.
class ScriptedController : public Wm3::Controller
{
public:
    explicit ScriptedController(int* calls, std::function<void()> edit = {});

    bool Update(double applicationTime) override;
    bool UpdateForViewer(Wm3::Camera* viewer) override;
    bool PrepareForDraw(Wm3::Camera* camera) override;

private:
    bool Run();

    int* mCalls;
    std::function<void()> mEdit;
};

// A straight path from one point to the other, sampled every segment length.
Wm3::SmartPointer<Wm3::SegmentedCurvef> StraightCurve(const Wm3::Vector3f& from, const Wm3::Vector3f& to,
    float segmentLength);

// A recording renderer with a camera at the origin looking down -z, its frustum
// (-1, 1, -1, 1, 1, 100) and its world frame up to date.
struct SceneRig
{
    SceneRig();

    // Draws the spatial in one scene and answers the geometries drawn, in order.
    std::vector<const void*> DrawnGeometries(Wm3::Spatial* spatial);

    RecordingRenderer mRenderer;
    Wm3::SmartPointer<Wm3::PerspectiveCamera> mCamera;
};

// The number of pick records the spatial appends for the ray; frees them.
std::size_t Picks(Wm3::Spatial* spatial, const Wm3::Ray3f& ray);

}

WM3_REGISTER_CLASS(SceneTest::TestInstanceMesh);
