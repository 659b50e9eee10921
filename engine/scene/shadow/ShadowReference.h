#pragma once

#include "foundation/object/SmartPointer.h"
#include "scene/geometry/Geometry.h"

namespace Wm3
{

class LinkRecord;
class SceneObject;
class Stream;

// What a shadow mesh knows of the object it stands for: a node whose world
// translation is the shadow's reference point, or else a mesh whose first vertex
// (in world space) is, and the argument its ground rays hand to the ground query.
//
// Record: the ids of the mesh and the node. The query argument is not saved.
class ShadowReference
{
public:
    static constexpr int DISK_SIZE = 8;
    static constexpr int MEMORY_SIZE = 12;

    // False with neither a node nor a mesh with vertices.
    bool GetPoint(Vector3f& point) const;

    void Load(Stream& stream, LinkRecord& record);
    void Link(Stream& stream, LinkRecord& record);
    void Register(Stream& stream, Object* owner) const;
    void Save(Stream& stream) const;

    // The shadow mesh's naming: its first controller, when it has one, is named
    // after it with "_controller" appended.
    static void NameController(SceneObject& mesh, const String& name);

    SmartPointer<Geometry> mMesh;
    SmartPointer<Spatial> mNode;
    void* mQueryArgument = nullptr;
};

}
