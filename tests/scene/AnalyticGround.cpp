#include "AnalyticGround.h"

#include <gtest/gtest.h>

using namespace Wm3;

namespace SceneTest
{

bool AnalyticGround::CastRay(Hit& hit, const Vector3f& origin, const Vector3f& direction, float maxDistance,
    void* argument)
{
    mRays.push_back({origin, direction, maxDistance, argument});
    EXPECT_EQ(hit.mFraction, 1.1f);
    EXPECT_EQ(hit.mObject, nullptr);
    for (const Piece& piece : mPieces)
    {
        // origin + t direction on the piece's line.
        const float t = (piece.slope * origin.x + piece.height - origin.y) / (direction.y - piece.slope * direction.x);
        const Vector3f point = origin + direction * t;
        if (t >= 0.0f && t * direction.Length() <= maxDistance && point.x >= piece.from && point.x < piece.to)
        {
            hit.mPoint = mPoint.value_or(point);
            Vector3f normal(-piece.slope, 1.0f, 0.0f);
            normal.Normalize();
            hit.mNormal = mNormal.value_or(normal);
            hit.mObject = piece.object;
            return true;
        }
    }
    return false;
}

}
