#pragma once

#include "scene/renderer/Shader.h"

namespace Wm3
{

// A pixel program. Record: the Shader record.
class PixelShader : public Shader
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    PixelShader();

    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::PixelShader);
