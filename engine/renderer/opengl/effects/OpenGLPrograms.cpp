/*
 * Reports what the OpenGL renderer can run, manages the ARB assembly program objects behind vertex
 * and pixel shaders, and supplies the matrices that shader constants read. EnableVertexShader and
 * EnablePixelShader both go through EnableProgram. On a shader's first use with this renderer,
 * EnableProgram generates and loads a program, then records its name in the shader's bindings and
 * in mShaders; ReleaseShaderProgram undoes both. Constants are uploaded on every enable. The
 * matrix sources read the GL matrices current at call time, so the camera and world transform must
 * already be applied. Several methods end with glGetError, which clears the GL error flag so later
 * checks do not see errors raised here.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/resource/BindingInfo.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/effects/ConstantMatrix.h"
#include "renderer/opengl/effects/EffectAcceptance.h"
#include "scene/geometry/Geometry.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/ShaderConstant.h"
#include "scene/renderer/VertexShader.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

// Effect acceptance, the program objects of shader effects with their constants,
// and the matrix sources of the constants.

namespace Wm3
{

namespace
{

// By a shader's kind.
constexpr GLenum PROGRAM_TARGETS[] = {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB};

// By OpenGLRenderer::GetProgramLimit's limit index.
constexpr GLenum PROGRAM_LIMITS[] = {GL_PROGRAM_LENGTH_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB,
    GL_MAX_PROGRAM_TEMPORARIES_ARB, GL_MAX_PROGRAM_PARAMETERS_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB,
    GL_MAX_PROGRAM_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB,
    GL_MAX_PROGRAM_MATRICES_ARB};

// The name starts at 0, so if GetResourceId writes nothing for this renderer, the shader reads as
// having no program yet; EnableProgram and ReleaseShaderProgram both rely on that zero.
GLuint ProgramNameOf(Shader& shader, Renderer* renderer)
{
    GLuint name = 0;
    shader.GetBindings().GetResourceId(renderer, sizeof(name), &name);
    return name;
}

// True when either program extension has its entry points loaded, that is, when glGetProgramivARB
// can be called at all.
bool HasProgramQuery()
{
    return IsExtensionComplete(GLGroup::ARB_vertex_program) || IsExtensionComplete(GLGroup::ARB_fragment_program);
}

}

// ---- acceptance ---------------------------------------------------------------------

EffectAcceptance OpenGLRenderer::GetEffectAcceptance() const
{
    // A fresh snapshot is built from the renderer's current state on every call, so toggling
    // mShaderEffectsEnabled shows up at the next check.
    EffectAcceptance acceptance;
    acceptance.mTextureUnits = GetTextureUnitCount();
    acceptance.mMaxTextureSize = mMaxTextureSize;
    acceptance.mShaderEffects = mShaderEffectsEnabled;
    acceptance.mExtensions = GetExtensionsString();
    acceptance.mProgramQuery = HasProgramQuery();
    // The vertex limits are queried only when the vertex program extension is complete; otherwise
    // they stay at whatever EffectAcceptance starts them with.
    if (IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GLint value = 0;
        glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, &value);
        acceptance.mVertexInstructions = value;
        value = 0;
        glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &value);
        acceptance.mVertexLocalParameters = value;
        // Clears any error the two queries raised, so it does not surface in a later, unrelated
        // glGetError check.
        glGetError();
    }
    // Framebuffer objects count only when the driver both names the extension and has its entry
    // points loaded.
    acceptance.mFramebufferObjects = IsExtensionSupported("GL_EXT_framebuffer_object")
        && IsExtensionComplete(GLGroup::EXT_framebuffer_object);
    // The combine group has no entry points, so its status says nothing.
    acceptance.mCombine = IsExtensionComplete(GLGroup::VERSION_1_3)
        || IsExtensionSupported("GL_ARB_texture_env_combine");
    return acceptance;
}

bool OpenGLRenderer::SupportsEffect(Effect* effect)
{
    // Goes through the same snapshot as GetEffectAcceptance, so both always agree.
    return GetEffectAcceptance().Accepts(effect);
}

bool OpenGLRenderer::SupportsLockableEffect(LockableEffect* effect)
{
    if (!effect)
    {
        return false;
    }
    // For example, an effect with 4 textures on a renderer with 2 texture units is refused, and
    // the refusal is logged with the effect's name.
    if (effect->GetTextureQuantity() > GetTextureUnitCount())
    {
        LogInfo("OpenGLRenderer: lockable effect '%s' not supported (not enough texture units)",
            effect->GetName().GetText());
        return false;
    }
    return true;
}

// ---- programs -------------------------------------------------------------------------

void OpenGLRenderer::EnableVertexShader(VertexShader* shader)
{
    EnableProgram(GL_VERTEX_PROGRAM_ARB, shader);
}

void OpenGLRenderer::EnablePixelShader(PixelShader* shader)
{
    EnableProgram(GL_FRAGMENT_PROGRAM_ARB, shader);
}

void OpenGLRenderer::DisableVertexShader()
{
    // Clears the error raised when the driver does not know the program target.
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glGetError();
}

void OpenGLRenderer::DisablePixelShader()
{
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glGetError();
}

void OpenGLRenderer::EnableProgram(unsigned int target, Shader* shader)
{
    // A null shader changes nothing: the target is not enabled and the program bound before stays
    // bound.
    if (!shader)
    {
        return;
    }
    glEnable(target);
    GLuint name = ProgramNameOf(*shader, this);
    // A nonzero name means a program was made for this shader by this renderer earlier, so it is
    // only rebound.
    if (name != 0)
    {
        glBindProgramARB(target, name);
    }
    else
    {
        // First use: the program is generated and bound before its text is loaded, because
        // glProgramStringARB loads into the program bound to the target.
        glGenProgramsARB(1, &name);
        glBindProgramARB(target, name);
        const char* text = shader->GetProgramText();
        // With no text the program exists but holds no code; its name is still recorded, so the
        // text is not tried again.
        if (text)
        {
            glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
        }
        // A program GL refuses keeps its name: it is not reported.
        shader->GetBindings().Add(new BindingInfo(this, mGeometry, sizeof(name), &name));
        mShaders.Insert(shader);
    }
    // Runs on every enable, not only on creation, because constant values change with the geometry
    // being drawn.
    UploadConstants(target, shader);
    glGetError();
}

// Sources fill the constants of types 0 to 21 for the geometry being drawn; type
// 22 stays on the CPU; every other type (24 and the loader's 23) goes up as
// stored.
void OpenGLRenderer::UploadConstants(unsigned int target, Shader* shader)
{
    // Lets the sources refill the constants before they are sent.
    UpdateShaderConstants(shader);
    for (int i = 0; i < shader->mConstants.GetQuantity(); ++i)
    {
        const ShaderConstant* constant = shader->mConstants[i];
        if (!constant || constant->GetConstantType() == ShaderConstant::NOT_UPLOADED)
        {
            continue;
        }
        // The base register comes from a file: a register past what an int holds
        // is no register, and neither is a negative one.
        const float* data = constant->GetData();
        // Register j reads four floats starting at data + 4 * j, so the constant must hold 4 *
        // GetRegisterCount floats.
        for (int j = 0; j < constant->GetRegisterCount(); ++j)
        {
            // The 64-bit sum cannot overflow: a base of INT_MAX with j = 1 gives 2147483648, which
            // is skipped rather than wrapped to a negative index. For a base of -1 with 3
            // registers, register -1 is skipped and registers 0 and 1 receive data + 4 and data +
            // 8.
            const std::int64_t localParameter = std::int64_t(constant->GetBaseRegister()) + j;
            if (localParameter >= 0 && localParameter <= INT_MAX)
            {
                glProgramLocalParameter4fvARB(target, static_cast<GLuint>(localParameter), data + 4 * j);
            }
        }
    }
}

void OpenGLRenderer::ReleaseShaderProgram(Shader* shader)
{
    // A null shader, or one with no program on this renderer, is left as it is.
    GLuint name = shader ? ProgramNameOf(*shader, this) : 0;
    if (name == 0)
    {
        return;
    }
    // The GL program is deleted first, then the binding and the mShaders entry are dropped, so the
    // next enable builds a new program.
    glDeleteProgramsARB(1, &name);
    shader->GetBindings().Remove(this);
    mShaders.Remove(shader);
    glGetError();
}

int OpenGLRenderer::GetProgramLimit(int kind, int limit, std::int32_t& value)
{
    // The kind indexes PROGRAM_TARGETS (0 vertex, 1 fragment) and the limit indexes PROGRAM_LIMITS
    // (0 to 8). Out of range, the function returns GL_INVALID_ENUM and leaves value untouched.
    if (kind < 0 || kind >= static_cast<int>(std::size(PROGRAM_TARGETS)) || limit < 0
        || limit >= static_cast<int>(std::size(PROGRAM_LIMITS)))
    {
        return GL_INVALID_ENUM;
    }
    // Only the length query starts from 0; for the other limits the caller's value comes back
    // unchanged if the query writes nothing.
    if (limit == 0)
    {
        value = 0;
    }
    GLint queried = value;
    glGetProgramivARB(PROGRAM_TARGETS[kind], PROGRAM_LIMITS[limit], &queried);
    value = queried;
    // The result is the GL error code, so 0 (GL_NO_ERROR) means value holds the queried limit.
    return static_cast<int>(glGetError());
}

// ---- matrix sources -----------------------------------------------------------------------

void OpenGLRenderer::SetConstantWorldMatrix(int option, float* destination)
{
    // The option is passed through to ConstantMatrix::Write, which decides the form written into
    // destination.
    ConstantMatrix::Write(mWorldMatrix, option, destination);
}

void OpenGLRenderer::SetConstantProjectionMatrix(int option, float* destination)
{
    float projection[16];
    // Whatever projection is loaded in GL at this moment is what the constant receives.
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    ConstantMatrix::Write(projection, option, destination);
}

void OpenGLRenderer::SetConstantWorldViewMatrix(int option, float* destination)
{
    float modelView[16];
    // The GL modelview matrix serves as the world-view matrix, so the world transform must already
    // be loaded.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    ConstantMatrix::Write(modelView, option, destination);
}

void OpenGLRenderer::SetConstantWorldViewProjectionMatrix(int option, float* destination)
{
    float projection[16];
    float modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    float product[16];
    // Projection is the first operand and modelview the second, the same order the shadow pass
    // uses for its P x V products.
    ConstantMatrix::Multiply(projection, modelView, product);
    ConstantMatrix::Write(product, option, destination);
}

}
