#pragma once

#include "foundation/core/Array.h"
#include "foundation/resource/Controller.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/graph/Light.h"

namespace Wm3
{

class GroundQuery;
class LShadowMesh;
class ShadowProjection;
class VertexAccess;

// Makes the shadow of lockable casters in its LShadowMesh, through the mesh's
// vertex interface: the ground plane under the mesh's reference point, the
// casters' active vertices projected along the light onto it (caster after
// caster, from vertex 0 on, at most the mesh's active vertex count) and draped
// over a 4 x 4 grid of ground heights. With fade distances, the shadow fades
// with the camera's distance from the first caster through the alphas of the
// mesh's material and is made for each viewer while it shows; without them, at
// every time step. The height offset, the ground query, the casters, the choice
// of the 4-wide path and the full-strength alphas are the application's.
//
// Record, after the Controller part: the light's id; int32 n and n caster ids;
// a 4-byte word for the ground query, written 0 and ignored when read; floats
// fade near and far distance. Casters are linked when they name loaded lockable
// geometries; others are dropped.
class LShadowMeshController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    LShadowMeshController();
    ~LShadowMeshController() override;

    void SetHeightOffset(float offset) { mHeightOffset = offset; }
    // Not owned; without one the shadow is not made.
    void SetGroundQuery(GroundQuery* query) { mGroundQuery = query; }
    // The 4-wide path applies every caster's transformation, the identity too.
    void SetVectorized(bool vectorized) { mVectorized = vectorized; }
    void SetCasters(const Array<SmartPointer<LockableGeometry>>& casters) { mCasters = casters; }
    int GetCasterQuantity() const { return mCasters.GetQuantity(); }
    LockableGeometry* GetCaster(int i) const { return mCasters[i]; }
    // The ambient, diffuse and specular alphas of the material at full strength.
    void SetFadeAlphas(float ambient, float diffuse, float specular);

    // Controller's test; then, without fade distances, the shadow (Update()),
    // with them true.
    bool Update(double applicationTime) override;
    // With fade distances and active: s = 1 - (d - near) / (far - near) clamped
    // into [0, 1], d the camera's distance from the first caster (a step at equal
    // distances: 1 nearer, 0 from there on); the material's alphas become the full
    // ones times s and the shadow is made while s > 0. True then; false without
    // fade distances or a viewer, while inactive, without casters or for another
    // object.
    bool UpdateForViewer(Camera* viewer) override;

    // Makes the shadow. False, the mesh's vertices left as they were, for another
    // object, without casters, light, ground query or reference point, for an
    // ambient light, and for a ground point or normal that is not finite; when no
    // plane ray meets the ground, after the info lines "%s: no ground collision"
    // (the mesh's name) and "  ref %f %f %f" (the reference point); when the
    // positions cannot be written, after the info line
    // "LShadowMeshController::Update: could not obtain vertexaccessto shadowmesh".
    // The model bound is fitted to all projected points, those kept from before
    // included.
    bool Update();

    // Controller's + 80.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Controller's part, then the light.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 20 + 4 per caster.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<Light> mLight;
    // Both 0: no fading.
    float mFadeNearDistance = 0.0f;
    float mFadeFarDistance = 0.0f;

private:
    bool UpdateShadow(LShadowMesh& mesh, VertexAccess& positions);
    bool GetReferencePoint(const LShadowMesh& mesh, Vector3f& reference) const;
    bool GetLightDirection(const Vector3f& reference, Vector3f& direction) const;
    // Fills the projected points from 0 on, 4-wide when vectorized; answers how
    // many.
    int ProjectCasters(ShadowProjection& projection);
    void DrapeOverGround(ShadowProjection& projection, const Vector3f& reference, VertexAccess& positions,
        int quantity);
    bool IsFading() const { return mFadeNearDistance != 0.0f || mFadeFarDistance != 0.0f; }

    float mHeightOffset = 0.0f;
    Array<SmartPointer<LockableGeometry>> mCasters{0, 1};
    GroundQuery* mGroundQuery = nullptr;
    bool mVectorized = false;
    Array<Vector3f> mProjectedPoints{0, 1};
    float mFadeAlphas[3] = {1.0f, 1.0f, 1.0f};
};

}

WM3_REGISTER_CLASS(Wm3::LShadowMeshController);
