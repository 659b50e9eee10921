#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// Per-vertex colours, drawn by the plain draw function. Record: Effect's.
class VertexColorEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    VertexColorEffect();
    // Holds the colours as the effect's RGBA colours.
    explicit VertexColorEffect(ColorRGBAArray* colors);

    SmartPointer<Effect> Clone() override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::VertexColorEffect);
