#pragma once

#include "scene/decal/Decal.h"
#include "scene/geometry/TriMesh.h"

namespace Wm3
{

// Many decals drawn as one triangle mesh. Its controller rebuilds it every frame
// from the decals the camera sees (AppendGeometry) and then makes room
// (RemoveOldestDecal); the arrays' maximum quantities bound what one build holds.
//
// Record, after the TriMesh part: int32 maximum decal quantity, int32 decal count
// n, an int32 stored value, the ids of the texture coordinates and the colours,
// and n decal ids. Decals are linked when the ids name loaded decals; others are
// dropped, so a save writes as many ids as it counts.
class DecalMesh : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    DecalMesh();
    ~DecalMesh() override;

    // Appends the decal at the end of the list; nothing for null.
    void AddDecal(Decal* decal);
    int GetDecalQuantity() const { return mDecals.GetQuantity(); }
    Decal* GetDecal(int i) const { return mDecals[i]; }

    // Appends the decal's vertices after the mesh's, with its texture coordinates,
    // normals and colours where both the mesh and the decal have them, and its
    // indices moved past the mesh's vertices. All or nothing: nothing changes
    // unless the mesh has vertices and indices, every array written holds the
    // result, every array read holds the decal's vertices, and the decal's
    // indices name only vertices it has.
    void AppendGeometry(const Decal& decal);
    // Drops every decal whose indices name vertices it does not have, each with
    // its line (Decal::CheckIndices); the controller does this before a build.
    void DropUnfitDecals();
    // Above the maximum decal quantity, drops the oldest (lowest sequence number,
    // unsigned, the first of equal ones) of the culled decals that are not kept;
    // one per call.
    void RemoveOldestDecal();

    // TriMesh's + 24 + 4 per decal.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // TriMesh's part, the texture coordinates, the colours and every decal.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // TriMesh's + 20 + 4 per decal.
    int GetDiskSize(const StreamVersion& version) const override;

    int mMaxDecalQuantity = 0;
    // Kept in the record; nothing reads it.
    int mStoredValue = 0;
    SmartPointer<Vector2fArray> mTextureCoordinates;
    SmartPointer<ColorRGBAArray> mColors;

private:
    // Oldest first as added; after a load, in file order.
    Array<SmartPointer<Decal>> mDecals{0, 16};
};

}

WM3_REGISTER_CLASS(Wm3::DecalMesh);
