#include "RecordingRenderer.h"

#include "foundation/resource/ResourceId.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "scene/geometry/Geometry.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/VertexShader.h"

#include <algorithm>
#include <string_view>

namespace SceneTest
{

using namespace Wm3;

std::vector<std::string> Names(const std::vector<Call>& calls, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const Call& call : calls)
    {
        if (std::string_view(call.name).starts_with(prefix))
        {
            names.emplace_back(call.name);
        }
    }
    return names;
}

RecordingRenderer::RecordingRenderer(int textureUnits, int lightLimit)
    : Renderer(FrameBufferSettings(), 640, 480)
{
    SetTextureUnitCount(textureUnits);
    mLightLimit = lightLimit;
    mTextureManager = &mManager;
    RenderTarget::SetFunctions(&CreateTarget, &DestroyTarget);
}

RecordingRenderer::~RecordingRenderer()
{
    RenderTarget::SetFunctions(nullptr, nullptr);
}

std::vector<Call> RecordingRenderer::GetDraw(int n) const
{
    // A draw ends with DisableVertices, or with the DisableLighting right after it.
    std::vector<Call> draw;
    int finished = 0;
    for (std::size_t i = 0; i < mCalls.size() && finished < n; ++i)
    {
        if (finished == n - 1)
        {
            draw.push_back(mCalls[i]);
        }
        if (std::string_view(mCalls[i].name) == "DisableVertices")
        {
            if (i + 1 < mCalls.size() && std::string_view(mCalls[i + 1].name) == "DisableLighting")
            {
                if (finished == n - 1)
                {
                    draw.push_back(mCalls[i + 1]);
                }
                ++i;
            }
            ++finished;
        }
    }
    return finished == n ? draw : std::vector<Call>();
}

void RecordingRenderer::Record(const char* name, int first, int second, const void* object)
{
    mCalls.push_back(Call{name, first, second, object});
}

Renderer::DrawFunction RecordingRenderer::ChildrenDrawFunction()
{
    return static_cast<DrawFunction>(&RecordingRenderer::DrawChildren);
}

void RecordingRenderer::DrawChildren()
{
    Record("DrawChildren", -1, -1, mNode);
    for (int i = 0; i < mNode->GetQuantity(); ++i)
    {
        if (const SmartPointer<Spatial> child = mNode->GetChild(i))
        {
            child->OnDraw(this, 0);
        }
    }
}

void RecordingRenderer::HoldVertices(Vector3fArray* vertices)
{
    const unsigned name = mNextName++;
    vertices->GetBindings().Add(new BindingInfo(this, vertices, 4, &name));
    mVector3Arrays.Insert(vertices);
}

bool RecordingRenderer::BeginScene(Camera* camera)
{
    Record("BeginScene", -1, -1, camera);
    if (!Renderer::BeginScene(camera))
    {
        return false;
    }
    ++mSceneCount;
    return true;
}

void RecordingRenderer::EndScene()
{
    Record("EndScene");
    Renderer::EndScene();
}

int RecordingRenderer::GetCapabilityLevel()
{
    Record("GetCapabilityLevel");
    return 3;
}

bool RecordingRenderer::SupportsEffect(Effect* effect)
{
    Record("SupportsEffect", -1, -1, effect);
    return mRefusedEffects.count(effect) == 0 && effect->mTextures.GetQuantity() <= GetTextureUnitCount();
}

bool RecordingRenderer::IsAvailable()
{
    Record("IsAvailable");
    return mAvailable;
}

void RecordingRenderer::ReleaseAllResources()
{
    Record("ReleaseAllResources");
}

void RecordingRenderer::ClearBackBufferRect(int x, int y, int, int)
{
    Record("ClearBackBufferRect", x, y);
}

void RecordingRenderer::ClearBackBuffer()
{
    Record("ClearBackBuffer");
}

void RecordingRenderer::ClearZBufferRect(int x, int y, int, int)
{
    Record("ClearZBufferRect", x, y);
}

void RecordingRenderer::ClearZBuffer()
{
    Record("ClearZBuffer");
}

void RecordingRenderer::ClearStencilBufferRect(int x, int y, int, int)
{
    Record("ClearStencilBufferRect", x, y);
}

void RecordingRenderer::ClearStencilBuffer()
{
    Record("ClearStencilBuffer");
}

