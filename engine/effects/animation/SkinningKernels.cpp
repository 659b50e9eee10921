/*
 * Skins vertices on the processor with two loops over the same formula. SkinPlain reads the
 * caller's skinning matrices directly, while SkinSse reads a file-wide aligned table that
 * LoadTable must fill from those matrices first. Both walk the vertices in order and take each
 * one's weight list from the SkinningData. They blend the bind position through each weighted
 * bone's matrix and turn the bind normal by the heaviest bone's matrix alone, writing three floats
 * per element into the strided streams. The table is shared state: it holds only the last
 * LoadTable call's matrices, so that call must come before SkinSse in each update.
 */
#include "effects/animation/SkinningKernels.h"

#include "effects/animation/SkinningData.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

namespace Wm3
{

namespace
{

// Entry i holds bone i's skinning matrix transposed: its rows are S's columns.
alignas(16) float gsTable[SkinningKernels::MAX_SSE_BONES][16];

// The entry of the first weight with the largest weight.
int HeaviestBone(const BoneWeight* weights, int quantity)
{
    // Needs at least one weight, which both callers ensure by skipping empty lists. The strict
    // comparison keeps ties on the earlier entry: weights (bone 2, 0.4), (bone 5, 0.4), (bone 1,
    // 0.2) give bone 2.
    int bone = weights[0].mBone;
    double heaviest = weights[0].mWeight;
    for (int k = 1; k < quantity; ++k)
    {
        if (weights[k].mWeight > heaviest)
        {
            heaviest = weights[k].mWeight;
            bone = weights[k].mBone;
        }
    }
    return bone;
}

// The element address comes from an arbitrary byte stride and need not be float-aligned; memcpy
// writes the 12 bytes without any alignment requirement.
void Store(unsigned char* element, float x, float y, float z)
{
    const float values[3] = {x, y, z};
    std::memcpy(element, values, sizeof values);
}

}

void SkinningKernels::SkinPlain(const SkinningData& data, const Matrix4f* matrices, int matrixCount,
    const Vector3f* bindPositions, const Vector3f* bindNormals, int count, int normalCount,
    const SkinnedStreams& streams)
{
    // Bone indices are clamped into 0 .. lastBone, so with 4 matrices a weight naming bone 7 reads
    // matrix 3.
    const int lastBone = matrixCount - 1;
    for (int v = 0; v < count; ++v)
    {
        const Array<BoneWeight>& list = data.GetVertexWeights(v);
        const int quantity = list.GetQuantity();
        if (quantity == 0)
        {
            continue;
        }
        const BoneWeight* weights = list.GetArray();
        const Vector3f& p = bindPositions[v];
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        for (int k = 0; k < quantity; ++k)
        {
            // The first three rows of s are dotted with (p, 1); the fourth row is never read.
            const float* s = matrices[std::clamp(weights[k].mBone, 0, lastBone)].GetData();
            const float w = static_cast<float>(weights[k].mWeight);
            // The weights are summed as given: weights 0.5 and 0.5 on the identity and on a
            // translation by (2, 0, 0) move p by (1, 0, 0).
            x += w * (s[0] * p.x + s[1] * p.y + s[2] * p.z + s[3]);
            y += w * (s[4] * p.x + s[5] * p.y + s[6] * p.z + s[7]);
            z += w * (s[8] * p.x + s[9] * p.y + s[10] * p.z + s[11]);
        }
        // The cast makes v times the stride a pointer-width product before it is added to the
        // base.
        Store(streams.mPositions + static_cast<std::ptrdiff_t>(v) * streams.mPositionStride, x, y, z);
        if (streams.mNormals && v < normalCount)
        {
            // Only the upper 3x3 is applied to the normal, so the bone's translation does not move
            // it.
            const float* s = matrices[std::clamp(HeaviestBone(weights, quantity), 0, lastBone)].GetData();
            const Vector3f& n = bindNormals[v];
            Store(streams.mNormals + static_cast<std::ptrdiff_t>(v) * streams.mNormalStride,
                s[0] * n.x + s[1] * n.y + s[2] * n.z, s[4] * n.x + s[5] * n.y + s[6] * n.z,
                s[8] * n.x + s[9] * n.y + s[10] * n.z);
        }
    }
}

// Entry element 4 * column + row holds S(row, column), so floats 0-3 of an entry are S's first
// column and floats 12-15 its translation column. Entries at or above the count keep whatever an
// earlier load left.
void SkinningKernels::LoadTable(const Matrix4f* matrices, int matrixCount)
{
    const int quantity = std::min(matrixCount, MAX_SSE_BONES);
    for (int i = 0; i < quantity; ++i)
    {
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                gsTable[i][4 * column + row] = matrices[i](row, column);
            }
        }
    }
}

