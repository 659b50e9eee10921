/*
 * Builds one lockable mesh from a list of decals each frame. UpdateVisibleDecals first drops the
 * decals with unfit indices. CullDecals then tests each decal against the camera and adds up what
 * fits the buffers. When a build is needed, GetAccesses locks write ranges of exactly those
 * totals, WriteDecals copies the visible decals one after another with shifted indices, and
 * ReleaseAccesses unlocks every range. Decals carry mCulled and mHidden from one pass to the next,
 * and that decides whether the following frame rebuilds.
 */
#include "scene/decal/DecalLMesh.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DecalLMesh, LMesh, "Wm3.DecalLMesh");
WM3_IMPLEMENT_FACTORY(DecalLMesh);

namespace
{

// The streams a build writes: semantic (index 0) and the bytes each vertex needs.
constexpr int POSITIONS = 0;
constexpr int NORMALS = 3;
constexpr int COLORS = 4;
// Asked of the effect's vertex interface, not of the mesh's.
constexpr int TEXTURE_COORDINATES = 6;

// An access whose elements hold at least the bytes, else null (handed back).
VertexAccess* Wide(VertexInterface& vertices, VertexAccess* access, int bytes)
{
    // A narrower element would be overrun by the fixed-size memcpy in WriteDecals, so the access
    // is handed back and counted as refused.
    if (access && VertexDeclaration::GetTypeSize(access->mElementType) < bytes)
    {
        vertices.ReleaseVertexAccess(access);
        return nullptr;
    }
    return access;
}

std::uint32_t PackComponent(float value)
{
    // NaN packs as 0.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // For example, 0.5 gives 127.5, which truncates to 127, and 1.0 gives 255, so every component
    // fits in 8 bits.
    return static_cast<std::uint32_t>(clamped * 255.0f);
}

}

// Every pointer starts null, so ReleaseAccesses can run after a partial grant and pass the ranges
// never granted as null.
struct DecalLMesh::Accesses
{
    // Kept so that the texture coordinate range goes back to the interface that granted it.
    VertexInterface* mEffectVertices = nullptr;
    VertexAccess* mPositions = nullptr;
    VertexAccess* mIndices = nullptr;
    VertexAccess* mTextureCoordinates = nullptr;
    VertexAccess* mNormals = nullptr;
    VertexAccess* mColors = nullptr;
};

void DecalLMesh::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeInt, &DecalLMesh::mMaxDecalQuantity>(type, "MaxDecalQuantity", 0);
    DeclareClassAttribute<AttributeBool, &DecalLMesh::mUseNormals>(type, "UseNormals", 1);
    DeclareClassAttribute<AttributeBool, &DecalLMesh::mUseVertexColor>(type, "UseVertexColor", 2);
    DeclareClassAttribute<AttributeDoubleLinkedList, &DecalLMesh::mDecals>(type, "DecalDoubleLinkedList", 3);
    DeclareClassAttribute<AttributeBool, &DecalLMesh::mHasTexture>(type, "HasTexture", 4);
}

DecalLMesh::DecalLMesh() = default;

DecalLMesh::DecalLMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface)
    : LMesh(indexInterface, vertexInterface)
{
}

DecalLMesh::~DecalLMesh() = default;

void DecalLMesh::AddDecal(Decal* decal)
{
    if (decal)
    {
        // The list holds generic objects, so the decal is wrapped. List order is the order of
        // writing.
        mDecals.Append(SmartPointer<Object>(decal));
    }
}

std::uint32_t DecalLMesh::PackColor(const ColorRGBA& color, bool colorOrder)
{
    const std::uint32_t red = PackComponent(color.r);
    const std::uint32_t blue = PackComponent(color.b);
    // For example, opaque red (1, 0, 0, 1) packs as 0xFFFF0000, or as 0xFF0000FF with colorOrder.
    return PackComponent(color.a) << 24 | (colorOrder ? blue : red) << 16 | PackComponent(color.g) << 8 |
        (colorOrder ? red : blue);
}

