#pragma once

#include "foundation/math/ColorRGB.h"
#include "imaging/DynamicImageDefinition.h"

namespace WholeScene
{

// Pixels made in code for a texture: an RGB image of the size whose lower half of
// rows has the first colour and whose upper half the second (one colour when both
// are the same). The texture manager asks for it when it first uploads the texture.
class TwoToneImage : public Wm3::DynamicImageDefinition
{
    WM3_DECLARE_RTTI;

public:
    TwoToneImage(int size, const Wm3::ColorRGB& lower, const Wm3::ColorRGB& upper);

    Wm3::SmartPointer<Wm3::Image> CreateImage() override;

private:
    int mSize;
    Wm3::ColorRGB mLower;
    Wm3::ColorRGB mUpper;
};

}
