/*
 * Builds the eight corners of the oriented box from its centre and half-extent vectors.
 */
#include "foundation/math/Box3f.h"

namespace Wm3
{

void Box3f::ComputeVertices(Vector3f vertices[8]) const
{
    // Vertices 0 to 3 form the face at -e2 and vertices 4 to 7 the face at +e2, in the same
    // winding. Vertex i and vertex i+4 therefore differ only along axis 2.
    Vector3f e0 = extent[0] * axis[0];
    Vector3f e1 = extent[1] * axis[1];
    Vector3f e2 = extent[2] * axis[2];
    vertices[0] = center - e0 - e1 - e2;
    vertices[1] = center + e0 - e1 - e2;
    vertices[2] = center + e0 + e1 - e2;
    vertices[3] = center - e0 + e1 - e2;
    vertices[4] = center - e0 - e1 + e2;
    vertices[5] = center + e0 - e1 + e2;
    vertices[6] = center + e0 + e1 + e2;
    vertices[7] = center - e0 + e1 + e2;
}

}
