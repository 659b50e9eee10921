/*
 * A node that, on each world update, turns its world rotation about its local y axis to face a
 * camera, then updates its children with that rotation. Name searches look through the children
 * first and then the camera.
 */
#include "scene/graph/BillboardNode.h"

#include "foundation/math/Matrix3f.h"
#include "foundation/object/NameSearch.h"
#include "scene/camera/Camera.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(BillboardNode, Node, "Wm3.BillboardNode");
WM3_IMPLEMENT_FACTORY(BillboardNode);

BillboardNode::BillboardNode(int maxQuantity, int growBy)
    : Node(maxQuantity, growBy)
{
}

void BillboardNode::FaceCamera(Transformation& world, const Camera& camera)
{
    // The camera position is taken into the node's frame; atan2(x, z) is the turn about y, so a
    // camera at (1, 0, 1) gives 45 degrees and one straight along +z gives none.
    const Vector3f eye = world.ApplyInverse(camera.GetWorldLocation());
    const float angle = std::atan2(eye.x, eye.z);
    world.SetRotate(world.GetRotate() * Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), angle));
}

void BillboardNode::UpdateWorldData(double time)
{
    // Spatial's update rather than Node's, so the children are updated only after the rotation is
    // applied.
    Spatial::UpdateWorldData(time);
    if (mBillboardCamera)
    {
        FaceCamera(mWorld, *mBillboardCamera);
    }
    UpdateChildren(time);
}

Object* BillboardNode::SearchObjectByName(const String& name)
{
    if (Object* found = Node::SearchObjectByName(name))
    {
        return found;
    }
    // The camera is searched only when no child matched.
    return NameSearch::Find(mBillboardCamera, name);
}

void BillboardNode::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Node::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mBillboardCamera, name, objects);
}

int BillboardNode::GetMemorySize() const
{
    return Node::GetMemorySize() + 4;
}

}