void DecalLMesh::UpdateVisibleDecals(Camera* camera)
{
    // Clearing mVisible makes Draw skip the mesh.
    if (mDecals.GetQuantity() == 0 || !mVertexInterface || !mIndexInterface || !camera)
    {
        mVisible = false;
        return;
    }
    // Runs before counting, so that WriteDecals can shift every remaining index without reaching
    // past its own decal's vertices.
    DropUnfitDecals();
    int vertexTotal = 0;
    int indexTotal = 0;
    const bool rebuild = CullDecals(camera, vertexTotal, indexTotal);
    // CullDecals may have set mVisible even though nothing fitted, so it is cleared here.
    if (vertexTotal == 0 || indexTotal == 0)
    {
        mVisible = false;
        return;
    }
    // Without a rebuild, the buffers keep the last write and mVisible stays as CullDecals left it.
    if (!rebuild)
    {
        return;
    }
    mVisible = true;
    mVertexInterface->SetActiveQuantity(vertexTotal);
    mIndexInterface->SetActiveQuantity(indexTotal);
    Accesses accesses;
    if (!GetAccesses(vertexTotal, indexTotal, accesses))
    {
        LogError("DecalMesh: failed to get vertex access");
        // Released even on failure, because some of the ranges may have been granted.
        ReleaseAccesses(accesses);
        return;
    }
    WriteDecals(accesses);
    ReleaseAccesses(accesses);
    // Runs after WriteDecals has fitted mModelBound to the written decals.
    UpdateWorldBound();
}

void DecalLMesh::DropUnfitDecals()
{
    for (auto* node = mDecals.GetHead(); node;)
    {
        // Objects other than decals stay in the list untouched.
        const auto* decal = DynamicCast<Decal>(node->mValue.Get());
        if (decal && !decal->CheckIndices("DecalLMesh::UpdateVisibleDecals", GetName()))
        {
            // Remove hands back the following node, so the walk skips nothing.
            node = mDecals.Remove(node);
        }
        else
        {
            node = node->mNext;
        }
    }
}

bool DecalLMesh::CullDecals(Camera* camera, int& vertexTotal, int& indexTotal)
{
    const int vertexRoom = mVertexInterface->GetMaxQuantity();
    const int indexRoom = mIndexInterface->GetMaxQuantity();
    bool rebuild = false;
    for (auto* node = mDecals.GetHead(); node; node = node->mNext)
    {
        auto* decal = DynamicCast<Decal>(node->mValue.Get());
        if (!decal)
        {
            continue;
        }
        // The plane state is saved and restored, so each decal is tested from the same active
        // planes whatever IsCulled leaves behind.
        const std::uint32_t planes = camera->GetPlaneState();
        decal->mCulled = camera->IsCulled(decal->mModelBound);
        camera->SetPlaneState(planes);
        if (decal->mCulled)
        {
            continue;
        }
        // Set for any decal in view, even one that then does not fit.
        mVisible = true;
        // Decided before the fit test, so a visible decal that does not fit can still force a
        // rebuild.
        rebuild = rebuild || decal->mHidden || decal->mChanged;
        const int vertices = decal->mVertices ? decal->mVertices->GetQuantity() : -1;
        const int indices = decal->mIndices ? decal->mIndices->GetQuantity() : -1;
        // For example, with room for 100 vertices, decals of 60, 50 and 40 vertices take 60, mark
        // the second culled (110 > 100), then take the third (100). A decal missing its vertex or
        // index array counts as -1 and is marked culled.
        if (vertices >= 0 && indices >= 0 && vertexTotal + vertices <= vertexRoom && indexTotal + indices <= indexRoom)
        {
            vertexTotal += vertices;
            indexTotal += indices;
        }
        else
        {
            decal->mCulled = true;
        }
    }
    return rebuild;
}

bool DecalLMesh::GetAccesses(int vertexTotal, int indexTotal, Accesses& accesses)
{
    VertexInterface& vertices = *mVertexInterface;
    accesses.mPositions = Wide(vertices,
        vertices.GetVertexAccessRange(VertexInterface::WRITE, POSITIONS, 0, 0, vertexTotal), 3 * sizeof(float));
    accesses.mIndices = mIndexInterface->GetIndexAccessRange(IndexInterface::WRITE, 0, indexTotal);
    bool granted = accesses.mPositions && accesses.mIndices;
    if (mHasTexture)
    {
        const LockableEffect* effect = GetLockableEffect();
        accesses.mEffectVertices = effect ? effect->GetVertexInterface() : nullptr;
        if (accesses.mEffectVertices)
        {
            accesses.mTextureCoordinates = Wide(*accesses.mEffectVertices,
                accesses.mEffectVertices->GetVertexAccessRange(VertexInterface::WRITE, TEXTURE_COORDINATES, 0, 0,
                    vertexTotal),
                2 * sizeof(float));
        }
        // When a texture is wanted, a missing effect or effect interface refuses the whole build.
        granted = granted && accesses.mTextureCoordinates;
    }
    if (mUseNormals)
    {
        accesses.mNormals = Wide(vertices,
            vertices.GetVertexAccessRange(VertexInterface::WRITE, NORMALS, 0, 0, vertexTotal), 3 * sizeof(float));
        granted = granted && accesses.mNormals;
    }
    if (mUseVertexColor)
    {
        accesses.mColors = Wide(vertices,
            vertices.GetVertexAccessRange(VertexInterface::WRITE, COLORS, 0, 0, vertexTotal), sizeof(std::uint32_t));
        granted = granted && accesses.mColors;
    }
    return granted;
}

