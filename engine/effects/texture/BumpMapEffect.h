#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

class Light;
class TriMesh;

// Bump mapping with one light (Renderer::DrawBumpMap): texture 0 is the base
// texture, texture 1 the normal map, further textures follow them; coordinate set
// 0 gives the tangents, and the RGB colours receive each vertex's light vector in
// tangent space, computed before every draw.
//
// Record: Effect's, then the light's id.
class BumpMapEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    BumpMapEffect();
    ~BumpMapEffect() override;

    // Writes the light vector of each of the mesh's vertices, (l + 1) / 2 per
    // component, into the RGB colours; a vertex shared by several triangles keeps
    // the vector of the first one in index order that reaches it (a computed
    // (0, 0, 0) is computed again). A light that is not directional, point or spot
    // leaves the colours untouched; so does a mesh without vertices, or with fewer
    // colours or UVs of set 0 than vertices, which logs a line. Without normals, or
    // without indices that fit the vertices, the colours are cleared.
    void ComputeLightVectors(TriMesh* mesh);

    SmartPointer<Effect> Clone() override;
    // Effect's, then the light (shared).
    void CopyTo(Effect* target) override;

    // Effect's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Effect's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<Light> mLight;

protected:
    // Effect's answer, then the light's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;
};

}

WM3_REGISTER_CLASS(Wm3::BumpMapEffect);
