/*
 * Registers the RGBA colour array type; on destruction, each renderer's copy is released through
 * the installed function.
 */
#include "foundation/resource/ColorRGBAArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ColorRGBAArray, SceneObject, "Wm3.ColorRGBAArray");
WM3_IMPLEMENT_FACTORY(ColorRGBAArray);

ColorRGBAArray::ColorRGBAArray(int quantity, ColorRGBA* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

ColorRGBAArray::~ColorRGBAArray()
{
    ReleaseBindings(this, sRelease);
}

}