void RecordingRenderer::ClearBuffersRect(int x, int y, int, int)
{
    Record("ClearBuffersRect", x, y);
}

void RecordingRenderer::ClearBuffers()
{
    Record("ClearBuffers");
}

void RecordingRenderer::DisplayBackBuffer()
{
    Record("DisplayBackBuffer");
}

void RecordingRenderer::ReadPixels(unsigned char* buffer, int x, int y, int, int)
{
    Record("ReadPixels", x, y, buffer);
}

void RecordingRenderer::DrawPixels(const unsigned char* buffer)
{
    Record("DrawPixels", -1, -1, buffer);
}

std::uint32_t RecordingRenderer::PackColorRGBA(float, float, float, float)
{
    Record("PackColorRGBA");
    return 0;
}

std::uint32_t RecordingRenderer::PackColorRGB(float, float, float)
{
    Record("PackColorRGB");
    return 0;
}

ResourceId& RecordingRenderer::CreateTexture(ResourceId& id, Texture* texture, Image* image, int skippedLevels)
{
    Record("CreateTexture", skippedLevels, image ? image->GetFormat() : -1, texture);
    const unsigned name = mNextName++;
    id.Set(4, &name);
    return id;
}

bool RecordingRenderer::ReleaseTexture(ResourceId& id, Texture* texture)
{
    unsigned name = 0;
    id.Get(4, &name);
    Record("ReleaseTexture", static_cast<int>(name), -1, texture);
    id.Clear();
    return texture && texture->IsRenderTarget() && ReleaseTextureRenderTarget(texture);
}

void RecordingRenderer::ReleaseVector4Array(Vector4fArray* array)
{
    Record("ReleaseVector4Array", -1, -1, array);
}

void RecordingRenderer::ReleaseVector3Array(Vector3fArray* array)
{
    Record("ReleaseVector3Array", -1, -1, array);
    array->GetBindings().Remove(this);
    mVector3Arrays.Remove(array);
}

void RecordingRenderer::ReleaseVector2Array(Vector2fArray* array)
{
    Record("ReleaseVector2Array", -1, -1, array);
}

void RecordingRenderer::ReleaseIndexArray(IntArray* array)
{
    Record("ReleaseIndexArray", -1, -1, array);
}

void RecordingRenderer::ReleaseColorRGBArray(ColorRGBArray* array)
{
    Record("ReleaseColorRGBArray", -1, -1, array);
}

void RecordingRenderer::ReleaseColorRGBAArray(ColorRGBAArray* array)
{
    Record("ReleaseColorRGBAArray", -1, -1, array);
}

void RecordingRenderer::SetMaxAnisotropy(int value)
{
    Record("SetMaxAnisotropy", value);
}

void RecordingRenderer::SetAlphaState(AlphaState* state)
{
    Record("SetAlphaState", -1, -1, state);
}

void RecordingRenderer::SetCullState(CullState* state)
{
    Record("SetCullState", -1, -1, state);
}

void RecordingRenderer::SetDitherState(DitherState* state)
{
    Record("SetDitherState", -1, -1, state);
}

void RecordingRenderer::SetFogState(FogState* state)
{
    Record("SetFogState", -1, -1, state);
}

void RecordingRenderer::SetMaterialState(MaterialState* state)
{
    Record("SetMaterialState", -1, -1, state);
}

void RecordingRenderer::SetShadeState(ShadeState* state)
{
    Record("SetShadeState", -1, -1, state);
}

void RecordingRenderer::SetWireframeState(WireframeState* state)
{
    Record("SetWireframeState", -1, -1, state);
}

void RecordingRenderer::SetZBufferState(ZBufferState* state)
{
    Record("SetZBufferState", -1, -1, state);
}

void RecordingRenderer::SetColorBufferState(ColorBufferState* state)
{
    Record("SetColorBufferState", -1, -1, state);
}

void RecordingRenderer::SetStencilBufferState(StencilBufferState* state)
{
    Record("SetStencilBufferState", -1, -1, state);
}

void RecordingRenderer::SetColorState(ColorState* state)
{
    Record("SetColorState", -1, -1, state);
}

void RecordingRenderer::SetZBiasState(ZBiasState* state)
{
    Record("SetZBiasState", -1, -1, state);
}

