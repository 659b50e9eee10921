/*
 * Bump mapping with one light. Before a draw, ComputeLightVectors writes each vertex's light
 * direction, expressed in a tangent frame built from the normals and coordinate set 0, into the
 * effect's RGB colours. The light is held by reference and takes part in Clone, the name searches
 * and streaming. Streaming runs Load first, which queues the light's id. Link then resolves that
 * id and refuses a light that Join rejects. Register and Save cover the outgoing side.
 */
#include "effects/texture/BumpMapEffect.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/renderer/Renderer.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(BumpMapEffect, Effect, "Wm3.BumpMapEffect");
WM3_IMPLEMENT_FACTORY(BumpMapEffect);

namespace
{

// Edge lengths, texture-coordinate differences and determinants below this count as degenerate.
constexpr float EPSILON = 1e-6f;

bool IsZero(const ColorRGB& color)
{
    // The comparison is exact because cleared colours are assigned literal zeros, which marks a
    // vertex not yet computed.
    return color.r == 0.0f && color.g == 0.0f && color.b == 0.0f;
}

}

BumpMapEffect::BumpMapEffect()
{
    mDraw = &Renderer::DrawBumpMap;
}

BumpMapEffect::~BumpMapEffect() = default;

void BumpMapEffect::ComputeLightVectors(TriMesh* mesh)
{
    if (!mesh || !mLight)
    {
        return;
    }
    const int type = mLight->mType;
    Vector3f light;
    // A directional light's vector points toward the light and is the same for every vertex.
    if (type == Light::LT_DIRECTIONAL)
    {
        light = -mLight->GetDirection();
    }
    else if (type == Light::LT_POINT || type == Light::LT_SPOT)
    {
        // For point and spot lights this is the light's offset from the mesh origin; each vertex's
        // own offset is subtracted later.
        light = mLight->mWorld.GetTranslate() - mesh->mWorld.GetTranslate();
    }
    else
    {
        return;
    }
    // This brings the vector into the mesh's model space, where positions and normals are. Since
    // the mesh translation was already subtracted, a point light ends up as its model-space
    // position.
    light = mesh->mWorld.InvertVector(light);
    if (!mesh->mVertices)
    {
        LogError("BumpMapEffect::ComputeLightVectors: '%s' has no vertices", mesh->GetName().GetText());
        return;
    }

    const int vertexQuantity = mesh->mVertices->GetQuantity();
    // Only coordinate set 0 is used; an effect with no coordinate sets is treated as missing them.
    const Vector2fArray* uvs = mUVs.GetQuantity() > 0 ? mUVs[0].Get() : nullptr;
    // These counts are checked before anything is written, so the loops below index only within
    // the arrays.
    if (!mColorRGBs || mColorRGBs->GetQuantity() < vertexQuantity || !uvs || uvs->GetQuantity() < vertexQuantity)
    {
        LogError("BumpMapEffect::ComputeLightVectors: '%s' needs a light-vector colour and a coordinate of set 0 "
                 "for each of the %d vertices of '%s'",
            GetName().GetText(), vertexQuantity, mesh->GetName().GetText());
        return;
    }
    ColorRGB* colors = mColorRGBs->GetData();
    // The clear has two uses. It lets the zero test below find vertices not yet reached, and it
    // leaves zeros behind when the normals or indices check returns early.
    for (int v = 0; v < vertexQuantity; ++v)
    {
        colors[v] = ColorRGB(0.0f, 0.0f, 0.0f);
    }
    const Vector3fArray* normalArray = mesh->mNormals;
    if (!normalArray || normalArray->GetQuantity() < vertexQuantity || !mesh->IndicesFit())
    {
        return;
    }
    const Vector3f* positions = mesh->mVertices->GetData();
    const Vector3f* normals = normalArray->GetData();
    const Vector2f* coordinates = uvs->GetData();
    const int* indices = mesh->mIndices->GetData();
    const int triangles = mesh->GetTriangleQuantity();
    for (int t = 0; t < triangles; ++t)
    {
        const int* corner = indices + 3 * t;
        for (int c = 0; c < 3; ++c)
        {
            const int v = corner[c];
            if (!IsZero(colors[v]))
            {
                continue;
            }
            // next and prev are the other two corners in winding order: for corner 2 of triangle
            // (a, b, d), next is a and prev is b.
            const int next = corner[(c + 1) % 3];
            const int prev = corner[(c + 2) % 3];
            const Vector3f& normal = normals[v];
            const Vector3f edge1 = positions[next] - positions[v];
            const Vector3f edge2 = positions[prev] - positions[v];
            const ColorRGB rawNormal(normal.x, normal.y, normal.z);
            // With a zero-length edge there is no tangent, so the normal is stored as it is,
            // without the (l + 1) / 2 encoding.
            if (edge1.Length() < EPSILON || edge2.Length() < EPSILON)
            {
                colors[v] = rawNormal;
                continue;
            }
            const float du1 = coordinates[next].x - coordinates[v].x;
            const float dv1 = coordinates[next].y - coordinates[v].y;
            const float du2 = coordinates[prev].x - coordinates[v].x;
            const float dv2 = coordinates[prev].y - coordinates[v].y;
            Vector3f tangent;
            // This solves edge1 = T·du1 + B·dv1 and edge2 = T·du2 + B·dv2 for T; eliminating B
            // gives T = (edge2·dv1 − edge1·dv2) / (du2·dv1 − dv2·du1).
            if (std::fabs(dv1) >= EPSILON)
            {
                const float det = du2 * dv1 - dv2 * du1;
                if (std::fabs(det) < EPSILON)
                {
                    colors[v] = rawNormal;
                    continue;
                }
                tangent = (edge2 * dv1 - edge1 * dv2) / det;
            }
            else if (std::fabs(du1) >= EPSILON)
            {
                tangent = edge1 / du1;
            }
            else
            {
                colors[v] = rawNormal;
                continue;
            }
            // This removes the tangent's component along the normal, which is an exact projection
            // when the normal has unit length.
            tangent -= normal * tangent.Dot(normal);
            tangent.Normalize();
            // The cross product completes the frame; the order tangent × normal fixes the
            // binormal's sign.
            Vector3f binormal = tangent.Cross(normal);
            binormal.Normalize();
            // For point and spot lights the vector runs from this vertex to the light's
            // model-space position.
            Vector3f toLight = type == Light::LT_DIRECTIONAL ? light : light - positions[v];
            toLight.Normalize();
            // Each component is mapped from [-1, 1] to [0, 1]: for example, a light straight along
            // the normal gives (0.5, 0.5, 1).
            colors[v] = ColorRGB((tangent.Dot(toLight) + 1.0f) * 0.5f, (binormal.Dot(toLight) + 1.0f) * 0.5f,
                (normal.Dot(toLight) + 1.0f) * 0.5f);
        }
    }
}

