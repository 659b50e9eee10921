#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// A base texture lit by a light map, drawn by the plain draw function.
// Record: Effect's.
class LightMapEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SmartPointer<Effect> Clone() override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::LightMapEffect);