void SkinningKernels::SkinSse(const SkinningData& data, int matrixCount, const Vector3f* bindPositions,
    const Vector3f* bindNormals, int count, int normalCount, const SkinnedStreams& streams)
{
    // Bones past the table read its last loaded entry, so the lookup never leaves the table, even
    // when the data has more bones than MAX_SSE_BONES.
    const int lastBone = std::min(matrixCount, MAX_SSE_BONES) - 1;
    alignas(16) float result[4];
    for (int v = 0; v < count; ++v)
    {
        const Array<BoneWeight>& list = data.GetVertexWeights(v);
        const int quantity = list.GetQuantity();
        if (quantity == 0)
        {
            continue;
        }
        const BoneWeight* weights = list.GetArray();
        const Vector3f& p = bindPositions[v];
        // Each coordinate is broadcast so that px * column 0 + py * column 1 + pz * column 2 +
        // column 3 yields S (p, 1) in the lanes. Lane 3 holds the fourth row's result and is
        // dropped.
        const __m128 px = _mm_set1_ps(p.x);
        const __m128 py = _mm_set1_ps(p.y);
        const __m128 pz = _mm_set1_ps(p.z);
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < quantity; ++k)
        {
            const float* entry = gsTable[std::clamp(weights[k].mBone, 0, lastBone)];
            // _mm_load_ps needs 16-byte alignment. The table's alignas(16) and the 64-byte entries
            // keep entry, entry + 4, entry + 8 and entry + 12 aligned.
            __m128 point = _mm_mul_ps(px, _mm_load_ps(entry));
            point = _mm_add_ps(point, _mm_mul_ps(py, _mm_load_ps(entry + 4)));
            point = _mm_add_ps(point, _mm_mul_ps(pz, _mm_load_ps(entry + 8)));
            point = _mm_add_ps(point, _mm_load_ps(entry + 12));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(static_cast<float>(weights[k].mWeight)), point));
        }
        // result is aligned for the same reason _mm_store_ps requires it.
        _mm_store_ps(result, sum);
        Store(streams.mPositions + static_cast<std::ptrdiff_t>(v) * streams.mPositionStride, result[0], result[1],
            result[2]);
        if (streams.mNormals && v < normalCount)
        {
            const float* entry = gsTable[std::clamp(HeaviestBone(weights, quantity), 0, lastBone)];
            const Vector3f& n = bindNormals[v];
            // Column 3 is left out, so the normal is turned but not translated.
            __m128 normal = _mm_mul_ps(_mm_set1_ps(n.x), _mm_load_ps(entry));
            normal = _mm_add_ps(normal, _mm_mul_ps(_mm_set1_ps(n.y), _mm_load_ps(entry + 4)));
            normal = _mm_add_ps(normal, _mm_mul_ps(_mm_set1_ps(n.z), _mm_load_ps(entry + 8)));
            _mm_store_ps(result, normal);
            Store(streams.mNormals + static_cast<std::ptrdiff_t>(v) * streams.mNormalStride, result[0], result[1],
                result[2]);
        }
    }
}

}
