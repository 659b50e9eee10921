#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// A base texture whose alpha scales the specular light (Renderer::DrawGlossMap).
// Record: Effect's.
class GlossMapEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    GlossMapEffect();

    SmartPointer<Effect> Clone() override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::GlossMapEffect);
