#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// Point sprites (Renderer::DrawPointSprite) with seven sprite parameters that
// are stored, copied, saved and loaded; no renderer here reads them.
//
// Record: Effect's, then the seven parameters (floats).
class PointSpriteEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int PARAMETERS = 7;

    // The parameters 1, 100, 20 and then zeros.
    PointSpriteEffect();

    SmartPointer<Effect> Clone() override;
    // Effect's, then the parameters.
    void CopyTo(Effect* target) override;

    // Effect's + 56.
    int GetMemorySize() const override;
    // Effect's; the values keep their defaults when the stream holds no data.
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Effect's + 28.
    int GetDiskSize(const StreamVersion& version) const override;

    float mParameters[PARAMETERS] = {1.0f, 100.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

}

WM3_REGISTER_CLASS(Wm3::PointSpriteEffect);