void DecalLMesh::ReleaseAccesses(Accesses& accesses)
{
    // Each range goes back to the interface that granted it.
    mVertexInterface->ReleaseVertexAccess(accesses.mPositions);
    mVertexInterface->ReleaseVertexAccess(accesses.mNormals);
    mVertexInterface->ReleaseVertexAccess(accesses.mColors);
    if (accesses.mEffectVertices)
    {
        accesses.mEffectVertices->ReleaseVertexAccess(accesses.mTextureCoordinates);
    }
    mIndexInterface->ReleaseIndexAccess(accesses.mIndices);
}

void DecalLMesh::WriteDecals(const Accesses& accesses)
{
    int offset = 0;
    int indexOffset = 0;
    bool first = true;
    for (auto* node = mDecals.GetHead(); node; node = node->mNext)
    {
        auto* decal = DynamicCast<Decal>(node->mValue.Get());
        if (!decal)
        {
            continue;
        }
        if (decal->mCulled)
        {
            // A culled decal is marked hidden, so that the frame it comes back into view asks for
            // a rebuild.
            decal->mHidden = true;
            continue;
        }
        const int count = decal->mVertices->GetQuantity();
        const Vector3f* positions = decal->mVertices->GetData();
        const Vector2fArray* uvs = decal->mTextureCoordinates;
        const Vector3fArray* normals = decal->mNormals;
        const ColorRGBAArray* colors = decal->mColors;
        for (int k = 0; k < count; ++k)
        {
            // offset places this decal after those already written. Streams the decal lacks, or
            // has too short, leave those elements as the buffer held them.
            std::memcpy(accesses.mPositions->GetElement(offset + k), &positions[k], 3 * sizeof(float));
            if (accesses.mTextureCoordinates && uvs && k < uvs->GetQuantity())
            {
                std::memcpy(accesses.mTextureCoordinates->GetElement(offset + k), &uvs->GetData()[k],
                    2 * sizeof(float));
            }
            if (accesses.mNormals && normals && k < normals->GetQuantity())
            {
                std::memcpy(accesses.mNormals->GetElement(offset + k), &normals->GetData()[k], 3 * sizeof(float));
            }
            if (accesses.mColors && colors && k < colors->GetQuantity())
            {
                const std::uint32_t packed = PackColor(colors->GetData()[k], mColorOrder);
                std::memcpy(accesses.mColors->GetElement(offset + k), &packed, sizeof(packed));
            }
        }
        const int* indices = decal->mIndices->GetData();
        for (int i = 0; i < decal->mIndices->GetQuantity(); ++i)
        {
            // For example, a decal written after 10 vertices has its index 2 stored as 12.
            accesses.mIndices->WriteIndex(indexOffset + i, indices[i] + offset);
        }
        // The bound is copied from the first written decal and grown by the rest, so it covers
        // only what was written.
        if (first)
        {
            mModelBound->CopyFrom(decal->mModelBound);
            first = false;
        }
        else
        {
            mModelBound->GrowToContain(decal->mModelBound);
        }
        // mChanged is left as it is, so a changed decal forces a rebuild on every frame it is
        // visible.
        decal->mHidden = false;
        offset += count;
        indexOffset += decal->mIndices->GetQuantity();
    }
}

void DecalLMesh::Draw(Renderer* renderer, int flag)
{
    if (mVisible)
    {
        LMesh::Draw(renderer, flag);
    }
}

void DecalLMesh::Link(Stream& stream, LinkRecord& record)
{
    LMesh::Link(stream, record);
    // Resolves the references loaded by the class attributes after the LMesh links.
    LinkAttributes(stream, record);
}

}
