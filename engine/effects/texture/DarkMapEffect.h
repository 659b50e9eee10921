#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// A base texture darkened by a second one, drawn by the plain draw function.
// Record: Effect's.
class DarkMapEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SmartPointer<Effect> Clone() override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::DarkMapEffect);
