#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

// Textures on their units with their coordinate sets, drawn by the plain draw
// function. Record: Effect's.
class TextureEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SmartPointer<Effect> Clone() override;
};

}

WM3_REGISTER_CLASS(Wm3::TextureEffect);
