/*
 * Implements the shared side of drawing. DrawGeometry and DrawNode keep the geometry, the node and
 * their effects in members for the length of one draw and call the effect's draw member, which
 * reads them through the enabling steps and the shader-constant sources. Global states are applied
 * in a fixed order through a per-type cache. Each texture unit keeps a record of its texture,
 * coordinate set, generation mode and matrix, so it is set up and torn down in step. Render
 * targets sit in a slot array indexed by each texture's mRenderTargetIndex and are created on
 * first activation.
 */
#include "scene/renderer/Renderer.h"

#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/resource/Vector4fArray.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/profiler/Profiler.h"
#include "imaging/Texture.h"
#include "scene/camera/Camera.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LeafRenderState.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/RenderTarget.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/TextureManager.h"
#include "scene/renderer/VertexShader.h"
#include "scene/states/AlphaState.h"
#include "scene/states/ColorBufferState.h"
#include "scene/states/ColorState.h"
#include "scene/states/CullState.h"
#include "scene/states/DitherState.h"
#include "scene/states/FogState.h"
#include "scene/states/MaterialState.h"
#include "scene/states/ShadeState.h"
#include "scene/states/StencilBufferState.h"
#include "scene/states/WireframeState.h"
#include "scene/states/ZBiasState.h"
#include "scene/states/ZBufferState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cmath>

