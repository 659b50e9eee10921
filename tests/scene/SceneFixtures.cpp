/*
 * Builds the small scenes, controllers and drawing rig that the scene tests share. Quad and
 * LockableQuad make the same two-triangle square, one in plain arrays and one written through
 * vertex and index accesses. TexturedLockableEffect makes an effect with a chosen number of
 * textures and active transforms. CountingController and ScriptedController count the hooks a pass
 * calls, and ScriptedController runs a one-time edit on its first call. SceneRig draws a spatial
 * through its recording renderer and keeps only the geometries handed to "DrawElements". Picks
 * counts the pick records and then frees them.
 */
#include "SceneFixtures.h"

#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "scene/graph/PickRecord.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstring>
#include <utility>

#include <string_view>

namespace SceneTest
{

using namespace Wm3;

SmartPointer<TriMesh> Quad(const Vector3f& center)
{
    // Corners go counter-clockwise seen from +z, so the triangles (0,1,2) and (0,2,3) wind the
    // same way and together cover the whole square.
    auto* vertices = new Vector3f[4]{center + Vector3f(-1.0f, -1.0f, 0.0f), center + Vector3f(1.0f, -1.0f, 0.0f),
        center + Vector3f(1.0f, 1.0f, 0.0f), center + Vector3f(-1.0f, 1.0f, 0.0f)};
    auto* indices = new int[6]{0, 1, 2, 0, 2, 3};
    return SmartPointer<TriMesh>(
        new TriMesh(new Vector3fArray(4, vertices, 1), new IntArray(6, indices, 1), false, false));
}

SmartPointer<LMesh> LockableQuad(const Vector3f& center)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STATIC, String("position"));
    declaration->AddElement(3, 2, 0, VertexDeclaration::USAGE_STATIC, String("normal"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 4));
    VertexAccess* positions = vertices->GetVertexAccess(VertexInterface::WRITE, 0, 0);
    const Vector3f corners[4] = {center + Vector3f(-1.0f, -1.0f, 0.0f), center + Vector3f(1.0f, -1.0f, 0.0f),
        center + Vector3f(1.0f, 1.0f, 0.0f), center + Vector3f(-1.0f, 1.0f, 0.0f)};
    for (int k = 0; k < 4; ++k)
    {
        // Each corner is copied as three packed floats, so the element at slot k must hold exactly
        // 12 bytes of position.
        const float xyz[3] = {corners[k].x, corners[k].y, corners[k].z};
        std::memcpy(positions->GetElement(k), xyz, sizeof(xyz));
    }
    // The write access is released before the index interface is built, so every access taken is
    // returned before the mesh gets the buffers.
    vertices->ReleaseVertexAccess(positions);
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_STATIC, 6));
    const int triangles[6] = {0, 1, 2, 0, 2, 3};
    VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
    // The six ints are copied straight into mData, so each index occupies the size of an int.
    std::memcpy(access->mData, triangles, sizeof(triangles));
    indices->ReleaseIndexAccess(access);
    SmartPointer<LMesh> mesh(new LMesh(indices, vertices));
    // The bound is fitted only after the corners are written; fitted earlier, it would enclose
    // whatever the interface held before.
    mesh->UpdateModelBound();
    return mesh;
}

SmartPointer<LockableEffect> TexturedLockableEffect(int textures, int activeTransforms, int vertexQuantity)
{
    SmartPointer<LockableEffect> effect(new LockableEffect);
    // With textures 3 and activeTransforms 1, the transforms come out as active, inactive,
    // inactive. A count of zero or less leaves both lists empty.
    for (int i = 0; i < textures; ++i)
    {
        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
        TextureTransform transform;
        transform.mActive = i < activeTransforms ? 1 : 0;
        effect->mTransforms.Append(transform);
    }
    // The default quantity 0 sets no vertex interface, so the effect then has no texture
    // coordinates of its own.
    if (vertexQuantity > 0)
    {
        SmartPointer<VertexDeclaration> uvs(new VertexDeclaration);
        uvs->AddElement(6, 1, 0, VertexDeclaration::USAGE_STREAM, String("uv"));
        effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(uvs, vertexQuantity)));
    }
    return effect;
}

WM3_IMPLEMENT_RTTI(TestInstanceMesh, InstanceMesh, "Wm3.TestInstanceMesh");
WM3_IMPLEMENT_FACTORY(TestInstanceMesh);

bool CountingController::Update(double applicationTime)
{
    // Updates the base controller refuses are passed on as false and not counted.
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    ++mUpdates;
    return true;
}

bool CountingController::PrepareForDraw(Camera* camera)
{
    // Counted before delegating, so every call counts whatever the base answers.
    ++mPrepares;
    return Controller::PrepareForDraw(camera);
}

// The counter belongs to the caller and must outlive every hook call made on this controller.
ScriptedController::ScriptedController(int* calls, std::function<void()> edit)
    : mCalls(calls),
      mEdit(std::move(edit))
{
}

bool ScriptedController::Update(double)
{
    return Run();
}

bool ScriptedController::UpdateForViewer(Camera*)
{
    return Run();
}

bool ScriptedController::PrepareForDraw(Camera*)
{
    return Run();
}

bool ScriptedController::Run()
{
    // The edit is moved out and mEdit cleared before it runs. It therefore runs at most once, and
    // a hook it triggers on this controller finds no edit to run. The local copy keeps the
    // callable alive while it runs.
    const std::function<void()> edit = std::exchange(mEdit, nullptr);
    if (edit)
    {
        edit();
    }
    ++*mCalls;
    // mActive is read after the edit, so an edit that changes it shows up in the result of this
    // very call.
    return mActive;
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
    // The frustum runs from -1 to 1 on both sides at near 1 and far 100, so a quad of half side 1
    // at z = -10 lies well inside it.
    mCamera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    // The world frame is updated here, once, so each draw uses the camera in its current place.
    mCamera->UpdateGeometricState(0.0, true);
}

std::vector<const void*> SceneRig::DrawnGeometries(Spatial* spatial)
{
    // Calls are cleared first, so the list holds only this draw.
    mRenderer.ClearCalls();
    mRenderer.BeginScene(mCamera);
    spatial->OnDraw(&mRenderer, 0);
    mRenderer.EndScene();
    std::vector<const void*> drawn;
    for (const Call& call : mRenderer.GetCalls())
    {
        // Only calls named exactly "DrawElements" are kept, in the order drawn. Calls under any
        // other name, such as "DrawElements2", are dropped.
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
    // The count is taken before the records are freed. The caller gets only the number, never the
    // records.
    const std::size_t count = static_cast<std::size_t>(results.GetQuantity());
    for (int i = 0; i < results.GetQuantity(); ++i)
    {
        delete results[i];
    }
    return count;
}

}
