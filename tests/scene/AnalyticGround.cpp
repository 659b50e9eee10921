/*
 * Finds where a ray meets a ground of straight line pieces by solving each piece's line equation
 * exactly, and reports the first listed piece it meets within range. Every ray is logged, and the
 * hit record it arrives with is checked.
 */
#include "AnalyticGround.h"

#include <gtest/gtest.h>

using namespace Wm3;

namespace SceneTest
{

bool AnalyticGround::CastRay(Hit& hit, const Vector3f& origin, const Vector3f& direction, float maxDistance,
    void* argument)
{
    // The ray is logged before any test, so rays that miss appear in mRays too. The caller must
    // pass an unused hit: fraction 1.1 and no object.
    mRays.push_back({origin, direction, maxDistance, argument});
    EXPECT_EQ(hit.mFraction, 1.1f);
    EXPECT_EQ(hit.mObject, nullptr);
    const float start = mAlongZ ? origin.z : origin.x;
    const float step = mAlongZ ? direction.z : direction.x;
    for (const Piece& piece : mPieces)
    {
        // origin + t direction on the piece's line.
        const float t = (piece.slope * start + piece.height - origin.y) / (direction.y - piece.slope * step);
        const Vector3f point = origin + direction * t;
        const float across = mAlongZ ? point.z : point.x;
        // Pieces are tried in list order, and the first one in range wins, not the nearest. t is
        // scaled by the direction's length so that maxDistance is a distance. Each piece covers
        // from inclusive and to exclusive.
        if (t >= 0.0f && t * direction.Length() <= maxDistance && across >= piece.from && across < piece.to)
        {
            hit.mPoint = mPoint.value_or(point);
            // Gradient of y - slope·x, so slope 1 gives (-1, 1, 0), which becomes (-0.707, 0.707,
            // 0) once normalized.
            Vector3f normal = mAlongZ ? Vector3f(0.0f, 1.0f, -piece.slope) : Vector3f(-piece.slope, 1.0f, 0.0f);
            normal.Normalize();
            hit.mNormal = mNormal.value_or(normal);
            hit.mObject = piece.object;
            return true;
        }
    }
    return false;
}

}
