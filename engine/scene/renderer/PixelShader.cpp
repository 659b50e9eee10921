/*
 * Registers the pixel-program shader type and its factory, and reads the Shader record only when
 * the stream has data.
 */
#include "scene/renderer/PixelShader.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PixelShader, Shader, "Wm3.PixelShader");
WM3_IMPLEMENT_FACTORY(PixelShader);

PixelShader::PixelShader() : Shader(PIXEL_PROGRAM) {}

void PixelShader::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        Shader::Load(stream, record);
    }
}

}
