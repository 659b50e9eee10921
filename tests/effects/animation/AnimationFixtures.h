#pragma once

#include "ObjectFiles.h"
#include "foundation/math/Quaternionf.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Helpers shared by the animation tests.
namespace AnimationFixtures
{

// The rotation by the angle about the z axis.
inline Wm3::Quaternionf AboutZ(float angle)
{
    return Wm3::Quaternionf(std::cos(0.5f * angle), 0.0f, 0.0f, std::sin(0.5f * angle));
}

// Its angle about z, for a rotation about z.
inline float AngleAboutZ(const Wm3::Quaternionf& rotation)
{
    return 2.0f * std::atan2(rotation.z, rotation.w);
}

// An 8-byte double, little-endian.
inline SceneTest::FileWriter& Double(SceneTest::FileWriter& file, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return file.Int(static_cast<std::int32_t>(bits & 0xFFFFFFFFu)).Int(static_cast<std::int32_t>(bits >> 32));
}

}