SmartPointer<Effect> BumpMapEffect::Clone()
{
    SmartPointer<Effect> clone(new BumpMapEffect);
    // The clone shares the same light, not a copy of it.
    CopyTo(clone);
    return clone;
}

void BumpMapEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    if (auto* effect = DynamicCast<BumpMapEffect>(target))
    {
        effect->mLight = mLight;
    }
}

Object* BumpMapEffect::SearchObjectByName(const String& name)
{
    if (Object* found = Effect::SearchObjectByName(name))
    {
        return found;
    }
    // The light is searched only when the base effect finds nothing.
    return NameSearch::Find(mLight, name);
}

void BumpMapEffect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Effect::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mLight, name, objects);
}

int BumpMapEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 4;
}

void BumpMapEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    std::uint32_t id = 0;
    // Effect::Load queued its ids first, and Link reads them back in that order with
    // GetNextLinkId, so this id comes after all of the base effect's.
    stream.Read4(id);
    record.AddLinkId(id);
}

void BumpMapEffect::Link(Stream& stream, LinkRecord& record)
{
    Effect::Link(stream, record);
    // The result is null when the id resolves to no object or to an object that is not a Light.
    Light* light = DynamicCast<Light>(stream.FindLinkedObject(record.GetNextLinkId()));
    // A light that would hold this effect (as its own effect) stays empty: the
    // name searches would never end.
    if (light && !stream.Join(this, light, "BumpMapEffect::Link", "light"))
    {
        light = nullptr;
    }
    if (light != mLight.Get())
    {
        mLight = light;
    }
}

bool BumpMapEffect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Effect::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mLight)
    {
        // The light is registered with this effect as its parent, after the base effect's objects.
        stream.Register(mLight, this, nullptr);
    }
    return true;
}

void BumpMapEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    stream.WriteObjectPointer(mLight);
}

int BumpMapEffect::GetDiskSize(const StreamVersion& version) const
{
    // These are the 4 bytes of the light's id that Load reads back with Read4.
    return Effect::GetDiskSize(version) + 4;
}

}
