#pragma once

#include "foundation/math/Vector3f.h"
#include "scene/renderer/Effect.h"

namespace Wm3
{

// A node effect whose texture is mapped over the subtree's ground around the
// camera (Renderer::DrawAlphaSpot): the second vector scales the mapping; the
// first is stored, copied, saved and loaded, and read by no renderer here.
//
// Record: Effect's, then the second vector and then the first (three floats each).
class AlphaSpotEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AlphaSpotEffect();

    SmartPointer<Effect> Clone() override;
    // Effect's, then both vectors.
    void CopyTo(Effect* target) override;

    // Effect's + 48.
    int GetMemorySize() const override;
    // Effect's; the values keep their defaults when the stream holds no data.
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Effect's + 24.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3f mFirstVector = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f mSecondVector = Vector3f(1.0f, 1.0f, 1.0f);
};

}

WM3_REGISTER_CLASS(Wm3::AlphaSpotEffect);