namespace Wm3
{

namespace
{

// The state types in the order SetGlobalStates applies them; the shadow state is
// read by the shadow-map effect and never applied.
constexpr int gsDispatchOrder[GlobalState::MAX_STATE - 1] = {GlobalState::ALPHA, GlobalState::CULL,
    GlobalState::DITHER, GlobalState::FOG, GlobalState::MATERIAL, GlobalState::SHADE, GlobalState::WIREFRAME,
    GlobalState::ZBUFFER, GlobalState::COLORBUFFER, GlobalState::STENCIL, GlobalState::COLOR, GlobalState::ZBIAS};

// The entry of StateEnabled that governs the state type.
constexpr int DispatchIndex(int type)
{
    // The type must be one of the listed ones, because the loop has no bound of its own. Example:
    // FOG sits at position 3, so DispatchIndex(FOG) returns 3.
    int index = 0;
    while (gsDispatchOrder[index] != type)
    {
        ++index;
    }
    return index;
}

// Fills four consecutive floats, the width of one shader constant register, so the destination
// must hold at least four.
void Write(float* destination, float x, float y, float z, float w)
{
    destination[0] = x;
    destination[1] = y;
    destination[2] = z;
    destination[3] = w;
}

// The w component marks a point (1) or a direction (0) in the camera and light sources below.
void Write(float* destination, const Vector3f& vector, float w)
{
    Write(destination, vector.x, vector.y, vector.z, w);
}

void Write(float* destination, const ColorRGBA& color)
{
    Write(destination, color.r, color.g, color.b, color.a);
}

// The renderers' releases of the shared arrays that die while a renderer keeps a
// copy of them.
void ReleaseVector4(Renderer* renderer, Vector4fArray* array)
{
    renderer->ReleaseVector4Array(array);
}

void ReleaseVector3(Renderer* renderer, Vector3fArray* array)
{
    renderer->ReleaseVector3Array(array);
}

void ReleaseVector2(Renderer* renderer, Vector2fArray* array)
{
    renderer->ReleaseVector2Array(array);
}

void ReleaseIndices(Renderer* renderer, IntArray* array)
{
    renderer->ReleaseIndexArray(array);
}

void ReleaseColorRGB(Renderer* renderer, ColorRGBArray* array)
{
    renderer->ReleaseColorRGBArray(array);
}

void ReleaseColorRGBA(Renderer* renderer, ColorRGBAArray* array)
{
    renderer->ReleaseColorRGBAArray(array);
}

// A texture reaches its renderer's texture manager through these; no renderer, or
// a renderer without a manager, holds no texture.
void BindToManager(Renderer* renderer, Texture* texture)
{
    if (TextureManager* manager = renderer ? renderer->GetTextureManager() : nullptr)
    {
        manager->Bind(texture);
    }
}

void ReleaseFromManager(Renderer* renderer, Texture* texture)
{
    if (TextureManager* manager = renderer ? renderer->GetTextureManager() : nullptr)
    {
        manager->Release(texture);
    }
}

// Removes the renderer's binding from every resource of one set.
template <class T>
void ForgetBindings(HashSet<T*>& resources, Renderer* renderer)
{
    // Walks the set with its GetFirst/GetNext cursor. Only each resource's binding list changes,
    // and the set itself keeps its members.
    for (T** resource = resources.GetFirst(); resource; resource = resources.GetNext())
    {
        (*resource)->GetBindings().Remove(renderer);
    }
}

}

// Indexed by a shader constant's type: UpdateShaderConstants calls entry type with the constant's
// option and data. The order must therefore follow the constant-type numbering, with the four
// matrix sources first, as the register check there assumes.
const Renderer::ConstantSource Renderer::SHADER_CONSTANT_SOURCES[CONSTANT_SOURCES] = {
    &Renderer::SetConstantWorldMatrix,
    &Renderer::SetConstantProjectionMatrix,
    &Renderer::SetConstantWorldViewMatrix,
    &Renderer::SetConstantWorldViewProjectionMatrix,
    &Renderer::GetCameraPosition,
    &Renderer::GetCameraDirection,
    &Renderer::GetCameraUp,
    &Renderer::GetCameraRight,
    &Renderer::GetFogColor,
    &Renderer::GetFogParameters,
    &Renderer::GetMaterialEmissive,
    &Renderer::GetMaterialAmbient,
    &Renderer::GetMaterialDiffuse,
    &Renderer::GetMaterialSpecular,
    &Renderer::GetMaterialShininess,
    &Renderer::GetLightPosition,
    &Renderer::GetLightDirection,
    &Renderer::GetLightAmbient,
    &Renderer::GetLightDiffuse,
    &Renderer::GetLightSpecular,
    &Renderer::GetLightSpotCutoff,
    &Renderer::GetLightAttenuation,
};

LogChannel& Renderer::Log()
{
    // Allocated on first call and never freed, so the channel stays valid for any later call, the
    // destructor's included.
    static LogChannel* sChannel = new LogChannel("renderer", 2);
    return *sChannel;
}

LogChannel& Renderer::BufferLog()
{
    // A second channel, used here by ReleaseHWBuffers for its buffer counts.
    static LogChannel* sChannel = new LogChannel("renderer2", 2);
    return *sChannel;
}

Renderer::Renderer(const FrameBufferSettings& settings, int width, int height)
    : mWidth(width),
      mHeight(height),
      mFrameBufferSettings(settings),
      mProfiler(new Profiler(String("Renderer")))
{
    LogDebug("Initializing Renderer");
    // The renderer owns the profiler and deletes it as the last step of the destructor.
    mProfiler->AttachToRoot();
    // Installed before this renderer can bind an array.
    Vector4fArray::SetReleaseFunction(&ReleaseVector4);
    Vector3fArray::SetReleaseFunction(&ReleaseVector3);
    Vector2fArray::SetReleaseFunction(&ReleaseVector2);
    IntArray::SetReleaseFunction(&ReleaseIndices);
    ColorRGBArray::SetReleaseFunction(&ReleaseColorRGB);
    ColorRGBAArray::SetReleaseFunction(&ReleaseColorRGBA);
    // These free functions hold no renderer of their own. They go through whatever renderer they
    // are handed, so each renderer's constructor installs the same ones.
    Texture::SetRendererFunctions(&BindToManager, &ReleaseFromManager);
}

Renderer::~Renderer()
{
    mCamera = nullptr;
    // The manager went with the concrete renderer; a texture that ends with its
    // target below finds none.
    mTextureManager = nullptr;
    // Each slot is cleared and its texture's index reset to -1 before the delete, so nothing
    // reaches the target through the texture while it dies. Here targets are deleted directly
    // rather than through RenderTarget::Destroy.
    for (int i = 0; i < mRenderTargets.GetQuantity(); ++i)
    {
        if (RenderTarget* target = mRenderTargets[i])
        {
            mRenderTargets[i] = nullptr;
            if (Texture* texture = target->GetTexture())
            {
                texture->mRenderTargetIndex = -1;
            }
            delete target;
        }
    }
    // No interface may keep a link to a renderer that is gone.
    if (mBoundVertexInterfaces.GetQuantity() > 0 || mBoundIndexInterfaces.GetQuantity() > 0
        || mBoundEffectInterfaces.GetQuantity() > 0)
    {
        ReleaseHWBuffers();
    }
    // Every array and shader recorded in these sets drops its binding to this renderer; the sets
    // themselves are not emptied.
    ForgetBindings(mColorRGBAArrays, this);
    ForgetBindings(mColorRGBArrays, this);
    ForgetBindings(mIndexArrays, this);
    ForgetBindings(mVector2Arrays, this);
    ForgetBindings(mVector3Arrays, this);
    ForgetBindings(mVector4Arrays, this);
    ForgetBindings(mShaders, this);
    delete mProfiler;
}

void Renderer::SetTextureUnitCount(int count)
{
    // A count above MAX_TEXTURE_UNITS becomes MAX_TEXTURE_UNITS and a negative one becomes 0.
    // Every per-unit loop runs to this count, so it also bounds the per-unit arrays.
    mTextureUnitCount = std::clamp(count, 0, MAX_TEXTURE_UNITS);
}

void Renderer::SetRenderTargetFunctions(RenderTarget::CreateFunction create, RenderTarget::DestroyFunction destroy)
{
    // RenderTarget::Create and Destroy read these back through the renderer. Either may be null: a
    // null creator makes Create return null, and a null destroyer makes Destroy do nothing.
    mCreateRenderTarget = create;
    mDestroyRenderTarget = destroy;
}

void Renderer::DestroyRenderTargets()
{
    // ReleaseRenderTarget works on mCurrentRenderTarget, so each target's texture is made current
    // in turn. The array keeps its size, and only the released slot becomes null.
    for (int i = 0; i < mRenderTargets.GetQuantity(); ++i)
    {
        if (RenderTarget* target = mRenderTargets[i])
        {
            mCurrentRenderTarget = target->GetTexture();
            ReleaseRenderTarget();
        }
    }
    // No target is left to be active.
    mCurrentRenderTarget = nullptr;
}

void Renderer::Resize(int width, int height)
{
    mWidth = width;
    mHeight = height;
}

bool Renderer::ToggleFullscreen()
{
    mFullscreen = !mFullscreen;
    return mFullscreen;
}

void Renderer::SetBackgroundColor(const ColorRGB& color)
{
    mBackgroundColor = color;
}

bool Renderer::BeginScene(Camera* camera)
{
    // Resets the per-scene counters: mTextureBinds counts units actually set, and
    // mTextureBindsSaved counts lockable units whose texture was already bound. Always succeeds
    // here.
    mCamera = camera;
    mTextureBinds = 0;
    mTextureBindsSaved = 0;
    return true;
}

void Renderer::EndScene()
{
    // mSceneCount is decremented in every case. A value other than 1 before the decrement logs an
    // error, but the scene still ends.
    const int sceneCount = mSceneCount--;
    mCamera = nullptr;
    if (sceneCount != 1)
    {
        Log().Error("Renderer::EndScene: scenecount is not 0");
    }
    // An empty cache makes SetGlobalStates apply every enabled state again in the next scene, even
    // one equal to the last applied.
    std::fill(std::begin(mCachedStates), std::end(mCachedStates), nullptr);
    // Every unit is returned to a blank record: bound textures are turned off and forgotten, set
    // texture matrices are restored, and texture generation is turned off with mode -1.
    for (int unit = 0; unit < mTextureUnitCount; ++unit)
    {
        if (IsTextureUnitBound(unit))
        {
            DisableLockableTexture(unit, 0, nullptr);
            // A null link that reports IsLost still counts, so the unit's coordinates are turned
            // off even when their array has gone.
            if (mBoundUVs[unit] || mBoundUVs[unit].IsLost())
            {
                DisableUVs(mBoundUVs[unit]);
            }
            ClearUnit(unit);
        }
        if (mTextureMatrixSet[unit])
        {
            RestoreTextureMatrix(unit);
            mTextureMatrixSet[unit] = false;
        }
        DisableTexGen(unit, -1);
    }
}

TextureManager* Renderer::GetTextureManager()
{
    return mTextureManager;
}

void Renderer::Lock()
{
    mLock.Lock(-1);
}

void Renderer::Unlock()
{
    mLock.Unlock();
}

int Renderer::QueryLimit()
{
    return -1;
}

void Renderer::LightHook(int, int)
{
}

void Renderer::EnableTextureCoordinates(int unit, int index, Effect* effect)
{
    // The unit's previous generation mode is turned off before SetupTexGen sets the new one. The
    // recorded mode then comes from the effect's texture, or is 0 when index is past the textures
    // or the texture is null.
    DisableTexGen(unit, mTexGenModes[unit]);
    SetupTexGen(unit, index, effect);
    Texture* texture = index < effect->mTextures.GetQuantity() ? effect->mTextures[index].Get() : nullptr;
    mTexGenModes[unit] = texture ? texture->mTexGenMode : 0;
}

bool Renderer::BeginRenderTarget(Texture* texture)
{
    // A null texture needs no target and counts as success; otherwise the result is
    // ActivateRenderTarget's.
    return !texture || ActivateRenderTarget(texture);
}

void Renderer::EndRenderTarget()
{
    DeactivateRenderTarget();
}

bool Renderer::CreateRenderTarget()
{
    // Works on mCurrentRenderTarget, which ActivateRenderTarget sets before calling;
    // RenderTarget's constructor reads the same value as its texture.
    Texture* texture = mCurrentRenderTarget;
    if (!texture || !texture->IsRenderTarget())
    {
        return false;
    }
    FrameBufferSettings settings;
    settings.mColorFormat = 0;
    settings.mDepthFormat = 3;
    settings.mStencilFormat = 0;
    settings.mBuffering = 1;
    settings.mMultisampling = 0;
    // A minification filter that samples mipmaps needs a target with mipmaps.
    const bool mipmapped = texture->mMinFilter != Texture::MN_NEAREST && texture->mMinFilter != Texture::MN_LINEAR;
    // Mode 2 is used for a mipmapped minification filter and mode 1 otherwise.
    // DeactivateRenderTarget calls OnDeactivate only for mode 0, which this method does not
    // produce.
    settings.mRenderToTexture = mipmapped ? 2 : 1;
    RenderTarget* target = RenderTarget::Create(settings, texture->mTargetWidth, texture->mTargetHeight, this);
    if (!target)
    {
        return false;
    }
    // Reuses the first null slot, or else the index one past the end. Example: slots [A, null, B]
    // give slot 1, and [A, B] give slot 2.
    int slot = 0;
    while (slot < mRenderTargets.GetQuantity() && mRenderTargets[slot])
    {
        ++slot;
    }
    mRenderTargets.SetAt(slot, target);
    // The texture's index is the only link from texture to target; GetRenderTarget reads it back.
    texture->mRenderTargetIndex = slot;
    return true;
}

void Renderer::ReleaseRenderTarget()
{
    Texture* texture = mCurrentRenderTarget;
    // A texture without a target has index -1, which GetRenderTarget turns into null, so nothing
    // happens.
    RenderTarget* target = GetRenderTarget(texture);
    if (!target)
    {
        return;
    }
    // The texture forgets its target before the target goes: destroying it may
    // release the texture, which must not release the target a second time.
    mRenderTargets[texture->mRenderTargetIndex] = nullptr;
    texture->mRenderTargetIndex = -1;
    RenderTarget::Destroy(target);
}

RenderTarget* Renderer::GetRenderTarget(const Texture* texture) const
{
    if (!texture)
    {
        return nullptr;
    }
    const int index = texture->mRenderTargetIndex;
    // Both bounds are checked, so -1 and any index past the array give null instead of a read
    // outside it.
    return index >= 0 && index < mRenderTargets.GetQuantity() ? mRenderTargets[index] : nullptr;
}

bool Renderer::ActivateRenderTarget(Texture* texture)
{
    // Only one target may be active at a time. A second activation before DeactivateRenderTarget
    // fails and leaves the first one active.
    if (mCurrentRenderTarget || !texture)
    {
        return false;
    }
    mCurrentRenderTarget = texture;
    // Index -1 means no target exists yet, so the first activation creates one. On failure the
    // current texture is cleared again, so a later activation can try anew.
    if (texture->mRenderTargetIndex == -1 && !CreateRenderTarget())
    {
        mCurrentRenderTarget = nullptr;
        return false;
    }
    // Covers an index that is set but whose slot no longer holds a target.
    RenderTarget* target = GetRenderTarget(texture);
    if (!target)
    {
        mCurrentRenderTarget = nullptr;
        return false;
    }
    // The image is taken back from the texture before the target becomes the destination, the
    // reverse of the order in DeactivateRenderTarget.
    target->ReleaseFromTexture();
    target->Enable();
    return true;
}

void Renderer::DeactivateRenderTarget()
{
    if (!mCurrentRenderTarget)
    {
        return;
    }
    // If the texture has no target any more, only the current texture is cleared.
    if (RenderTarget* target = GetRenderTarget(mCurrentRenderTarget))
    {
        if (target->GetSettings().mRenderToTexture == 0)
        {
            target->OnDeactivate(1);
        }
        // Disable comes before BindToTexture, so the texture receives the image once the window's
        // buffer is the destination again.
        target->Disable();
        target->BindToTexture();
    }
    mCurrentRenderTarget = nullptr;
}

bool Renderer::ReleaseTextureRenderTarget(Texture* texture)
{
    // A null texture, or one without a target, returns false and changes nothing.
    if (!GetRenderTarget(texture))
    {
        return false;
    }
    // The release may free the texture, the active target's among them: the link
    // to the previous one is kept as a link, so a target that went reads null.
    WeakPointer<Texture> previous(mCurrentRenderTarget);
    mCurrentRenderTarget = texture;
    ReleaseRenderTarget();
    // The previously active texture comes back, or null if the release freed it. If texture itself
    // was the active one, it stays current without a target, and DeactivateRenderTarget then only
    // clears it.
    mCurrentRenderTarget = previous;
    return true;
}

void Renderer::DrawGeometry(Geometry* geometry)
{
    // When a culler effect is set, it can turn a geometry away before anything else, in deferred
    // mode too.
    if (mCullerEffect && !mCullerEffect->AcceptsGeometry(geometry))
    {
        return;
    }
    // In deferred mode the geometry and its kind are only recorded at mDrawCount in two parallel
    // arrays. Nothing is drawn, and the IndicesFit check is skipped.
    if (mDeferred)
    {
        mDrawList.SetAt(mDrawCount, geometry);
        mDrawKinds.SetAt(mDrawCount, DRAW_GEOMETRY);
        ++mDrawCount;
        return;
    }
    if (!geometry->IndicesFit())
    {
        return;
    }
    mGeometry = geometry;
    // DrawPrimitive, the enabling steps and the constant sources read these two members, and both
    // are cleared after the draw. A geometry without an effect, or with an effect that has no draw
    // member, falls back to DrawPrimitive.
    mEffect = geometry->GetCurrentEffect();
    (this->*(mEffect && mEffect->mDraw ? mEffect->mDraw : &Renderer::DrawPrimitive))();
    mGeometry = nullptr;
    mEffect = nullptr;
}

void Renderer::DrawInScreenSpace(Geometry* geometry)
{
    // The draw method that DrawGeometry chooses reads this flag, so screen space holds for this
    // one geometry. Afterwards it is set to true, not back to its earlier value.
    mWorldTransformation = false;
    DrawGeometry(geometry);
    mWorldTransformation = true;
}

void Renderer::DrawNode(Node* node)
{
    if (mDeferred)
    {
        mDrawList.SetAt(mDrawCount, node);
        mDrawKinds.SetAt(mDrawCount, DRAW_NODE);
        ++mDrawCount;
        return;
    }
    // Held: the subtree's controllers may give the node another effect while this
    // one draws it.
    const SmartPointer<Effect> effect = node->GetCurrentEffect();
    // A node draws only through an effect that has a draw member; otherwise nothing is drawn here.
    if (!effect || !effect->mDraw)
    {
        return;
    }
    // mGeometry stays null while the node's effect draws. That is how DrawPrimitive and DrawShader
    // tell a node draw apart and hand it to DrawSubtreeWithoutNodeEffect.
    mNode = node;
    mNodeEffect = effect;
    (this->*effect->mDraw)();
    mNode = nullptr;
    mNodeEffect = nullptr;
}

void Renderer::DrawSubtreeWithoutNodeEffect()
{
    // The subtree draws with the node's current effect and mNodeEffect cleared, so a DrawNode for
    // this node reached from it finds no effect and returns. The effect is held in a smart pointer
    // across the call, and both are put back afterwards.
    Node* node = mNode;
    if (!node)
    {
        return;
    }
    const SmartPointer<Effect> effect = node->GetCurrentEffect();
    Effect* nodeEffect = mNodeEffect;
    node->SetCurrentEffect(nullptr);
    mNodeEffect = nullptr;
    node->Draw(this, false);
    mNodeEffect = nodeEffect;
    node->SetCurrentEffect(effect);
}

void Renderer::DrawPrimitive()
{
    // No geometry means DrawNode called this for a node effect, so the node's subtree draws
    // without it.
    if (!mGeometry)
    {
        DrawSubtreeWithoutNodeEffect();
        return;
    }
    Profiler* profiler = mGeometry->GetProfiler();
    profiler->Begin("Renderer::DrawPrimitive");
    // States come before PrepareDraw and lighting. After DrawElements, each enabling step is
    // undone in reverse order.
    if (mGlobalStatesEnabled)
    {
        SetGlobalStates(mGeometry->GetStates());
    }
    PrepareDraw();
    if (mLightingEnabled)
    {
        EnableLighting(LIGHT_ALL);
    }
    // EnableArrays reports which normal and colour arrays it turned on, so DisableArrays turns off
    // exactly those.
    const ArraysEnabled enabled = EnableArrays();
    // The transformation mode is read once, so set and restore use the same mode for this draw.
    const bool world = mWorldTransformation;
    SetTransformation(world);
    DrawElements();
    RestoreTransformation(world);
    DisableArrays(enabled);
    if (mLightingEnabled)
    {
        DisableLighting();
    }
    profiler->End("Renderer::DrawPrimitive");
}

void Renderer::DrawShader()
{
    if (!mGeometry)
    {
        DrawSubtreeWithoutNodeEffect();
        return;
    }
    // An effect that is not a shader effect yields no programs, and the geometry then draws with
    // no program enabled.
    ShaderEffect* effect = DynamicCast<ShaderEffect>(mEffect);
    VertexShader* vertexShader = effect ? effect->mVertexShader.Get() : nullptr;
    PixelShader* pixelShader = effect ? effect->mPixelShader.Get() : nullptr;
    // A shader effect never applies fog or material states.
    bool& fogEnabled = mStateEnabled[DispatchIndex(GlobalState::FOG)];
    bool& materialEnabled = mStateEnabled[DispatchIndex(GlobalState::MATERIAL)];
    // The two flags are saved and restored around the whole draw, so the switch-off affects only
    // this geometry. mStateEnabled is indexed by dispatch position, hence DispatchIndex.
    const bool fogWasEnabled = fogEnabled;
    const bool materialWasEnabled = materialEnabled;
    fogEnabled = false;
    materialEnabled = false;
    if (mGlobalStatesEnabled)
    {
        SetGlobalStates(mGeometry->GetStates());
    }
    PrepareDraw();
    const ArraysEnabled enabled = EnableArrays();
    // Coordinate sets past the textures feed the program on their own units.
    const int firstExtraSet = mEffect ? mEffect->mTextures.GetQuantity() : 0;
    const int sets = mEffect ? mEffect->mUVs.GetQuantity() : 0;
    // Example: an effect with 2 textures and 4 coordinate sets enables sets 2 and 3 on units 2 and
    // 3. Sets 0 and 1 are recorded with their textures by EnableTextures.
    for (int set = firstExtraSet; set < sets; ++set)
    {
        SetActiveTextureUnit(set);
        EnableUVs(mEffect->mUVs[set]);
    }
    const bool world = mWorldTransformation;
    SetTransformation(world);
    if (vertexShader)
    {
        // Attributes are enabled before the vertex program and disabled after it, in mirrored
        // order.
        EnableShaderAttributes(vertexShader);
        EnableVertexShader(vertexShader);
    }
    if (pixelShader)
    {
        EnablePixelShader(pixelShader);
    }
    DrawElements();
    if (vertexShader)
    {
        DisableVertexShader();
        DisableShaderAttributes(vertexShader);
    }
    if (pixelShader)
    {
        DisablePixelShader();
    }
    RestoreTransformation(world);
    for (int set = firstExtraSet; set < sets; ++set)
    {
        SetActiveTextureUnit(set);
        DisableUVs(mEffect->mUVs[set]);
    }
    DisableArrays(enabled);
    fogEnabled = fogWasEnabled;
    materialEnabled = materialWasEnabled;
}

void Renderer::UpdateShaderConstants(Shader* shader)
{
    if (!shader)
    {
        return;
    }
    // Each constant is handled on its own. A null constant, an unknown type or too few registers
    // skips that constant, and the rest still update.
    for (int i = 0; i < shader->mConstants.GetQuantity(); ++i)
    {
        ShaderConstant* constant = shader->mConstants[i];
        const int type = constant ? constant->GetConstantType() : -1;
        if (type < 0 || type >= CONSTANT_SOURCES)
        {
            continue;
        }
        // The matrix sources write four registers, the others one.
        const int written = type <= ShaderConstant::WORLD_VIEW_PROJECTION_MATRIX ? 4 : 1;
        // Example: a world-view-projection matrix constant with three registers is skipped, while
        // a fog-colour constant with one register is written.
        if (constant->GetRegisterCount() >= written)
        {
            (this->*SHADER_CONSTANT_SOURCES[type])(constant->GetOption(), constant->GetData());
        }
    }
}

Renderer::ArraysEnabled Renderer::EnableArrays()
{
    ArraysEnabled enabled;
    EnableVertices();
    // Vertices are always enabled. Normals need both the renderer's flag and a normal array on the
    // geometry.
    enabled.mNormals = mNormalsEnabled && mGeometry->mNormals;
    if (enabled.mNormals)
    {
        EnableNormals();
    }
    // RGBA colours take precedence, and RGB colours are used only when the effect has no RGBA
    // array, so at most one colour array is on.
    enabled.mColorRGBAs = mColorsEnabled && mEffect && mEffect->mColorRGBAs;
    enabled.mColorRGBs = mColorsEnabled && mEffect && !mEffect->mColorRGBAs && mEffect->mColorRGBs;
    if (enabled.mColorRGBAs)
    {
        EnableColorRGBAs();
    }
    else if (enabled.mColorRGBs)
    {
        EnableColorRGBs();
    }
    if (mTexturesEnabled)
    {
        EnableTextures();
    }
    return enabled;
}

void Renderer::DisableArrays(const ArraysEnabled& enabled)
{
    // Reverse of EnableArrays: textures first, vertices last. mTexturesEnabled is read again here,
    // so it must not change during the draw.
    if (mTexturesEnabled)
    {
        DisableTextures();
    }
    if (enabled.mColorRGBAs)
    {
        DisableColorRGBAs();
    }
    else if (enabled.mColorRGBs)
    {
        DisableColorRGBs();
    }
    if (enabled.mNormals)
    {
        DisableNormals();
    }
    DisableVertices();
}

void Renderer::SetTransformation(bool world)
{
    if (world)
    {
        SetWorldTransformation();
    }
    else
    {
        SetScreenTransformation();
    }
}

void Renderer::RestoreTransformation(bool world)
{
    if (world)
    {
        RestoreWorldTransformation();
    }
    else
    {
        RestoreScreenTransformation();
    }
}

void Renderer::SetGlobalStates(const SmartPointer<GlobalState>* states)
{
    // Loops over positions, not types: position i is governed by mStateEnabled[i] and names type
    // gsDispatchOrder[i].
    for (int i = 0; i < GlobalState::MAX_STATE - 1; ++i)
    {
        if (!mStateEnabled[i])
        {
            continue;
        }
        const int type = gsDispatchOrder[i];
        // A geometry drawn before its first render-state update has no states yet.
        GlobalState* state = states[type] ? states[type].Get() : GlobalState::GetDefault(type);
        // A state equal to the last one applied for its type is skipped, except colour states,
        // which are applied every time. A null state with no default is skipped without touching
        // the cache.
        if (!state || (state == mCachedStates[type] && type != GlobalState::COLOR))
        {
            continue;
        }
        // The cache holds plain pointers and is emptied in EndScene.
        mCachedStates[type] = state;
        ApplyState(type, state);
    }
}

void Renderer::ApplyState(int type, GlobalState* state)
{
    // Each type is cast to its own class; a type without a case does nothing.
    switch (type)
    {
    case GlobalState::ALPHA:
        SetAlphaState(static_cast<AlphaState*>(state));
        break;
    case GlobalState::CULL:
        SetCullState(static_cast<CullState*>(state));
        break;
    case GlobalState::DITHER:
        SetDitherState(static_cast<DitherState*>(state));
        break;
    case GlobalState::FOG:
        SetFogState(static_cast<FogState*>(state));
        break;
    case GlobalState::MATERIAL:
        SetMaterialState(static_cast<MaterialState*>(state));
        break;
    case GlobalState::SHADE:
        SetShadeState(static_cast<ShadeState*>(state));
        break;
    case GlobalState::WIREFRAME:
        SetWireframeState(static_cast<WireframeState*>(state));
        break;
    case GlobalState::ZBUFFER:
        SetZBufferState(static_cast<ZBufferState*>(state));
        break;
    case GlobalState::COLORBUFFER:
        SetColorBufferState(static_cast<ColorBufferState*>(state));
        break;
    case GlobalState::STENCIL:
        SetStencilBufferState(static_cast<StencilBufferState*>(state));
        break;
    case GlobalState::COLOR:
        SetColorState(static_cast<ColorState*>(state));
        break;
    case GlobalState::ZBIAS:
        SetZBiasState(static_cast<ZBiasState*>(state));
        break;
    default:
        break;
    }
}

void Renderer::EnableTextures()
{
    // Units fill in order. The geometry effect's textures take units 0 to own-1 with matching
    // indices, the node effect's textures take the next units, and any later unit that still holds
    // a record is turned off. Example: 4 units, 1 own texture and 2 node textures fill units 0, 1
    // and 2 and free unit 3.
    const int units = mTextureUnitCount;
    const int own = mEffect ? std::min(units, mEffect->mTextures.GetQuantity()) : 0;
    int unit = 0;
    for (; unit < own; ++unit)
    {
        ++mTextureBinds;
        EnableTexture(unit, unit, mEffect);
        mBoundTextures[unit] = mEffect->mTextures[unit];
        mBoundUVs[unit] = unit < mEffect->mUVs.GetQuantity() ? mEffect->mUVs[unit].Get() : nullptr;
    }
    if (mNodeEffect)
    {
        // The node effect gets only the units left after the geometry's own. For these it also
        // sets up coordinate generation, which the own textures do not get here.
        const int shared = std::min(mNodeEffect->mTextures.GetQuantity(), units - own);
        for (int k = 0; k < shared; ++k, ++unit)
        {
            ++mTextureBinds;
            EnableTexture(unit, k, mNodeEffect);
            EnableTextureCoordinates(unit, k, mNodeEffect);
            mBoundTextures[unit] = mNodeEffect->mTextures[k];
            mBoundUVs[unit] = k < mNodeEffect->mUVs.GetQuantity() ? mNodeEffect->mUVs[k].Get() : nullptr;
        }
    }
    for (; unit < units; ++unit)
    {
        // Only units with a record are touched, so an idle unit costs no device calls.
        if (IsTextureUnitBound(unit))
        {
            DisableLockableTexture(unit, 0, nullptr);
            DisableTexGen(unit, -1);
            ClearUnit(unit);
        }
    }
}

void Renderer::DisableTextures()
{
    const int units = mTextureUnitCount;
    // This recomputes the same split as EnableTextures, so both calls must see the same effect,
    // node effect and unit count.
    const int own = mEffect ? std::min(units, mEffect->mTextures.GetQuantity()) : 0;
    // A unit turned off keeps no record of a texture: the lockable path binds
    // again only where the record differs.
    for (int unit = 0; unit < own; ++unit)
    {
        DisableTexture(unit, unit, mEffect);
        DisableTexGen(unit, -1);
        ClearUnit(unit);
    }
    if (mNodeEffect)
    {
        const int shared = std::min(mNodeEffect->mTextures.GetQuantity(), units - own);
        for (int k = 0; k < shared; ++k)
        {
            DisableTexture(own + k, k, mNodeEffect);
            DisableTexGen(own + k, -1);
            ClearUnit(own + k);
        }
    }
}

int Renderer::DrawLockable(LockableGeometry* geometry)
{
    // Sets the lockable members for DrawPrimitive2 and clears them afterwards; always returns 0.
    mLockableGeometry = geometry;
    mLockableEffect = geometry->GetLockableEffect();
    DrawPrimitive2();
    mLockableGeometry = nullptr;
    mLockableEffect = nullptr;
    return 0;
}

void Renderer::DrawPrimitive2()
{
    if (!mLockableGeometry)
    {
        return;
    }
    Profiler* profiler = mLockableGeometry->GetProfiler();
    profiler->Begin("Renderer::DrawPrimitive2");
    if (mGlobalStatesEnabled)
    {
        SetGlobalStates(mLockableGeometry->GetRenderState().GetStates());
    }
    // Unlike DrawPrimitive, no arrays are enabled here and textures are not turned off after the
    // draw. The unit records carry over, so the next lockable draw can skip rebinding an unchanged
    // texture.
    PrepareDraw();
    const bool lighting = mLightingEnabled;
    if (lighting)
    {
        EnableLockableLighting(LIGHT_ALL);
    }
    if (mTexturesEnabled)
    {
        EnableLockableTextures();
    }
    const bool world = mWorldTransformation;
    if (world)
    {
        SetLockableWorldTransformation();
    }
    else
    {
        SetScreenTransformation();
    }
    DrawElements2();
    if (world)
    {
        RestoreLockableWorldTransformation();
    }
    else
    {
        RestoreScreenTransformation();
    }
    if (lighting)
    {
        DisableLockableLighting();
    }
    profiler->End("Renderer::DrawPrimitive2");
}

void Renderer::EnableLockableTextures()
{
    const int units = mTextureUnitCount;
    LockableEffect* effect = mLockableEffect;
    const int own = effect ? std::min(units, effect->GetTextureQuantity()) : 0;
    int unit = 0;
    // A unit whose record already holds this texture keeps it and counts as saved. Otherwise the
    // texture is set, its generation is set up and the coordinate link is cleared. On every unit
    // the texture matrix is restored and set again, because transforms belong to the effect, not
    // the texture.
    for (; unit < own; ++unit)
    {
        Texture* texture = effect->mTextures[unit];
        if (mBoundTextures[unit] == texture)
        {
            ++mTextureBindsSaved;
        }
        else
        {
            SetTextureUnit(unit, texture);
            EnableLockableTextureCoordinates(unit, unit, effect);
            ++mTextureBinds;
            mBoundTextures[unit] = texture;
            mBoundUVs[unit] = nullptr;
        }
        if (mTextureMatrixSet[unit])
        {
            RestoreTextureMatrix(unit);
            mTextureMatrixSet[unit] = false;
        }
        if (effect->HasTextureMatrix(unit))
        {
            SetTextureMatrix(unit, effect);
            mTextureMatrixSet[unit] = true;
        }
    }
    // Units beyond the effect's textures are emptied, texture matrices included.
    for (; unit < units; ++unit)
    {
        FreeLockableUnit(unit);
    }
}

// The same teardown as the tail of EnableTextures, plus restoring a texture matrix that the
// lockable path left set.
void Renderer::FreeLockableUnit(int unit)
{
    if (IsTextureUnitBound(unit))
    {
        DisableLockableTexture(unit, 0, nullptr);
        DisableTexGen(unit, -1);
        ClearUnit(unit);
    }
    if (mTextureMatrixSet[unit])
    {
        RestoreTextureMatrix(unit);
        mTextureMatrixSet[unit] = false;
    }
}

void Renderer::EnableLockableTextureCoordinates(int unit, int index, LockableEffect* effect)
{
    // Mirrors EnableTextureCoordinates for a lockable effect, with the lockable generation setup.
    DisableTexGen(unit, mTexGenModes[unit]);
    SetupLockableTexGen(unit, index, effect);
    Texture* texture = index < effect->GetTextureQuantity() ? effect->mTextures[index].Get() : nullptr;
    mTexGenModes[unit] = texture ? texture->mTexGenMode : 0;
}

void Renderer::ReleaseHWBuffers()
{
    // The counts serve only the log line, whose shader count is always 0 here.
    int vertexBuffers = 0;
    int indexBuffers = 0;
    int effects = 0;
    for (int i = 0; i < mBoundVertexInterfaces.GetQuantity(); ++i)
    {
        if (VertexInterface* vertexInterface = mBoundVertexInterfaces[i])
        {
            // Vertex and index interfaces also leave the memory-buffer sets, and effect interfaces
            // do not. Slots already nulled by ReleaseVertexInterface or ReleaseIndexInterface are
            // skipped.
            mVertexBuffers.Remove(vertexInterface->GetMemoryBuffer());
            vertexInterface->ReleaseHardwareBuffer();
            // Unlinking the renderer keeps the interface from referring to this renderer once its
            // buffer is gone.
            vertexInterface->SetRenderer(nullptr);
            ++vertexBuffers;
        }
    }
    for (int i = 0; i < mBoundEffectInterfaces.GetQuantity(); ++i)
    {
        if (VertexInterface* vertexInterface = mBoundEffectInterfaces[i])
        {
            vertexInterface->ReleaseHardwareBuffer();
            vertexInterface->SetRenderer(nullptr);
            ++effects;
        }
    }
    for (int i = 0; i < mBoundIndexInterfaces.GetQuantity(); ++i)
    {
        if (IndexInterface* indexInterface = mBoundIndexInterfaces[i])
        {
            mIndexBuffers.Remove(indexInterface->GetMemoryBuffer());
            indexInterface->ReleaseHardwareBuffer();
            indexInterface->SetRenderer(nullptr);
            ++indexBuffers;
        }
    }
    BufferLog().Info("Renderer2::ReleaseHWBuffers, released %d VBs, %d IBs, %d Effects, %d Shaders", vertexBuffers,
        indexBuffers, effects, 0);
    // The lists are emptied only after every interface is released, so a second call finds nothing
    // to do.
    mBoundVertexInterfaces.RemoveAll();
    mBoundEffectInterfaces.RemoveAll();
    mBoundIndexInterfaces.RemoveAll();
}

void Renderer::ReleaseVertexInterface(VertexInterface* vertexInterface)
{
    if (!vertexInterface)
    {
        LogError("Renderer2::ReleaseVertexInterface: called with NULL");
        return;
    }
    LogDebug("Renderer2::ReleaseVertexInterface called");
    // Both lists are searched, because the interface may be bound as a geometry buffer or as an
    // effect's buffer. Matching slots are set to null, not removed, so other entries keep their
    // indices.
    mVertexBuffers.Remove(vertexInterface->GetMemoryBuffer());
    for (Array<VertexInterface*>* list : {&mBoundVertexInterfaces, &mBoundEffectInterfaces})
    {
        for (int i = 0; i < list->GetQuantity(); ++i)
        {
            if ((*list)[i] == vertexInterface)
            {
                (*list)[i] = nullptr;
            }
        }
    }
    // A failure is only logged; the interface has already left this renderer's lists.
    if (!vertexInterface->ReleaseHardwareBuffer())
    {
        LogError("Renderer2::ReleaseVertexInterface: releasing HW resources failed");
    }
}

void Renderer::ReleaseIndexInterface(IndexInterface* indexInterface)
{
    // Unlike ReleaseVertexInterface, a null interface returns without a log entry.
    if (!indexInterface)
    {
        return;
    }
    LogDebug("Renderer2::ReleaseIndexInterface called");
    mIndexBuffers.Remove(indexInterface->GetMemoryBuffer());
    for (int i = 0; i < mBoundIndexInterfaces.GetQuantity(); ++i)
    {
        if (mBoundIndexInterfaces[i] == indexInterface)
        {
            mBoundIndexInterfaces[i] = nullptr;
        }
    }
    if (!indexInterface->ReleaseHardwareBuffer())
    {
        LogError("Renderer2::ReleaseIndexInterface: releasing HW resources failed");
    }
}

bool Renderer::IsTextureUnitBound(int unit) const
{
    // A unit counts as bound when it points to a texture or its link reports IsLost; the lost case
    // still needs the unit turned off.
    return mBoundTextures[unit] || mBoundTextures[unit].IsLost();
}

void Renderer::SetBoundTexture(int unit, Texture* texture)
{
    mBoundTextures[unit] = texture;
}

void Renderer::SwitchCamera(Camera* camera)
{
    mCamera = camera;
}

void Renderer::ClearUnit(int unit)
{
    mBoundTextures[unit] = nullptr;
    mBoundUVs[unit] = nullptr;
}

const LeafRenderState* Renderer::CurrentRenderState() const
{
    // The plain geometry takes precedence over the lockable one. Outside a draw both are null, and
    // the state-reading sources write nothing.
    if (mGeometry)
    {
        return &mGeometry->GetRenderState();
    }
    return mLockableGeometry ? &mLockableGeometry->GetRenderState() : nullptr;
}

template <class S>
S* Renderer::CurrentState() const
{
    const LeafRenderState* renderState = CurrentRenderState();
    if (!renderState)
    {
        return nullptr;
    }
    // Falls back to the type's default when the render state holds no state of that type.
    GlobalState* state = renderState->GetState(S::STATE_TYPE);
    return static_cast<S*>(state ? state : GlobalState::GetDefault(S::STATE_TYPE));
}

bool Renderer::FindLight(int index, Light*& light) const
{
    const LeafRenderState* renderState = CurrentRenderState();
    // For light constants the option is the light's index in the current render state. An index
    // out of range leaves light unchanged and returns false; a valid slot may still hold null.
    if (!renderState || index < 0 || index >= renderState->GetLightQuantity())
    {
        return false;
    }
    light = renderState->GetLight(index);
    return true;
}

void Renderer::GetCameraPosition(int, float* destination)
{
    if (mCamera)
    {
        Write(destination, mCamera->GetWorldLocation(), 1.0f);
    }
}

void Renderer::GetCameraDirection(int option, float* destination)
{
    if (mCamera)
    {
        const Vector3f direction = mCamera->GetWorldAxis(2);
        // Option 2 gives the negated third world axis; any other option gives the axis as it is.
        Write(destination, option == 2 ? -direction : direction, 0.0f);
    }
}

void Renderer::GetCameraUp(int, float* destination)
{
    if (mCamera)
    {
        Write(destination, mCamera->GetWorldAxis(1), 0.0f);
    }
}

void Renderer::GetCameraRight(int, float* destination)
{
    if (mCamera)
    {
        Write(destination, mCamera->GetWorldAxis(0), 0.0f);
    }
}

void Renderer::GetFogColor(int, float* destination)
{
    if (auto* fog = CurrentState<FogState>())
    {
        Write(destination, fog->mColor);
    }
}

void Renderer::GetFogParameters(int, float* destination)
{
    if (auto* fog = CurrentState<FogState>())
    {
        // Packed as start, end and density, then 1 or 0 for whether fog is enabled.
        Write(destination, fog->mStart, fog->mEnd, fog->mDensity, fog->mEnabled ? 1.0f : 0.0f);
    }
}

void Renderer::GetMaterialEmissive(int, float* destination)
{
    if (auto* material = CurrentState<MaterialState>())
    {
        Write(destination, material->mEmissive);
    }
}

void Renderer::GetMaterialAmbient(int, float* destination)
{
    if (auto* material = CurrentState<MaterialState>())
    {
        Write(destination, material->mAmbient);
    }
}

void Renderer::GetMaterialDiffuse(int, float* destination)
{
    if (auto* material = CurrentState<MaterialState>())
    {
        Write(destination, material->mDiffuse);
    }
}

void Renderer::GetMaterialSpecular(int, float* destination)
{
    if (auto* material = CurrentState<MaterialState>())
    {
        Write(destination, material->mSpecular);
    }
}

void Renderer::GetMaterialShininess(int, float* destination)
{
    if (auto* material = CurrentState<MaterialState>())
    {
        // Shininess goes in x, and the other three components are zero.
        Write(destination, material->mShininess, 0.0f, 0.0f, 0.0f);
    }
}

void Renderer::GetLightPosition(int option, float* destination)
{
    Light* light = nullptr;
    if (FindLight(option, light))
    {
        // A null light in a valid slot still writes the origin as a point; an index out of range
        // writes nothing.
        Write(destination, light ? light->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    }
}

void Renderer::GetLightDirection(int option, float* destination)
{
    Light* light = nullptr;
    if (FindLight(option, light) && light)
    {
        Write(destination, light->GetDirection(), 0.0f);
        return;
    }
    // Unlike the position source, an index out of range or a null light writes (0, 0, 0, 1).
    Write(destination, 0.0f, 0.0f, 0.0f, 1.0f);
}

void Renderer::GetLightAmbient(int option, float* destination)
{
    Light* light = nullptr;
    if (FindLight(option, light))
    {
        // A light that is off, or null in a valid slot, writes opaque black; an index out of range
        // writes nothing.
        Write(destination, light && light->mOn ? light->mAmbient : ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

void Renderer::GetLightDiffuse(int option, float* destination)
{
    Light* light = nullptr;
    if (FindLight(option, light))
    {
        Write(destination, light && light->mOn ? light->mDiffuse : ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

void Renderer::GetLightSpecular(int option, float* destination)
{
    Light* light = nullptr;
    if (FindLight(option, light))
    {
        Write(destination, light && light->mOn ? light->mSpecular : ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

void Renderer::GetLightSpotCutoff(int option, float* destination)
{
    Light* light = nullptr;
    if (!FindLight(option, light))
    {
        return;
    }
    if (light)
    {
        // Writes the angle with its cosine and sine, then the exponent. Example: angle 0 gives (0,
        // 1, 0, exponent), which matches the null-light values except in w.
        Write(destination, light->mAngle, std::cos(light->mAngle), std::sin(light->mAngle), light->mExponent);
    }
    else
    {
        Write(destination, 0.0f, 1.0f, 0.0f, 1.0f);
    }
}

void Renderer::GetLightAttenuation(int option, float* destination)
{
    Light* light = nullptr;
    if (!FindLight(option, light))
    {
        return;
    }
    if (light)
    {
        // Writes constant, linear and quadratic, then intensity. A null light gets a constant
        // factor of 1, no falloff and zero intensity.
        Write(destination, light->mConstant, light->mLinear, light->mQuadratic, light->mIntensity);
    }
    else
    {
        Write(destination, 1.0f, 0.0f, 0.0f, 0.0f);
    }
}

}
