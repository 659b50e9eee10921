#pragma once

#include "scene/geometry/Geometry.h"

namespace Wm3
{

class ColorRGBAArray;
class Vector2fArray;

// A small piece of geometry laid on a surface (a mark, a track, a splat), gathered
// with others into a decal mesh. Its vertices, and so its model bound, are in world
// coordinates: the decal meshes copy the positions unchanged and test the model
// bound against the camera; the decal's own world transformation and world bound
// are not used. Its flags tell the decal meshes how old it is, whether it may be
// dropped, and whether it must be written again.
//
// Record, after the Geometry part: int32 sequence number; one byte each kept,
// changed and hidden; the ids of the texture coordinates and the colours.
class Decal : public Geometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Decal();
    ~Decal() override;

    // Whether a decal mesh may copy the decal: true without indices or when each
    // index names one of its vertices. Otherwise false after logging "%s: '%s'
    // drops decal '%s', whose indices do not fit its %d vertices" with the
    // operation and the mesh's name; the mesh then drops the decal.
    bool CheckIndices(const char* operation, const String& meshName) const;

    // Geometry's + 16.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Geometry's part, then the texture coordinates and the colours.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Geometry's + 15.
    int GetDiskSize(const StreamVersion& version) const override;

    // One pair, or one colour, per vertex; either may be missing.
    SmartPointer<Vector2fArray> mTextureCoordinates;
    SmartPointer<ColorRGBAArray> mColors;
    // Age order, compared as unsigned: the lower is the older.
    int mSequenceNumber = 0;
    // Never dropped to make room.
    bool mKept = false;
    // Outside the camera's view at the last test; not saved.
    bool mCulled = false;
    // Must be written again while visible.
    bool mChanged = false;
    // Left out of the last build, so that it is written when it becomes visible.
    bool mHidden = true;
};

}

WM3_REGISTER_CLASS(Wm3::Decal);
