#pragma once

#include "scene/renderer/VertexShader.h"

namespace Wm3
{

// The built-in vertex program that blends every vertex between two key frames by
// one factor and lights it with one directional light. Its text and requirements
// come from BuiltInPrograms' current language when it is made; its constants come
// from the object file, the fifth being the one-register block of the factor.
//
// Record: VertexShader's.
class VertexBlendingShader : public VertexShader
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    VertexBlendingShader();

    // Writes (factor, 0, 0, 0) into register 0 of the fifth constant, or of the
    // last one when there are fewer; nothing without constants or when the chosen
    // constant has no register.
    void SetBlendFactor(float factor);
};

}

WM3_REGISTER_CLASS(Wm3::VertexBlendingShader);
