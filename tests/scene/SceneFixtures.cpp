#include "SceneFixtures.h"

#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/PickRecord.h"

#include <string_view>

namespace SceneTest
{

using namespace Wm3;

SmartPointer<TriMesh> Quad(const Vector3f& center)
{
    auto* vertices = new Vector3f[4]{center + Vector3f(-1.0f, -1.0f, 0.0f), center + Vector3f(1.0f, -1.0f, 0.0f),
        center + Vector3f(1.0f, 1.0f, 0.0f), center + Vector3f(-1.0f, 1.0f, 0.0f)};
    auto* indices = new int[6]{0, 1, 2, 0, 2, 3};
    return SmartPointer<TriMesh>(
        new TriMesh(new Vector3fArray(4, vertices, 1), new IntArray(6, indices, 1), false, false));
}

bool CountingController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    ++mUpdates;
    return true;
}

bool CountingController::PrepareForDraw(Camera* camera)
{
    ++mPrepares;
    return Controller::PrepareForDraw(camera);
}

SmartPointer<SegmentedCurvef> StraightCurve(const Vector3f& from, const Vector3f& to, float segmentLength)
{
    const Vector3f ends[2] = {from, to};
    SmartPointer<SegmentedCurvef> curve(new SegmentedCurvef);
    curve->Build(BSplineCurve3f(2, ends, 1, false, true), segmentLength);
    return curve;
}

SceneRig::SceneRig()
    : mCamera(new PerspectiveCamera)
{
    mCamera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    mCamera->UpdateGeometricState(0.0, true);
}

std::vector<const void*> SceneRig::DrawnGeometries(Spatial* spatial)
{
    mRenderer.ClearCalls();
    mRenderer.BeginScene(mCamera);
    spatial->OnDraw(&mRenderer, 0);
    mRenderer.EndScene();
    std::vector<const void*> drawn;
    for (const Call& call : mRenderer.GetCalls())
    {
        if (std::string_view(call.name) == "DrawElements")
        {
            drawn.push_back(call.object);
        }
    }
    return drawn;
}

std::size_t Picks(Spatial* spatial, const Ray3f& ray)
{
    Array<PickRecord*> results(0, 8);
    spatial->DoPick(ray, results);
    const std::size_t count = static_cast<std::size_t>(results.GetQuantity());
    for (int i = 0; i < results.GetQuantity(); ++i)
    {
        delete results[i];
    }
    return count;
}

}
