/*
 * Keeps a renderable mesh in step with its box bound. The mesh uses 36 indices copied from a
 * standard unit box and 8 stream positions rewritten from the box's corners. Every method that
 * changes the box calls the BoxBV version first and then UpdateVertices. The mesh draws with depth
 * and colour writes off, so it changes neither buffer. Bind keeps the mesh only while occlusion
 * queries can be enabled; otherwise it drops the mesh, and Draw and UpdateRenderState then do
 * nothing.
 */
#include "scene/bounds/DrawableBoxBV.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/math/Containment.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/IntArray.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/StandardMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/states/ColorBufferState.h"
#include "scene/states/ZBufferState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DrawableBoxBV, BoxBV, "Wm3.DrawableBoxBV");
WM3_IMPLEMENT_FACTORY(DrawableBoxBV);

namespace
{

// Twelve triangles of three indices each, over the box's eight corners.
constexpr int BOX_INDICES = 36;
constexpr int BOX_CORNERS = 8;
// Positions: semantic 0, three floats (type 2), kept in a buffer rewritten per use.
constexpr int POSITION_SEMANTIC = 0;
constexpr int THREE_FLOATS = 2;

bool AllInside(const Vector3f corners[BOX_CORNERS], const Box3f& box)
{
    for (int i = 0; i < BOX_CORNERS; ++i)
    {
        if (!IsPointInBox(corners[i], box))
        {
            return false;
        }
    }
    return true;
}

}

void DrawableBoxBV::DeclareAttributes()
{
    Rtti& type = ClassType();
    // The four members are declared as reflected attributes with indices 0 to 3.
    DeclareClassAttribute<AttributeObject, &DrawableBoxBV::mBoxMesh>(type, "BoxMesh", 0);
    DeclareClassAttribute<AttributeObject, &DrawableBoxBV::mVertexInterface>(type, "VertexInterface", 1);
    DeclareClassAttribute<AttributeObject, &DrawableBoxBV::mIndexInterface>(type, "IndexInterface", 2);
    DeclareClassAttribute<AttributeBool, &DrawableBoxBV::mUseOcclusionQuery>(type, "UseOcclusionQuery", 3);
}

DrawableBoxBV::DrawableBoxBV()
{
    CreateBoxMesh();
}

DrawableBoxBV::~DrawableBoxBV() = default;

LMesh* DrawableBoxBV::GetBoxMesh() const
{
    return DynamicCast<LMesh>(mBoxMesh.Get());
}

VertexInterface* DrawableBoxBV::GetVertexInterface() const
{
    return DynamicCast<VertexInterface>(mVertexInterface.Get());
}

IndexInterface* DrawableBoxBV::GetIndexInterface() const
{
    return DynamicCast<IndexInterface>(mIndexInterface.Get());
}

void DrawableBoxBV::CreateBoxMesh()
{
    StandardMesh builder;
    const SmartPointer<TriMesh> standard = builder.Box(1.0f, 1.0f, 1.0f);
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_STREAM, BOX_INDICES));
    if (VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE))
    {
        const int* source = standard->mIndices->GetData();
        // The copy stops at whichever is smaller, the 36 indices or the count the access allows.
        for (int i = 0; i < BOX_INDICES && i < access->mCount; ++i)
        {
            access->WriteIndex(i, source[i]);
        }
        indices->ReleaseIndexAccess(access);
    }
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(POSITION_SEMANTIC, THREE_FLOATS, 0, VertexDeclaration::USAGE_STREAM, String(""));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, BOX_CORNERS));
    // Both interfaces are stored before UpdateVertices, which finds the vertex buffer through
    // mVertexInterface.
    mIndexInterface = indices.Get();
    mVertexInterface = vertices.Get();
    UpdateVertices();
    // The occlusion flag survives only if the vertex interface accepts the query.
    if (mUseOcclusionQuery)
    {
        mUseOcclusionQuery = vertices->EnableOcclusionQuery(true);
    }
    SmartPointer<LMesh> mesh(new LMesh(indices, vertices));
    SmartPointer<ZBufferState> depth(new ZBufferState);
    // With depth and colour writes both off, drawing the box leaves the image and the depth buffer
    // unchanged.
    depth->mWritable = false;
    mesh->AttachGlobalState(depth);
    SmartPointer<ColorBufferState> colour(new ColorBufferState);
    colour->mColorWrite = false;
    mesh->AttachGlobalState(colour);
    mBoxMesh = mesh.Get();
}

