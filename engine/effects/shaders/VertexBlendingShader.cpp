#include "effects/shaders/VertexBlendingShader.h"

#include "effects/shaders/BuiltInPrograms.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexBlendingShader, VertexShader, "Wm3.VertexBlendingShader");
WM3_IMPLEMENT_FACTORY(VertexBlendingShader);

namespace
{

// The constant that holds the factor.
constexpr int FACTOR_CONSTANT = 4;

}

VertexBlendingShader::VertexBlendingShader()
{
    const BuiltInPrograms::Program& program = BuiltInPrograms::GetVertexBlending();
    SetProgram(program.mText, program.mRequirements);
}

void VertexBlendingShader::SetBlendFactor(float factor)
{
    if (mConstants.GetQuantity() == 0)
    {
        return;
    }
    // The array clamps the index: with fewer constants the last one is chosen.
    if (ShaderConstant* constant = mConstants[FACTOR_CONSTANT])
    {
        constant->SetRegister(0, factor, 0.0f, 0.0f, 0.0f);
    }
}

}
