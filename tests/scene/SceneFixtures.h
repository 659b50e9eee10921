#pragma once

#include "RecordingRenderer.h"
#include "foundation/curves/SegmentedCurvef.h"
#include "foundation/math/Ray3f.h"
#include "foundation/resource/Controller.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/geometry/TriMesh.h"

#include <vector>

// Small scenes and the renderer that draws them in the scene tests.
namespace SceneTest
{

// Two triangles spanning the square of half side 1 about the centre, in the plane
// z = centre.z and facing +z; vertices (-1,-1), (1,-1), (1,1), (-1,1) about it.
Wm3::SmartPointer<Wm3::TriMesh> Quad(const Wm3::Vector3f& center);

// A controller that counts its accepted updates and pre-draw steps.
class CountingController : public Wm3::Controller
{
public:
    bool Update(double applicationTime) override;
    bool PrepareForDraw(Wm3::Camera* camera) override;

    int mUpdates = 0;
    int mPrepares = 0;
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
