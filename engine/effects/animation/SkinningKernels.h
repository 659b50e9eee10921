#pragma once

#include "foundation/math/Matrix4f.h"
#include "foundation/math/Vector3f.h"

namespace Wm3
{

class SkinningData;

// Where skinned vertices go: element k of each stream at its pointer plus k times
// its stride, three floats each. Without normals the normal pointer is null.
struct SkinnedStreams
{
    unsigned char* mPositions = nullptr;
    int mPositionStride = 12;
    unsigned char* mNormals = nullptr;
    int mNormalStride = 12;
};

// The per-vertex loops of processor skinning. A position is the sum over the
// vertex's weights of weight x S_bone (p, 1), the weights used as they are; a
// normal is the upper 3x3 of the largest weight's S (the first of equal ones)
// times the bind normal, not renormalised. A vertex without weights keeps its
// values. Bone indices are clamped into the matrices. Nothing is allocated.
//
// The SSE loop reads the matrices from one process-wide table of MAX_SSE_BONES
// entries, 16-byte aligned rows, each entry holding its S transposed so that a
// point costs four packed multiply-adds; LoadTable fills it for the update.
class SkinningKernels
{
public:
    static constexpr int MAX_SSE_BONES = 256;

    // Skins vertices 0 .. count - 1 from the bind pose; normals for those below
    // normalCount when the streams have them.
    static void SkinPlain(const SkinningData& data, const Matrix4f* matrices, int matrixCount,
        const Vector3f* bindPositions, const Vector3f* bindNormals, int count, int normalCount,
        const SkinnedStreams& streams);
    // The same from the table, which LoadTable filled with matrixCount entries
    // (at most MAX_SSE_BONES).
    static void SkinSse(const SkinningData& data, int matrixCount, const Vector3f* bindPositions,
        const Vector3f* bindNormals, int count, int normalCount, const SkinnedStreams& streams);
    static void LoadTable(const Matrix4f* matrices, int matrixCount);
};

}