void RecordingRenderer::EnableLighting(int colors)
{
    Record("EnableLighting", colors);
}

void RecordingRenderer::DisableLighting()
{
    Record("DisableLighting");
}

void RecordingRenderer::EnableLight(int colors, int index, Light* light)
{
    Record("EnableLight", colors, index, light);
}

void RecordingRenderer::DisableLight(int index, Light* light)
{
    Record("DisableLight", index, -1, light);
}

void RecordingRenderer::EnableTexture(int unit, int index, Effect* effect)
{
    Record("EnableTexture", unit, index, effect);
}

void RecordingRenderer::DisableTexture(int unit, int index, Effect* effect)
{
    Record("DisableTexture", unit, index, effect);
}

void RecordingRenderer::DisableLockableTexture(int unit, int index, LockableEffect* effect)
{
    Record("DisableLockableTexture", unit, index, effect);
}

void RecordingRenderer::SetupTexGen(int unit, int index, Effect* effect)
{
    Record("SetupTexGen", unit, index, effect);
}

void RecordingRenderer::DisableTexGen(int unit, int mode)
{
    Record("DisableTexGen", unit, mode);
    if (mode == -1)
    {
        mTexGenModes[unit] = 0;
    }
}

void RecordingRenderer::SetWorldTransformation()
{
    Record("SetWorldTransformation", -1, -1, mGeometry);
}

void RecordingRenderer::RestoreWorldTransformation()
{
    Record("RestoreWorldTransformation");
}

void RecordingRenderer::SetScreenTransformation()
{
    Record("SetScreenTransformation", -1, -1, mGeometry);
}

void RecordingRenderer::RestoreScreenTransformation()
{
    Record("RestoreScreenTransformation");
}

void RecordingRenderer::EnableVertices()
{
    Record("EnableVertices");
}

void RecordingRenderer::DisableVertices()
{
    Record("DisableVertices");
}

void RecordingRenderer::EnableNormals()
{
    Record("EnableNormals");
}

void RecordingRenderer::DisableNormals()
{
    Record("DisableNormals");
}

void RecordingRenderer::EnableColorRGBAs()
{
    Record("EnableColorRGBAs");
}

void RecordingRenderer::DisableColorRGBAs()
{
    Record("DisableColorRGBAs");
}

void RecordingRenderer::EnableColorRGBs()
{
    Record("EnableColorRGBs");
}

void RecordingRenderer::DisableColorRGBs()
{
    Record("DisableColorRGBs");
}

void RecordingRenderer::EnableUVs(Vector2fArray* uvs)
{
    Record("EnableUVs", -1, -1, uvs);
}

void RecordingRenderer::DisableUVs(Vector2fArray* uvs)
{
    Record("DisableUVs", -1, -1, uvs);
}

void RecordingRenderer::DrawElements()
{
    Record("DrawElements", -1, -1, mGeometry);
}

void RecordingRenderer::PrepareDraw()
{
    Record("PrepareDraw");
}

void RecordingRenderer::SetConstantWorldMatrix(int option, float* destination)
{
    Record("SetConstantWorldMatrix", option);
    std::fill(destination, destination + 16, 0.0f);
}

void RecordingRenderer::SetConstantProjectionMatrix(int option, float* destination)
{
    Record("SetConstantProjectionMatrix", option);
    std::fill(destination, destination + 16, 0.0f);
}

void RecordingRenderer::SetConstantWorldViewMatrix(int option, float* destination)
{
    Record("SetConstantWorldViewMatrix", option);
    std::fill(destination, destination + 16, 0.0f);
}

void RecordingRenderer::SetConstantWorldViewProjectionMatrix(int option, float* destination)
{
    Record("SetConstantWorldViewProjectionMatrix", option);
    std::fill(destination, destination + 16, 0.0f);
}

void RecordingRenderer::SetActiveTextureUnit(int unit)
{
    Record("SetActiveTextureUnit", unit);
}

ResourceId& RecordingRenderer::CreateDepthTexture(ResourceId& id, Texture* texture)
{
    Record("CreateDepthTexture", texture->GetDepthMapSize(), -1, texture);
    const unsigned name = mNextName++;
    id.Set(4, &name);
    return id;
}

