#include "RecordingRenderer.h"

#include "FakeIndexBuffer.h"
#include "FakeVertexBuffer.h"
#include "foundation/resource/ResourceId.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexInterface.h"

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
    ReleaseHWBuffers();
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

VertexBuffer* RecordingRenderer::GetSharedVertexBuffer(VertexBuffer* memory)
{
    SmartPointer<VertexBuffer>* shared = mVertexBuffers.Find(memory);
    return shared ? shared->Get() : nullptr;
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

bool RecordingRenderer::SupportsLockableEffect(LockableEffect* effect)
{
    Record("SupportsLockableEffect", -1, -1, effect);
    return mRefusedLockableEffects.count(effect) == 0 && effect->GetTextureQuantity() <= GetTextureUnitCount();
}

void RecordingRenderer::Bind(LockableGeometry* geometry)
{
    Record("Bind", -1, -1, geometry);
    VertexInterface* vertices = geometry->GetVertexInterface();
    LockableEffect* effect = geometry->GetLockableEffect();
    VertexInterface* effectVertices = effect ? effect->GetVertexInterface() : nullptr;
    if (vertices && !vertices->GetHardwareBuffer())
    {
        const SmartPointer<VertexBuffer> buffer = MakeVertexBuffer(geometry);
        // Listed also when it shares a buffer: every interface linked to this
        // renderer must be let go when the renderer goes.
        mBoundVertexInterfaces.Append(vertices);
        vertices->SetRenderer(this);
        vertices->SetHardwareBuffer(buffer, false);
        vertices->SynchronizeBuffers(true, false);
        if (effectVertices)
        {
            effectVertices->SetHardwareBuffer(buffer, false);
            effectVertices->SetRenderer(this);
            effectVertices->SynchronizeBuffers(true, false);
        }
    }
    if (IndexInterface* indices = geometry->GetIndexInterface(); indices && !indices->GetHardwareBuffer())
    {
        BindIndices(indices);
    }
    if (effect)
    {
        effect->Bind(this);
    }
}

SmartPointer<VertexBuffer> RecordingRenderer::MakeVertexBuffer(LockableGeometry* geometry)
{
    VertexInterface* vertices = geometry->GetVertexInterface();
    LockableEffect* effect = geometry->GetLockableEffect();
    VertexInterface* effectVertices = effect ? effect->GetVertexInterface() : nullptr;
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    if (vertices->GetDeclaration())
    {
        declaration->AppendElementsFrom(*vertices->GetDeclaration());
    }
    if (effectVertices && effectVertices->GetDeclaration())
    {
        declaration->AppendElementsFrom(*effectVertices->GetDeclaration());
    }
    VertexBuffer* memory = vertices->GetMemoryBuffer();
    if (vertices->SharesHardwareBuffer())
    {
        VertexBuffer* shared = GetSharedVertexBuffer(memory);
        if (shared && shared->GetDeclaration()->IsEqual(*declaration))
        {
            return shared;
        }
    }
    SmartPointer<FakeVertexBuffer> buffer(new FakeVertexBuffer(declaration, vertices->GetMaxQuantity()));
    buffer->mWriteOnly = mWriteOnlyDeviceBuffers;
    buffer->SetActiveQuantity(vertices->GetActiveQuantity());
    if (vertices->SharesHardwareBuffer())
    {
        mVertexBuffers.Remove(memory);
        mVertexBuffers.Insert(memory, SmartPointer<VertexBuffer>(buffer));
    }
    if (effectVertices)
    {
        mBoundEffectInterfaces.Append(effectVertices);
    }
    buffer->EnableOcclusionQuery(memory && memory->IsOcclusionQueryEnabled());
    buffer->SetName(geometry->GetName() + String("-GlVB"));
    return buffer;
}

void RecordingRenderer::BindIndices(IndexInterface* indices)
{
    IndexBuffer* memory = indices->GetMemoryBuffer();
    SmartPointer<IndexBuffer> buffer;
    if (SmartPointer<IndexBuffer>* shared = indices->SharesHardwareBuffer() ? mIndexBuffers.Find(memory) : nullptr)
    {
        buffer = *shared;
    }
    else
    {
        auto* made = new FakeIndexBuffer(memory ? memory->GetUsage() : 0, indices->GetMaxQuantity(), mDeviceIndexSize);
        made->mWriteOnly = mWriteOnlyDeviceBuffers;
        made->SetActiveQuantity(indices->GetActiveQuantity());
        buffer = made;
        if (indices->SharesHardwareBuffer())
        {
            mIndexBuffers.Insert(memory, buffer);
        }
    }
    mBoundIndexInterfaces.Append(indices);
    indices->SetHardwareBuffer(buffer, false);
    indices->SetRenderer(this);
    indices->SynchronizeBuffers(true);
}

void RecordingRenderer::EnableLockableLighting(int colors)
{
    Record("EnableLockableLighting", colors);
}

void RecordingRenderer::DisableLockableLighting()
{
    Record("DisableLockableLighting");
}

void RecordingRenderer::SetTextureUnit(int unit, Texture* texture)
{
    Record("SetTextureUnit", unit, -1, texture);
}

void RecordingRenderer::SetupLockableTexGen(int unit, int index, LockableEffect* effect)
{
    Record("SetupLockableTexGen", unit, index, effect);
}

void RecordingRenderer::SetTextureMatrix(int unit, LockableEffect* effect)
{
    Record("SetTextureMatrix", unit, -1, effect);
}

void RecordingRenderer::RestoreTextureMatrix(int unit)
{
    Record("RestoreTextureMatrix", unit);
}

void RecordingRenderer::SetLockableWorldTransformation()
{
    Record("SetLockableWorldTransformation", -1, -1, mLockableGeometry);
}

void RecordingRenderer::RestoreLockableWorldTransformation()
{
    Record("RestoreLockableWorldTransformation");
}

void RecordingRenderer::DrawElements2()
{
    Record("DrawElements2", -1, -1, mLockableGeometry);
}

}
