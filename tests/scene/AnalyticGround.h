#pragma once

#include "scene/shadow/GroundQuery.h"

#include <limits>
#include <optional>
#include <vector>

namespace SceneTest
{

// A ground made of pieces y = slope x + height over x in [from, to), each with the
// object its hits report (null: none); turned, the pieces run along z instead.
// Rays that meet no piece miss. Every ray asked is recorded, and each is checked
// to come with a fresh hit record.
class AnalyticGround : public Wm3::GroundQuery
{
public:
    struct Piece
    {
        float from;
        float to;
        float slope;
        float height;
        const HitObject* object;
    };
    struct Ray
    {
        Wm3::Vector3f origin;
        Wm3::Vector3f direction;
        float maxDistance;
        void* argument;
    };

    explicit AnalyticGround(std::vector<Piece> pieces) : mPieces(std::move(pieces)) {}

    static constexpr float INF = std::numeric_limits<float>::infinity();
    static AnalyticGround Flat() { return AnalyticGround({{-INF, INF, 0.0f, 0.0f, nullptr}}); }

    bool CastRay(Hit& hit, const Wm3::Vector3f& origin, const Wm3::Vector3f& direction, float maxDistance,
        void* argument) override;

    std::vector<Piece> mPieces;
    bool mAlongZ = false;
    std::vector<Ray> mRays;
    // Reported in place of every hit's point and normal when set.
    std::optional<Wm3::Vector3f> mPoint;
    std::optional<Wm3::Vector3f> mNormal;
};

}
