#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Vector2fArray.h"
#include "scene/geometry/TriMesh.h"

// A grid of columns x rows quads over [x, x + size] x [y, y + size] in the plane
// z = 0, two triangles a quad; uvs gets texture coordinates across it.
Wm3::SmartPointer<Wm3::TriMesh> GridMesh(int columns, int rows, float x, float y, float size,
    Wm3::SmartPointer<Wm3::Vector2fArray>& uvs);