void RecordingRenderer::ReleaseShaderProgram(Shader* shader)
{
    Record("ReleaseShaderProgram", -1, -1, shader);
    shader->GetBindings().Remove(this);
    mShaders.Remove(shader);
}

void RecordingRenderer::EnableShaderAttributes(VertexShader* shader)
{
    Record("EnableShaderAttributes", -1, -1, shader);
}

void RecordingRenderer::DisableShaderAttributes(VertexShader* shader)
{
    Record("DisableShaderAttributes", -1, -1, shader);
}

void RecordingRenderer::EnableVertexShader(VertexShader* shader)
{
    Record("EnableVertexShader", -1, -1, shader);
    EnableProgram(shader);
}

void RecordingRenderer::DisableVertexShader()
{
    Record("DisableVertexShader");
}

void RecordingRenderer::EnablePixelShader(PixelShader* shader)
{
    Record("EnablePixelShader", -1, -1, shader);
    EnableProgram(shader);
}

void RecordingRenderer::DisablePixelShader()
{
    Record("DisablePixelShader");
}

void RecordingRenderer::EnableProgram(Shader* shader)
{
    if (!shader->GetBindings().Find(this))
    {
        const unsigned name = mNextName++;
        shader->GetBindings().Add(new BindingInfo(this, mGeometry, 4, &name));
        mShaders.Insert(shader);
    }
    UpdateShaderConstants(shader);
}

void RecordingRenderer::DrawBumpMap()
{
    Record("DrawBumpMap", -1, -1, mGeometry);
}

void RecordingRenderer::DrawEnvironmentMap()
{
    Record("DrawEnvironmentMap", -1, -1, mNode);
}

void RecordingRenderer::DrawGlossMap()
{
    Record("DrawGlossMap", -1, -1, mGeometry);
}

void RecordingRenderer::DrawPlanarReflection()
{
    Record("DrawPlanarReflection", -1, -1, mNode);
}

void RecordingRenderer::DrawPlanarShadow()
{
    Record("DrawPlanarShadow", -1, -1, mNode);
}

void RecordingRenderer::DrawProjectedTexture()
{
    Record("DrawProjectedTexture", -1, -1, mNode);
}

void RecordingRenderer::DrawAlphaSpot()
{
    Record("DrawAlphaSpot", -1, -1, mNode);
}

void RecordingRenderer::DrawPointSprite()
{
    Record("DrawPointSprite", -1, -1, mGeometry ? static_cast<const void*>(mGeometry) : mNode);
}

void RecordingRenderer::DrawShadowMap()
{
    Record("DrawShadowMap", -1, -1, mNode);
}

RecordingRenderer::Target::Target(const FrameBufferSettings& settings, int width, int height,
    RecordingRenderer* renderer)
    : RenderTarget(settings, width, height, renderer),
      mRecorder(*renderer)
{
}

void RecordingRenderer::Target::Enable()
{
    mRecorder.Record("RenderTarget::Enable", -1, -1, GetTexture());
}

void RecordingRenderer::Target::Disable()
{
    mRecorder.Record("RenderTarget::Disable", -1, -1, GetTexture());
}

void RecordingRenderer::Target::BindToTexture()
{
    mRecorder.Record("RenderTarget::BindToTexture", -1, -1, GetTexture());
}

void RecordingRenderer::Target::ReleaseFromTexture()
{
    mRecorder.Record("RenderTarget::ReleaseFromTexture", -1, -1, GetTexture());
}

void RecordingRenderer::Target::OnDeactivate(int value)
{
    mRecorder.Record("RenderTarget::OnDeactivate", value, -1, GetTexture());
}

RenderTarget* RecordingRenderer::CreateTarget(const FrameBufferSettings& settings, int width, int height,
    Renderer* renderer)
{
    auto* recorder = static_cast<RecordingRenderer*>(renderer);
    recorder->Record("RenderTarget::Create", width, height, recorder->GetCurrentRenderTarget());
    recorder->mLastTargetSettings = settings;
    return recorder->mRenderTargetsFail ? nullptr : new Target(settings, width, height, recorder);
}

void RecordingRenderer::DestroyTarget(RenderTarget* target)
{
    auto* recorder = static_cast<RecordingRenderer*>(target->GetRenderer());
    recorder->Record("RenderTarget::Destroy", -1, -1, target->GetTexture());
    delete target;
}

}
