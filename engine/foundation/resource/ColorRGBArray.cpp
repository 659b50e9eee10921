/*
 * Registers the RGB colour array type; on destruction, each renderer's copy is released through
 * the installed function.
 */
#include "foundation/resource/ColorRGBArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ColorRGBArray, SceneObject, "Wm3.ColorRGBArray");
WM3_IMPLEMENT_FACTORY(ColorRGBArray);

ColorRGBArray::ColorRGBArray(int quantity, ColorRGB* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

ColorRGBArray::~ColorRGBArray()
{
    ReleaseBindings(this, sRelease);
}

}
