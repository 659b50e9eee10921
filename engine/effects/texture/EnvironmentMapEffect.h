#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// A node effect that puts a sphere-mapped environment texture on its subtree
// (Renderer::DrawEnvironmentMap).
// Record: Effect's.
class EnvironmentMapEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    EnvironmentMapEffect();

    SmartPointer<Effect> Clone() override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::EnvironmentMapEffect);
