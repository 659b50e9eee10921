/*
 * Resolves, stores and queries a shadow's reference. Load queues two ids that Link resolves in the
 * same order, mesh then node, and Save writes them in that order too. GetPoint prefers the node
 * over the mesh.
 */
#include "scene/shadow/ShadowReference.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Controller.h"
#include "foundation/resource/Vector3fArray.h"

namespace Wm3
{

bool ShadowReference::GetPoint(Vector3f& point) const
{
    // A node takes precedence even when a mesh is also set.
    if (mNode)
    {
        point = mNode->mWorld.GetTranslate();
        return true;
    }
    if (mMesh && mMesh->mVertices && mMesh->mVertices->GetQuantity() > 0)
    {
        // The mesh's first vertex is carried into world space by the mesh's world transformation.
        point = mMesh->mWorld.ApplyForward(mMesh->mVertices->GetData()[0]);
        return true;
    }
    return false;
}

void ShadowReference::Load(Stream& stream, LinkRecord& record)
{
    for (int i = 0; i < 2; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void ShadowReference::Link(Stream& stream, LinkRecord& record)
{
    // An object that is not a Geometry (or, for the node, not a Spatial) leaves the member null.
    mMesh = DynamicCast<Geometry>(stream.FindLinkedObject(record.GetNextLinkId()));
    mNode = DynamicCast<Spatial>(stream.FindLinkedObject(record.GetNextLinkId()));
}

void ShadowReference::Register(Stream& stream, Object* owner) const
{
    if (mMesh)
    {
        stream.Register(mMesh, owner, nullptr);
    }
    if (mNode)
    {
        stream.Register(mNode, owner, nullptr);
    }
}

void ShadowReference::Save(Stream& stream) const
{
    stream.WriteObjectPointer(mMesh);
    stream.WriteObjectPointer(mNode);
}

void ShadowReference::NameController(SceneObject& mesh, const String& name)
{
    if (Controller* controller = mesh.GetController(0))
    {
        // A mesh named "Crate" gets a controller named "Crate_controller"; its other controllers
        // keep their names.
        controller->SetName(name + String("_controller"));
    }
}

}
