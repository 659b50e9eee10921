#pragma once

#include "foundation/math/Vector3d.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

// A Vector3d in a record: three doubles, x first.
inline void ReadVector3d(Stream& stream, Vector3d& vector)
{
    stream.Read8(vector.x);
    stream.Read8(vector.y);
    stream.Read8(vector.z);
}

inline void WriteVector3d(Stream& stream, const Vector3d& vector)
{
    stream.Write8(vector.x);
    stream.Write8(vector.y);
    stream.Write8(vector.z);
}

}
