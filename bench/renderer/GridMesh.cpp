/*
 * Builds a flat square grid as a TriMesh. It fills (columns + 1) x (rows + 1) positions and
 * matching texture coordinates row by row, then writes two triangles for each quad into an index
 * array of 6 x columns x rows entries. The coordinates go back through uvs, and the mesh made from
 * the positions and indices is returned.
 */
#include "GridMesh.h"

#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"

#include <cstring>

using namespace Wm3;

SmartPointer<TriMesh> GridMesh(int columns, int rows, float x, float y, float size, SmartPointer<Vector2fArray>& uvs)
{
    const int vertices = (columns + 1) * (rows + 1);
    auto* positions = new Vector3f[vertices];
    auto* coordinates = new Vector2f[vertices];
    for (int r = 0; r <= rows; ++r)
    {
        for (int c = 0; c <= columns; ++c)
        {
            const float u = static_cast<float>(c) / static_cast<float>(columns);
            const float v = static_cast<float>(r) / static_cast<float>(rows);
            // Row-major slot: with columns = 2 a row holds 3 vertices, so r = 1, c = 1 gives k =
            // 4.
            const int k = r * (columns + 1) + c;
            positions[k] = Vector3f(x + u * size, y + v * size, 0.0f);
            coordinates[k] = Vector2f(u, v);
        }
    }
    auto* indices = new int[6 * columns * rows];
    int* index = indices;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            const int k = r * (columns + 1) + c;
            // For k = 0 and columns = 2 this is {0, 1, 4, 0, 4, 3}; k + columns + 2 is the
            // diagonal corner one row up.
            const int quad[6] = {k, k + 1, k + columns + 2, k, k + columns + 2, k + columns + 1};
            std::memcpy(index, quad, sizeof(quad));
            index += 6;
        }
    }
    uvs = new Vector2fArray(vertices, coordinates, 2);
    return SmartPointer<TriMesh>(new TriMesh(new Vector3fArray(vertices, positions, 2),
        new IntArray(6 * columns * rows, indices, 2), false, false));
}
