/*
 * Plays a renderer that draws nothing and instead records each call it receives: its name, integer
 * and float arguments and one object pointer, for tests to compare with expected sequences. Record
 * keeps calls in reused slots, and GetDraw slices them into single draws. Lockable geometry is
 * bound to fake vertex and index buffers, which are shared per memory buffer when the interface
 * shares hardware buffers. Textures, shaders and held vertex arrays take names from one running
 * counter. Render targets are built by static callbacks that record on the renderer that owns
 * them.
 */
#include "RecordingRenderer.h"

#include "FakeIndexBuffer.h"
#include "FakeVertexBuffer.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/resource/ResourceId.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/VertexShader.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace SceneTest
{

using namespace Wm3;

namespace
{

// A draw closes with its draw call and the run of Restore... and Disable... calls
// right after it.
bool IsDrawCall(std::string_view name)
{
    // Matches both DrawElements and DrawElements2.
    return name.starts_with("DrawElements");
}

bool ClosesDraw(std::string_view name)
{
    // Restore and Disable calls right after a draw call belong to that draw in GetDraw.
    return name.starts_with("Restore") || name.starts_with("Disable");
}

}

bool Call::operator==(const Call& other) const
{
    // Names compare as text, so equal names from different literals match. Objects compare by
    // address.
    return std::string_view(name) == other.name && ints == other.ints && floats == other.floats
        && object == other.object;
}

// gtest prints a Call through this in failure messages, as name(ints; floats; object), with ints
// and floats separated by commas.
void PrintTo(const Call& call, std::ostream* out)
{
    *out << call.name << "(";
    const char* separator = "";
    for (const int value : call.ints)
    {
        *out << separator << value;
        separator = ", ";
    }
    *out << ";";
    separator = " ";
    for (const float value : call.floats)
    {
        *out << separator << value;
        separator = ", ";
    }
    *out << "; " << call.object << ")";
}

// Keeps each name that starts with prefix, in recorded order; an empty prefix keeps all of them.
std::vector<std::string> Names(std::span<const Call> calls, std::string_view prefix)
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

// Exact name match only, so "DrawElements" does not pick up "DrawElements2".
std::vector<Call> Only(std::span<const Call> calls, std::string_view name)
{
    std::vector<Call> only;
    for (const Call& call : calls)
    {
        if (name == call.name)
        {
            only.push_back(call);
        }
    }
    return only;
}

std::vector<float> MatrixFloats(const Matrix4f& matrix)
{
    // The matrix's 16 floats in GetData order, the form in which the transformation calls record
    // them.
    return std::vector<float>(matrix.GetData(), matrix.GetData() + 16);
}

// The frame is fixed at 640 by 480. Textures go to this renderer's own manager, and render targets
// come from the static callbacks below.
RecordingRenderer::RecordingRenderer(int textureUnits, int lightLimit)
    : Renderer(FrameBufferSettings(), 640, 480)
{
    SetTextureUnitCount(textureUnits);
    mLightLimit = lightLimit;
    mTextureManager = &mManager;
    SetRenderTargetFunctions(&CreateTarget, &DestroyTarget);
}

RecordingRenderer::~RecordingRenderer()
{
    // ReleaseHWBuffers runs in the destructor body, before any of this class's members are
    // destroyed.
    ReleaseHWBuffers();
}

// n counts from 1. Each pass skips to the next draw call, takes it and the Restore and Disable
// calls that follow, and begin keeps where the pass started. The slice therefore holds the set-up
// calls since the previous draw closed. With A, DrawElements, RestoreWorldTransformation, B,
// DrawElements2, draw 2 is B, DrawElements2. Too few draws, or n below 1, gives an empty result.
std::vector<Call> RecordingRenderer::GetDraw(int n) const
{
    const std::span<const Call> calls = GetCalls();
    std::size_t begin = 0;
    std::size_t i = 0;
    for (int draw = 1; draw <= n; ++draw)
    {
        begin = i;
        while (i < calls.size() && !IsDrawCall(calls[i].name))
        {
            ++i;
        }
        if (i == calls.size())
        {
            return {};
        }
        ++i;
        while (i < calls.size() && ClosesDraw(calls[i].name))
        {
            ++i;
        }
    }
    return std::vector<Call>(calls.begin() + static_cast<std::ptrdiff_t>(begin),
        calls.begin() + static_cast<std::ptrdiff_t>(i));
}

void RecordingRenderer::Record(const char* name, std::initializer_list<int> ints, const void* object,
    std::span<const float> floats)
{
    if (mCallCount == mCalls.size())
    {
        // Slots come in doubling batches, each with room for the most any call
        // records now (four numbers, a matrix), so the record grows as seldom as a
        // vector does.
        const std::size_t grown = std::max<std::size_t>(64, 2 * mCalls.size());
        mCalls.reserve(grown);
        while (mCalls.size() < grown)
        {
            Call& added = mCalls.emplace_back();
            added.ints.reserve(4);
            added.floats.reserve(16);
        }
    }
    // Slots past mCallCount keep their reserved storage, and assign reuses it, so recording after
    // the first growth seldom allocates.
    Call& call = mCalls[mCallCount++];
    call.name = name;
    call.ints.assign(ints);
    call.floats.assign(floats.begin(), floats.end());
    call.object = object;
}

Renderer::DrawFunction RecordingRenderer::ChildrenDrawFunction()
{
    // Hands the base class a Renderer member pointer to DrawChildren. The cast holds because
    // RecordingRenderer derives from Renderer.
    return static_cast<DrawFunction>(&RecordingRenderer::DrawChildren);
}

void RecordingRenderer::DrawChildren()
{
    // Records the node before drawing its children, so a child's calls follow this entry; null
    // children are skipped.
    Record("DrawChildren", {}, mNode);
    for (int i = 0; i < mNode->GetQuantity(); ++i)
    {
        if (const SmartPointer<Spatial> child = mNode->GetChild(i))
        {
            child->OnDraw(this, 0);
        }
    }
}

// The array gets a binding holding the next name as 4 bytes and is listed, so ReleaseVector3Array
// can undo both.
void RecordingRenderer::HoldVertices(Vector3fArray* vertices)
{
    const unsigned name = mNextName++;
    vertices->GetBindings().Add(new BindingInfo(this, vertices, 4, &name));
    mVector3Arrays.Insert(vertices);
}

VertexBuffer* RecordingRenderer::GetSharedVertexBuffer(VertexBuffer* memory)
{
    SmartPointer<VertexBuffer>* shared = mVertexBuffers.Find(memory);
    // Null when no buffer is stored for this memory buffer.
    return shared ? shared->Get() : nullptr;
}

bool RecordingRenderer::BeginScene(Camera* camera)
{
    // Recorded even when the base refuses the camera. mSceneCount counts only scenes that actually
    // begin.
    Record("BeginScene", {}, camera);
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
    // Always reports level 3 after recording.
    return 3;
}

bool RecordingRenderer::SupportsEffect(Effect* effect)
{
    Record("SupportsEffect", {}, effect);
    // Refused when listed in mRefusedEffects or when it has more textures than there are units; 3
    // textures on 2 units is refused.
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

void RecordingRenderer::ClearBackBufferRect(int x, int y, int width, int height)
{
    // Rect clears record x, y, width and height as their ints, in that order.
    Record("ClearBackBufferRect", {x, y, width, height});
}

void RecordingRenderer::ClearBackBuffer()
{
    Record("ClearBackBuffer");
}

void RecordingRenderer::ClearZBufferRect(int x, int y, int width, int height)
{
    Record("ClearZBufferRect", {x, y, width, height});
}

void RecordingRenderer::ClearZBuffer()
{
    Record("ClearZBuffer");
}

void RecordingRenderer::ClearStencilBufferRect(int x, int y, int width, int height)
{
    Record("ClearStencilBufferRect", {x, y, width, height});
}

void RecordingRenderer::ClearStencilBuffer()
{
    Record("ClearStencilBuffer");
}

void RecordingRenderer::ClearBuffersRect(int x, int y, int width, int height)
{
    Record("ClearBuffersRect", {x, y, width, height});
}

void RecordingRenderer::ClearBuffers()
{
    Record("ClearBuffers");
}

void RecordingRenderer::DisplayBackBuffer()
{
    Record("DisplayBackBuffer");
}

void RecordingRenderer::ReadPixels(unsigned char* buffer, int x, int y, int width, int height)
{
    // Only records; the buffer is left untouched.
    Record("ReadPixels", {x, y, width, height}, buffer);
}

void RecordingRenderer::DrawPixels(const unsigned char* buffer)
{
    Record("DrawPixels", {}, buffer);
}

std::uint32_t RecordingRenderer::PackColorRGBA(float red, float green, float blue, float alpha)
{
    const float channels[] = {red, green, blue, alpha};
    Record("PackColorRGBA", {}, nullptr, channels);
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
    {
        // Each channel is clamped to [0, 1], scaled to 0–255 and rounded, with red in the low
        // byte. (1, 0.5, 0, 1) packs to 0xFF0080FF, since 127.5 rounds to 128.
        const long byte = std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f);
        packed |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return packed;
}

std::uint32_t RecordingRenderer::PackColorRGB(float red, float green, float blue)
{
    const float channels[] = {red, green, blue};
    Record("PackColorRGB", {}, nullptr, channels);
    // Records the channels but answers 0 whatever they are.
    return 0;
}

ResourceId& RecordingRenderer::CreateTexture(ResourceId& id, Texture* texture, Image* image, int skippedLevels)
{
    // The ints are the skipped levels and the image's format, or -1 without an image. The id is
    // then given the next name.
    Record("CreateTexture", {skippedLevels, image ? image->GetFormat() : -1}, texture);
    const unsigned name = mNextName++;
    id.Set(4, &name);
    return id;
}

bool RecordingRenderer::ReleaseTexture(ResourceId& id, Texture* texture)
{
    unsigned name = 0;
    id.Get(4, &name);
    Record("ReleaseTexture", {static_cast<int>(name)}, texture);
    id.Clear();
    // The id is cleared either way. The answer is true only for a render-target texture whose
    // target release succeeds.
    return texture && texture->IsRenderTarget() && ReleaseTextureRenderTarget(texture);
}

void RecordingRenderer::ReleaseVector4Array(Vector4fArray* array)
{
    Record("ReleaseVector4Array", {}, array);
}

void RecordingRenderer::ReleaseVector3Array(Vector3fArray* array)
{
    Record("ReleaseVector3Array", {}, array);
    // Undoes HoldVertices. The other array releases below only record.
    array->GetBindings().Remove(this);
    mVector3Arrays.Remove(array);
}

void RecordingRenderer::ReleaseVector2Array(Vector2fArray* array)
{
    Record("ReleaseVector2Array", {}, array);
}

void RecordingRenderer::ReleaseIndexArray(IntArray* array)
{
    Record("ReleaseIndexArray", {}, array);
}

void RecordingRenderer::ReleaseColorRGBArray(ColorRGBArray* array)
{
    Record("ReleaseColorRGBArray", {}, array);
}

void RecordingRenderer::ReleaseColorRGBAArray(ColorRGBAArray* array)
{
    Record("ReleaseColorRGBAArray", {}, array);
}

void RecordingRenderer::SetMaxAnisotropy(int value)
{
    Record("SetMaxAnisotropy", {value});
}

std::unique_ptr<Platform::BaseVideoRenderer> RecordingRenderer::CreateVideoTexture(Texture* texture)
{
    Record("CreateVideoTexture", {}, texture);
    // No video renderer is made; the call is only recorded.
    return nullptr;
}

void RecordingRenderer::SetAlphaState(AlphaState* state)
{
    // Render-state setters only record the state object and change nothing.
    Record("SetAlphaState", {}, state);
}

void RecordingRenderer::SetCullState(CullState* state)
{
    Record("SetCullState", {}, state);
}

void RecordingRenderer::SetDitherState(DitherState* state)
{
    Record("SetDitherState", {}, state);
}

void RecordingRenderer::SetFogState(FogState* state)
{
    Record("SetFogState", {}, state);
}

void RecordingRenderer::SetMaterialState(MaterialState* state)
{
    Record("SetMaterialState", {}, state);
}

void RecordingRenderer::SetShadeState(ShadeState* state)
{
    Record("SetShadeState", {}, state);
}

void RecordingRenderer::SetWireframeState(WireframeState* state)
{
    Record("SetWireframeState", {}, state);
}

void RecordingRenderer::SetZBufferState(ZBufferState* state)
{
    Record("SetZBufferState", {}, state);
}

void RecordingRenderer::SetColorBufferState(ColorBufferState* state)
{
    Record("SetColorBufferState", {}, state);
}

void RecordingRenderer::SetStencilBufferState(StencilBufferState* state)
{
    Record("SetStencilBufferState", {}, state);
}

void RecordingRenderer::SetColorState(ColorState* state)
{
    Record("SetColorState", {}, state);
}

void RecordingRenderer::SetZBiasState(ZBiasState* state)
{
    Record("SetZBiasState", {}, state);
}

void RecordingRenderer::EnableLighting(int colors)
{
    Record("EnableLighting", {colors});
}

void RecordingRenderer::DisableLighting()
{
    Record("DisableLighting");
}

void RecordingRenderer::EnableLight(int colors, int index, Light* light)
{
    // Records the color count and light index as ints, with the light as object.
    Record("EnableLight", {colors, index}, light);
}

void RecordingRenderer::DisableLight(int index, Light* light)
{
    Record("DisableLight", {index}, light);
}

void RecordingRenderer::EnableTexture(int unit, int index, Effect* effect)
{
    Record("EnableTexture", {unit, index}, effect);
}

void RecordingRenderer::DisableTexture(int unit, int index, Effect* effect)
{
    Record("DisableTexture", {unit, index}, effect);
}

void RecordingRenderer::DisableLockableTexture(int unit, int index, LockableEffect* effect)
{
    Record("DisableLockableTexture", {unit, index}, effect);
}

void RecordingRenderer::SetupTexGen(int unit, int index, Effect* effect)
{
    Record("SetupTexGen", {unit, index}, effect);
}

void RecordingRenderer::DisableTexGen(int unit, int mode)
{
    // Mode -1 switches off whatever mode is stored for the unit: that stored mode is recorded as
    // the third int and reset to 0. Any other mode is recorded twice and changes nothing stored.
    const int switchedOff = mode == -1 ? mTexGenModes[unit] : mode;
    Record("DisableTexGen", {unit, mode, switchedOff});
    if (mode == -1)
    {
        mTexGenModes[unit] = 0;
    }
}

void RecordingRenderer::SetWorldTransformation()
{
    // The current geometry's world transformation as a homogeneous matrix, or a default Matrix4f
    // when there is no geometry, recorded as 16 floats.
    const Matrix4f world = mGeometry ? mGeometry->mWorld.GetHomogeneous() : Matrix4f();
    Record("SetWorldTransformation", {}, mGeometry, std::span<const float>(world.GetData(), 16));
}

void RecordingRenderer::RestoreWorldTransformation()
{
    Record("RestoreWorldTransformation");
}

void RecordingRenderer::SetScreenTransformation()
{
    Record("SetScreenTransformation", {}, mGeometry);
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
    Record("EnableUVs", {}, uvs);
}

void RecordingRenderer::DisableUVs(Vector2fArray* uvs)
{
    Record("DisableUVs", {}, uvs);
}

void RecordingRenderer::DrawElements()
{
    // The current geometry is the object, so tests can tell which geometry each draw belongs to.
    Record("DrawElements", {}, mGeometry);
}

void RecordingRenderer::PrepareDraw()
{
    Record("PrepareDraw");
}

void RecordingRenderer::RecordMatrixSource(const char* name, int option, float* destination)
{
    Record(name, {option});
    // The destination is zeroed, so constants built from these matrices are all zero.
    std::fill(destination, destination + 16, 0.0f);
}

void RecordingRenderer::SetConstantWorldMatrix(int option, float* destination)
{
    RecordMatrixSource("SetConstantWorldMatrix", option, destination);
}

void RecordingRenderer::SetConstantProjectionMatrix(int option, float* destination)
{
    RecordMatrixSource("SetConstantProjectionMatrix", option, destination);
}

void RecordingRenderer::SetConstantWorldViewMatrix(int option, float* destination)
{
    RecordMatrixSource("SetConstantWorldViewMatrix", option, destination);
}

void RecordingRenderer::SetConstantWorldViewProjectionMatrix(int option, float* destination)
{
    RecordMatrixSource("SetConstantWorldViewProjectionMatrix", option, destination);
}

bool RecordingRenderer::SupportsLockableEffect(LockableEffect* effect)
{
    Record("SupportsLockableEffect", {}, effect);
    // Same rule as SupportsEffect: refused when listed or when it has more textures than units.
    return mRefusedLockableEffects.count(effect) == 0 && effect->GetTextureQuantity() <= GetTextureUnitCount();
}

// Only parts without a hardware buffer are bound, so binding a second time records Bind but makes
// nothing new. The geometry's vertices and the effect's vertices take one buffer whose declaration
// joins both. Indices come next, and the effect binds itself last.
void RecordingRenderer::Bind(LockableGeometry* geometry)
{
    Record("Bind", {}, geometry);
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
    // Geometry elements first, then effect elements. A shared buffer is reused below only when its
    // declaration matches this order as well.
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
    // A stored buffer is reused only when its declaration equals the new one. Otherwise the new
    // buffer below replaces the stored entry for that memory buffer.
    if (vertices->SharesHardwareBuffer())
    {
        VertexBuffer* shared = GetSharedVertexBuffer(memory);
        if (shared && shared->GetDeclaration()->IsEqual(*declaration))
        {
            return shared;
        }
    }
    SmartPointer<FakeVertexBuffer> buffer(new FakeVertexBuffer(declaration, vertices->GetMaxQuantity()));
    // Device buffers take the renderer's write-only switch at the moment they are made.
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
    // Occlusion queries follow the memory buffer's setting and stay off without a memory buffer.
    buffer->EnableOcclusionQuery(memory && memory->IsOcclusionQueryEnabled());
    // The buffer is named after the geometry, with a suffix added.
    buffer->SetName(geometry->GetName() + String("-GlVB"));
    return buffer;
}

void RecordingRenderer::BindIndices(IndexInterface* indices)
{
    IndexBuffer* memory = indices->GetMemoryBuffer();
    SmartPointer<IndexBuffer> buffer;
    // A stored index buffer is reused as it is, with no size check. Unshared interfaces always get
    // a new buffer of mDeviceIndexSize-byte indices.
    if (SmartPointer<IndexBuffer>* shared = indices->SharesHardwareBuffer() ? mIndexBuffers.Find(memory) : nullptr)
    {
        buffer = *shared;
    }
    else
    {
        // Usage is 0 when the interface has no memory buffer.
        auto* made = new FakeIndexBuffer(memory ? memory->GetUsage() : 0, indices->GetMaxQuantity(), mDeviceIndexSize);
        made->mWriteOnly = mWriteOnlyDeviceBuffers;
        made->SetActiveQuantity(indices->GetActiveQuantity());
        buffer = made;
        if (indices->SharesHardwareBuffer())
        {
            mIndexBuffers.Insert(memory, buffer);
        }
    }
    // Every interface bound here is listed, shared or not, and then filled from its memory buffer.
    mBoundIndexInterfaces.Append(indices);
    indices->SetHardwareBuffer(buffer, false);
    indices->SetRenderer(this);
    indices->SynchronizeBuffers(true);
}

void RecordingRenderer::EnableLockableLighting(int colors)
{
    Record("EnableLockableLighting", {colors});
}

void RecordingRenderer::DisableLockableLighting()
{
    Record("DisableLockableLighting");
}

void RecordingRenderer::SetTextureUnit(int unit, Texture* texture)
{
    Record("SetTextureUnit", {unit}, texture);
}

void RecordingRenderer::EnableLockableTexture(int unit, int index, LockableEffect* effect)
{
    Record("EnableLockableTexture", {unit, index}, effect);
}

void RecordingRenderer::SetupLockableTexGen(int unit, int index, LockableEffect* effect)
{
    Record("SetupLockableTexGen", {unit, index}, effect);
}

void RecordingRenderer::SetTextureMatrix(int unit, LockableEffect* effect)
{
    const TextureTransform* transform = effect->GetTransform(unit);
    // A unit without a transform records a default Matrix4f.
    const Matrix4f matrix = transform ? transform->GetTextureMatrix() : Matrix4f();
    Record("SetTextureMatrix", {unit}, effect, std::span<const float>(matrix.GetData(), 16));
}

void RecordingRenderer::RestoreTextureMatrix(int unit)
{
    Record("RestoreTextureMatrix", {unit});
}

void RecordingRenderer::SetLockableWorldTransformation()
{
    const Matrix4f world = mLockableGeometry ? mLockableGeometry->mWorld.GetHomogeneous() : Matrix4f();
    Record("SetLockableWorldTransformation", {}, mLockableGeometry, std::span<const float>(world.GetData(), 16));
}

void RecordingRenderer::RestoreLockableWorldTransformation()
{
    Record("RestoreLockableWorldTransformation");
}

void RecordingRenderer::DrawElements2()
{
    Record("DrawElements2", {}, mLockableGeometry);
}

void RecordingRenderer::SetActiveTextureUnit(int unit)
{
    Record("SetActiveTextureUnit", {unit});
}

ResourceId& RecordingRenderer::CreateDepthTexture(ResourceId& id, Texture* texture)
{
    // The texture's depth map size is the recorded int, and the id is given the next name.
    Record("CreateDepthTexture", {texture->GetDepthMapSize()}, texture);
    const unsigned name = mNextName++;
    id.Set(4, &name);
    return id;
}

void RecordingRenderer::ReleaseShaderProgram(Shader* shader)
{
    Record("ReleaseShaderProgram", {}, shader);
    shader->GetBindings().Remove(this);
    // Undoes the binding and listing done by EnableProgram.
    mShaders.Remove(shader);
}

void RecordingRenderer::EnableShaderAttributes(VertexShader* shader)
{
    Record("EnableShaderAttributes", {}, shader);
}

void RecordingRenderer::DisableShaderAttributes(VertexShader* shader)
{
    Record("DisableShaderAttributes", {}, shader);
}

void RecordingRenderer::EnableVertexShader(VertexShader* shader)
{
    Record("EnableVertexShader", {}, shader);
    EnableProgram(shader);
}

void RecordingRenderer::DisableVertexShader()
{
    Record("DisableVertexShader");
}

void RecordingRenderer::EnablePixelShader(PixelShader* shader)
{
    Record("EnablePixelShader", {}, shader);
    EnableProgram(shader);
}

void RecordingRenderer::DisablePixelShader()
{
    Record("DisablePixelShader");
}

int RecordingRenderer::GetProgramLimit(int kind, int limit, std::int32_t&)
{
    Record("GetProgramLimit", {kind, limit});
    return 0;
}

void RecordingRenderer::EnableProgram(Shader* shader)
{
    // On a shader's first enable, it gets a binding with the next name, made with the current
    // geometry, and is listed. Every enable then updates its constants.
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
    Record("DrawBumpMap", {}, mGeometry);
}

void RecordingRenderer::DrawEnvironmentMap()
{
    Record("DrawEnvironmentMap", {}, mNode);
}

void RecordingRenderer::DrawGlossMap()
{
    Record("DrawGlossMap", {}, mGeometry);
}

void RecordingRenderer::DrawPlanarReflection()
{
    Record("DrawPlanarReflection", {}, mNode);
}

void RecordingRenderer::DrawPlanarShadow()
{
    Record("DrawPlanarShadow", {}, mNode);
}

void RecordingRenderer::DrawProjectedTexture()
{
    Record("DrawProjectedTexture", {}, mNode);
}

void RecordingRenderer::DrawAlphaSpot()
{
    Record("DrawAlphaSpot", {}, mNode);
}

void RecordingRenderer::DrawPointSprite()
{
    // Records the geometry when one is current, else the node.
    Record("DrawPointSprite", {}, mGeometry ? static_cast<const void*>(mGeometry) : mNode);
}

void RecordingRenderer::DrawShadowMap()
{
    Record("DrawShadowMap", {}, mNode);
}

RecordingRenderer::Target::Target(const FrameBufferSettings& settings, int width, int height,
    RecordingRenderer* renderer)
    : RenderTarget(settings, width, height, renderer),
      mRecorder(*renderer)
{
}

void RecordingRenderer::Target::Enable()
{
    // Each target event is recorded on the renderer that made the target, with the target's
    // texture as object.
    mRecorder.Record("RenderTarget::Enable", {}, GetTexture());
}

void RecordingRenderer::Target::Disable()
{
    mRecorder.Record("RenderTarget::Disable", {}, GetTexture());
}

void RecordingRenderer::Target::BindToTexture()
{
    mRecorder.Record("RenderTarget::BindToTexture", {}, GetTexture());
}

void RecordingRenderer::Target::ReleaseFromTexture()
{
    mRecorder.Record("RenderTarget::ReleaseFromTexture", {}, GetTexture());
}

void RecordingRenderer::Target::OnDeactivate(int value)
{
    mRecorder.Record("RenderTarget::OnDeactivate", {value}, GetTexture());
}

RenderTarget* RecordingRenderer::CreateTarget(const FrameBufferSettings& settings, int width, int height,
    Renderer* renderer)
{
    // The cast assumes the renderer is a RecordingRenderer, as the constructor registers these
    // callbacks on itself.
    auto* recorder = static_cast<RecordingRenderer*>(renderer);
    recorder->Record("RenderTarget::Create", {width, height}, recorder->GetCurrentRenderTarget());
    recorder->mLastTargetSettings = settings;
    // Creation is recorded with the current target as object, and the settings are kept for tests.
    // The answer is null when mRenderTargetsFail is set.
    return recorder->mRenderTargetsFail ? nullptr : new Target(settings, width, height, recorder);
}

void RecordingRenderer::DestroyTarget(RenderTarget* target)
{
    auto* recorder = static_cast<RecordingRenderer*>(target->GetRenderer());
    recorder->Record("RenderTarget::Destroy", {}, target->GetTexture());
    // Recorded before the delete, while the target's texture can still be read.
    delete target;
}

}