void DrawableBoxBV::UpdateVertices()
{
    VertexInterface* vertices = GetVertexInterface();
    VertexAccess* access = vertices ? vertices->GetVertexAccess(VertexInterface::WRITE, POSITION_SEMANTIC, 0) : nullptr;
    // Without a vertex interface or write access, the mesh keeps its old corners and only an error
    // is logged.
    if (!access)
    {
        LogError("DrawableBoxBV::UpdateVertices() failed to get vertex access.");
        return;
    }
    Vector3f corners[BOX_CORNERS];
    mBox.ComputeVertices(corners);
    // Each corner's three floats go into its element; writes stop at the access's count.
    for (int i = 0; i < BOX_CORNERS && i < access->mCount; ++i)
    {
        const float position[3] = {corners[i].x, corners[i].y, corners[i].z};
        std::memcpy(access->GetElement(i), position, sizeof(position));
    }
    vertices->ReleaseVertexAccess(access);
    // Pushes the rewritten positions to the buffers so the next draw sees the current box.
    vertices->SynchronizeBuffers(true, true);
}

void DrawableBoxBV::SetCenter(const Vector3f& center)
{
    BoxBV::SetCenter(center);
    UpdateVertices();
}

void DrawableBoxBV::SetRadius(float radius)
{
    BoxBV::SetRadius(radius);
    UpdateVertices();
}

void DrawableBoxBV::ComputeFromData(int count, const Vector3f* points)
{
    BoxBV::ComputeFromData(count, points);
    UpdateVertices();
}

void DrawableBoxBV::ComputeFromData(const Vector3fArray* points)
{
    BoxBV::ComputeFromData(points);
    UpdateVertices();
}

void DrawableBoxBV::CopyFrom(const BoundingVolume* other)
{
    BoxBV::CopyFrom(other);
    UpdateVertices();
}

void DrawableBoxBV::TransformBy(const Transformation& transform, BoundingVolume* result) const
{
    BoxBV::TransformBy(transform, result);
    // Only a drawable result has a mesh to refresh; a plain BoxBV result needs nothing more.
    if (auto* drawable = DynamicCast<DrawableBoxBV>(result))
    {
        drawable->UpdateVertices();
    }
}

void DrawableBoxBV::GrowToContain(const BoundingVolume* other)
{
    // Instead of a general merge there are three cases. If this box lies inside the other, it
    // becomes the other; if the other lies inside this box, nothing changes; otherwise a box is
    // fitted to all 16 corners. For example, a unit box growing to a concentric box of extents 2
    // simply takes that box.
    const Box3f otherBox = BoxOf(other);
    Vector3f corners[2 * BOX_CORNERS];
    mBox.ComputeVertices(corners);
    otherBox.ComputeVertices(corners + BOX_CORNERS);
    // Only the first eight corners, those of this box, are checked against the other box here.
    if (AllInside(corners, otherBox))
    {
        mBox = otherBox;
    }
    else if (!AllInside(corners + BOX_CORNERS, mBox))
    {
        mBox = FitBoxToPoints(2 * BOX_CORNERS, corners);
    }
    UpdateVertices();
}

void DrawableBoxBV::Draw(Renderer* renderer, int flag)
{
    // Draws nothing once Bind has dropped the mesh.
    if (LMesh* mesh = GetBoxMesh())
    {
        mesh->Draw(renderer, flag);
    }
}

void DrawableBoxBV::UpdateRenderState(GlobalStateStack* stacks, LightStack* lights)
{
    if (LMesh* mesh = GetBoxMesh())
    {
        mesh->UpdateRenderState(stacks, lights);
    }
}

void DrawableBoxBV::Bind(Renderer* renderer, int flag)
{
    // With queries on, the mesh is bound and the query enabled again. If that fails, or queries
    // were off, the mesh is released below while both interfaces remain.
    if (mUseOcclusionQuery)
    {
        if (LMesh* mesh = GetBoxMesh())
        {
            mesh->Bind(renderer, flag);
        }
        VertexInterface* vertices = GetVertexInterface();
        mUseOcclusionQuery = vertices && vertices->EnableOcclusionQuery(true);
        if (mUseOcclusionQuery)
        {
            return;
        }
    }
    mBoxMesh = nullptr;
}

void DrawableBoxBV::Load(Stream& stream, LinkRecord& record)
{
    BoxBV::Load(stream, record);
    // Rebuilds the corners from the box just read, so the mesh matches the loaded bound.
    UpdateVertices();
}

}
