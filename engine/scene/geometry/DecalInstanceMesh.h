#pragma once

#include "foundation/math/Transformation.h"
#include "scene/geometry/InstanceMesh.h"

namespace Wm3
{

class FloatArray;
class IntArray;
class VertexAccess;

// Many small textured quads, one per instance, drawn with one draw call. Every
// draw rebuilds them for the camera in the mesh's lockable buffers, four vertices
// per quad (the index buffer holds the two triangles of every quad; its active
// quantity becomes six per quad drawn):
//   mode 0: squares facing the camera;
//   mode 1: streaks along the instance's screen motion (its previous position is
//           the position less its second vector);
//   mode 2: streaks along the motion the camera's movement adds as well;
//   mode 3: quads stretched along the instance's axis (its second vector).
// Instances come from InstanceMesh: the positions (world space, first array),
// the colour parameters (third array) and the alphas (fourth array), all floats;
// the colour parameter runs from the first colour to the second. The first two
// range values are the near and far fade values, compared with squared distances
// to the camera. Atlas coordinates (texture set 0) and colours go to the vertex
// streams of the first lockable effect.
//
// Record, after the InstanceMesh part: size scale, mode, frame count (int32,
// read by the particle systems only), premultiplied (1 byte), tiles per row
// (int32), tile width and height (floats), then the ids of the sizes, the tiles
// and the second vectors. The file is outside input: every step writes no more
// quads than the vertex and index buffers and the arrays it reads hold, and a
// mode outside 0 to 3 builds none.
class DecalInstanceMesh : public InstanceMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum Mode
    {
        CAMERA_FACING,
        OBJECT_STREAK,
        CAMERA_STREAK,
        AXIS_ALIGNED
    };

    DecalInstanceMesh();
    // The vertex interface holds four positions per quad, the index interface
    // the two triangles of every quad.
    DecalInstanceMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface);
    ~DecalInstanceMesh() override;

    // Rebuilds the quads, their atlas coordinates and colours for the camera; the
    // hidden flag of every instance without a quad is set, of the others cleared.
    // Nothing without a camera.
    void UpdateInstances(Camera* camera) override;

    // InstanceMesh's + 116.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // InstanceMesh's + 37.
    int GetDiskSize(const StreamVersion& version) const override;

    // Per instance: the axis (mode 3) or the motion in the last step (modes 1, 2).
    SmartPointer<Vector3fArray> mSecondVectors;
    SmartPointer<FloatArray> mSizes;
    SmartPointer<IntArray> mTiles;
    float mSizeScale = 1.0f;
    int mMode = CAMERA_FACING;
    // Frames of the sprite sheet, for whoever picks the tiles.
    int mFrameCount = 1;
    // Colours multiplied by their alpha, without the distance fade.
    bool mPremultiplied = false;
    // 1: no atlas coordinates are written.
    int mTilesPerRow = 1;
    float mTileWidth = 1.0f;
    float mTileHeight = 1.0f;
    // The camera's world frame at the last update.
    Transformation mPreviousCameraFrame;

private:
    // The quad builders: each answers the quads written, at most maxQuads.
    int BuildCameraFacing(const Camera& camera, VertexAccess& access, int instances, int maxQuads);
    int BuildAxisAligned(const Camera& camera, VertexAccess& access, int instances, int maxQuads);
    int BuildStreaks(const Camera& camera, VertexAccess& access, int instances, int maxQuads);
    void WriteAtlasCoordinates(int instances);
    void WriteColors(const Camera& camera, int instances);
    // The instances every mode may read: within the flags, the positions and the
    // sizes, and in modes 1 to 3 the second vectors.
    int GetUsableInstances() const;
};

}

WM3_REGISTER_CLASS(Wm3::DecalInstanceMesh);
