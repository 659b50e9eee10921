#pragma once

#include "scene/graph/Node.h"

namespace Wm3
{

// A node that turns its subtree about its up axis so that its model +z axis points
// at a camera. The camera is the application's to set and is not saved.
//
// Record: the Node part only.
class BillboardNode : public Node
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit BillboardNode(int maxQuantity = 1, int growBy = 1);

    // Spatial's update, the turn towards the camera, then the children.
    void UpdateWorldData(double time) override;

    // Node's + 4.
    int GetMemorySize() const override;

    // Turns the world rotation about its up axis (y) so that model +z points at the
    // camera's world position; a camera on the up axis leaves it as it is.
    static void FaceCamera(Transformation& world, const Camera& camera);

    SmartPointer<Camera> mBillboardCamera;

protected:
    // Node's answer, then the camera's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;
};

}

WM3_REGISTER_CLASS(Wm3::BillboardNode);
