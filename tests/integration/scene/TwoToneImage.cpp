/*
 * Makes a texture's pixels when asked: one RGB888 level, size by size, the rows below the middle
 * in the lower colour and the rest in the upper one, each channel scaled from 0 to 1 into a byte.
 */
#include "TwoToneImage.h"

#include "foundation/core/Allocate.h"

namespace WholeScene
{

WM3_IMPLEMENT_RTTI(TwoToneImage, Wm3::DynamicImageDefinition, "Wm3.TwoToneImage");

TwoToneImage::TwoToneImage(int size, const Wm3::ColorRGB& lower, const Wm3::ColorRGB& upper)
    : mSize(size), mLower(lower), mUpper(upper)
{
}

Wm3::SmartPointer<Wm3::Image> TwoToneImage::CreateImage()
{
    Wm3::SmartPointer<Wm3::Image> image(
        new Wm3::Image(Wm3::Image::RGB888, mSize, mSize, 1, GetName().GetText(), false));
    auto* pixels = static_cast<unsigned char*>(Wm3::Allocate(static_cast<std::size_t>(image->GetLevelByteCount(0))));
    for (int row = 0; row < mSize; ++row)
    {
        // With an odd size the middle row takes the upper colour: size 5 gives rows 0 and 1 lower,
        // 2 to 4 upper.
        const Wm3::ColorRGB& color = row < mSize / 2 ? mLower : mUpper;
        for (int column = 0; column < mSize; ++column)
        {
            unsigned char* pixel = pixels + 3 * (row * mSize + column);
            // Adding 0.5 rounds to nearest: 0.75 gives 191.25 + 0.5 = 191.75, stored as 191.
            pixel[0] = static_cast<unsigned char>(color.r * 255.0f + 0.5f);
            pixel[1] = static_cast<unsigned char>(color.g * 255.0f + 0.5f);
            pixel[2] = static_cast<unsigned char>(color.b * 255.0f + 0.5f);
        }
    }
    image->SetData(0, pixels);
    return image;
}

}
