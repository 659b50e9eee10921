#pragma once

#include "foundation/math/ColorRGB.h"
#include "foundation/math/Transformation.h"
#include "scene/geometry/TriMesh.h"

namespace Wm3
{

class Camera;
class Effect;
class FloatArray;
class IntArray;
class Vector2fArray;

// A triangle mesh that draws the particles of application-filled arrays as quads
// rebuilt for the renderer's camera at every draw: corners 0 to 3 of particle j are
// vertices 4j to 4j + 3, and the index array holds two triangles per quad. The
// orientation chooses the quads:
//   0: squares facing the camera;
//   1: streaks along the particle's screen motion (its previous position is the
//      position less its velocity);
//   2: streaks along the motion the camera's movement adds as well;
//   3: quads stretched along the velocity.
// Positions and velocities are world values: the quads are built in the mesh's
// frame, d = W^T (p - T). The colours come from a ramp between the dark and the
// bright colour by the particle's light factor, the coordinates from the tile of
// its sprite frame. The drawing effect is a clone of the template effect with
// colours and coordinates of its own.
//
// Every step reads no particle past any array it uses, past a quarter of the
// vertices or a sixth of the index array's room, and a step whose array is
// missing is skipped.
//
// Record, after the TriMesh part: the size factor (float), the active quantity
// (int32), the ids of the positions, the sizes and the template effect.
class Particles : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum Orientation
    {
        CAMERA_FACING,
        OBJECT_STREAK,
        CAMERA_STREAK,
        VELOCITY_STRETCHED
    };

    Particles();
    ~Particles() override;

    // UVs, colours, the model bound from the positions, the quads, the camera
    // frame remembered, then the model state with its normals; nothing without a
    // camera.
    void GenerateQuads(Camera* camera);
    Effect* GetTemplateEffect() const { return mTemplateEffect; }

    // Names effect i of the alternatives name + "-TEffect-" + i.
    void SetName(const String& name) override;
    // Keeps the effect as the template (null only clears it) and draws with a
    // clone that has a colour per corner and the quads' coordinates.
    void AddEffect(Effect* effect) override;
    // Nothing during a shadow map's depth pass when the mesh casts no shadow;
    // otherwise the quads for the renderer's camera, then the geometry's drawing.
    void Draw(Renderer* renderer, int flag) override;

    // TriMesh's + 156.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // TriMesh's + 20.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<Vector3fArray> mParticlePositions;
    SmartPointer<Vector3fArray> mParticleVelocities;
    SmartPointer<FloatArray> mParticleAlphas;
    SmartPointer<FloatArray> mParticleSizes;
    // 0 dark, 1 bright.
    SmartPointer<FloatArray> mParticleLights;
    SmartPointer<IntArray> mParticleFrames;
    // Four corner coordinates per particle: the drawing effect's first set.
    SmartPointer<Vector2fArray> mParticleUVs;
    // Multiplies every size.
    float mSizeFactor = 0.0f;
    int mOrientation = CAMERA_FACING;
    ColorRGB mDarkColor{0.0f, 0.0f, 0.0f};
    ColorRGB mBrightColor{0.0f, 0.0f, 0.0f};
    bool mAlphaModulatesColor = false;
    int mActiveQuantity = 0;
    // The camera's world frame at the last build.
    Transformation mPreviousCamera;
    // The screen streak's length factor.
    double mStreakScale = 0.0;
    // Sprite-sheet frames per row and the coordinate size of one frame; one
    // frame per row leaves the coordinates alone.
    int mFramesPerRow = 0;
    float mFrameWidth = 0.0f;
    float mFrameHeight = 0.0f;

protected:
    // TriMesh's answer, then the positions and the sizes.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    void PrepareEffect();
    void WriteFrameUVs(int particles);
    void WriteColors(int particles);
    // Each answers the quads built.
    int BuildCameraFacing(const Camera& camera, int particles);
    int BuildStretched(const Camera& camera, int particles);
    int BuildStreaks(const Camera& camera, int particles);
    // The particles every step may draw: the active quantity within a quarter of
    // the vertices and a sixth of the index array's room.
    int GetDrawableParticles() const;

    SmartPointer<Effect> mTemplateEffect;
};

}

WM3_REGISTER_CLASS(Wm3::Particles);
