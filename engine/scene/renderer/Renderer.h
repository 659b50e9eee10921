#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashSet.h"
#include "foundation/core/HashTable.h"
#include "foundation/math/ColorRGB.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/threads/Lockable.h"
#include "foundation/application/System.h"
#include "scene/renderer/RenderTarget.h"
#include "scene/states/GlobalState.h"
#include "scene/vertexdata/IndexBuffer.h"
#include "scene/vertexdata/VertexBuffer.h"

#include <cstdint>
#include <memory>

namespace Platform
{
class BaseVideoRenderer;
}

namespace Wm3
{

class AlphaState;
class Camera;
class ColorBufferState;
class ColorRGBAArray;
class ColorRGBArray;
class ColorState;
class CullState;
class DitherState;
class Effect;
class FogState;
class Geometry;
class Image;
class IndexInterface;
class IntArray;
class LeafRenderState;
class Light;
class LockableEffect;
class LockableGeometry;
class LogChannel;
class MaterialState;
class Node;
class PixelShader;
class Profiler;
class ResourceId;
class Shader;
class ShadeState;
class StencilBufferState;
class Texture;
class TextureManager;
class Vector2fArray;
class Vector3fArray;
class Vector4fArray;
class VertexInterface;
class VertexShader;
class WireframeState;
class ZBiasState;
class ZBufferState;

// The abstract interface between the scene graph and a graphics API, and the part
// of drawing that does not depend on the API. The base brackets scenes, draws a
// geometry or a node through its effect's draw function (asking the culler effect
// first, or only recording what would be drawn while deferred), sequences the API
// operations of the plain draw function, applies the 13 render states only when
// they change, keeps the texture units' bookkeeping for up to MAX_TEXTURE_UNITS
// units, drives render targets, and fills the shader-constant sources. A concrete
// renderer supplies the pure operations, its capabilities and its texture manager.
//
// Every drawing operation runs on the thread that owns the graphics context; only
// Lock and Unlock are meant for other threads.
//
// Lockable geometry takes a path of its own: its vertex and index interfaces get
// device copies from the concrete renderer's Bind, which this base lists so that
// it can release them (Renderer2 in the log lines), and it draws through
// DrawLockable with its lockable effect's textures and texture matrices.
//
// Contents: capabilities and frame; textures and resources; render states and
// lighting; texture units; render targets; transformations and arrays; drawing;
// lockable geometry; shader constants; shaders and effects; settings; data.
class Renderer
{
public:
    // An effect's draw function: an operation without arguments that draws the
    // current geometry (or node) with the current effect.
    using DrawFunction = void (Renderer::*)();
    // A shader-constant source: fills four floats (a matrix sixteen) from the option.
    using ConstantSource = void (Renderer::*)(int option, float* destination);

    static constexpr int MAX_TEXTURE_UNITS = 16;
    static constexpr int CONSTANT_SOURCES = 22;
    // The bits of EnableLighting and EnableLight: which colours of a light apply.
    enum LightingColors
    {
        LIGHT_AMBIENT = 1,
        LIGHT_DIFFUSE = 2,
        LIGHT_SPECULAR = 4,
        LIGHT_ALL = 7
    };
    // The kinds of the deferred draw list.
    enum DrawKind : unsigned char
    {
        DRAW_NODE,
        DRAW_GEOMETRY
    };

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // Removes this renderer's binding from every resource it still holds. Render
    // targets the concrete renderer left (DestroyRenderTargets) are deleted
    // without its functions, and their textures' indices cleared.
    virtual ~Renderer();

    // Capabilities and frame.
    virtual int GetCapabilityLevel() = 0;
    virtual bool SupportsEffect(Effect* effect) = 0;
    virtual void Resize(int width, int height);
    // Answers the new fullscreen flag.
    virtual bool ToggleFullscreen();
    // Whether textures can be created now; the texture manager uploads finished
    // images only while it answers true.
    virtual bool IsAvailable() = 0;
    virtual void ReleaseAllResources() = 0;
    virtual void SetBackgroundColor(const ColorRGB& color);
    // Keeps the camera and zeroes the scene's texture binds; the concrete
    // renderer's BeginScene calls it first and, when it answers true, sets the
    // camera up and raises the scene count.
    virtual bool BeginScene(Camera* camera);
    // Lowers the scene count (logging "Renderer::EndScene: scenecount is not 0" on
    // "renderer" when it was not 1), forgets the camera and the cached states, and
    // frees every texture unit.
    virtual void EndScene();
    virtual void ClearBackBufferRect(int x, int y, int width, int height) = 0;
    virtual void ClearBackBuffer() = 0;
    virtual void ClearZBufferRect(int x, int y, int width, int height) = 0;
    virtual void ClearZBuffer() = 0;
    virtual void ClearStencilBufferRect(int x, int y, int width, int height) = 0;
    virtual void ClearStencilBuffer() = 0;
    virtual void ClearBuffersRect(int x, int y, int width, int height) = 0;
    virtual void ClearBuffers() = 0;
    virtual void DisplayBackBuffer() = 0;
    // Three bytes per pixel.
    virtual void ReadPixels(unsigned char* buffer, int x, int y, int width, int height) = 0;
    virtual void DrawPixels(const unsigned char* buffer) = 0;
    virtual std::uint32_t PackColorRGBA(float red, float green, float blue, float alpha) = 0;
    virtual std::uint32_t PackColorRGB(float red, float green, float blue) = 0;

    // Textures and resources.
    virtual TextureManager* GetTextureManager();
    // Creates the renderer's texture for the texture, from the image's levels past
    // the skipped top ones when an image is given, and writes its id.
    virtual ResourceId& CreateTexture(ResourceId& id, Texture* texture, Image* image, int skippedLevels) = 0;
    // Deletes the texture the id names; a render-target texture's target goes too.
    virtual bool ReleaseTexture(ResourceId& id, Texture* texture) = 0;
    // Each frees the renderer's copy of a shared array that is going away.
    virtual void ReleaseVector4Array(Vector4fArray* array) = 0;
    virtual void ReleaseVector3Array(Vector3fArray* array) = 0;
    virtual void ReleaseVector2Array(Vector2fArray* array) = 0;
    virtual void ReleaseIndexArray(IntArray* array) = 0;
    virtual void ReleaseColorRGBArray(ColorRGBArray* array) = 0;
    virtual void ReleaseColorRGBAArray(ColorRGBAArray* array) = 0;
    virtual void SetMaxAnisotropy(int value) = 0;
    // A limit query nothing in the system asks; the base answers -1.
    virtual int QueryLimit();
    // A sink for a video stream that shows its frames on the texture, not yet
    // connected to any source; it must end before this renderer.
    virtual std::unique_ptr<Platform::BaseVideoRenderer> CreateVideoTexture(Texture* texture) = 0;
    // The renderer's lock, taken from other threads only (the video sink).
    virtual void Lock();
    virtual void Unlock();

    // Render states and lighting: the appliers SetGlobalStates calls.
    virtual void SetAlphaState(AlphaState* state) = 0;
    virtual void SetCullState(CullState* state) = 0;
    virtual void SetDitherState(DitherState* state) = 0;
    virtual void SetFogState(FogState* state) = 0;
    virtual void SetMaterialState(MaterialState* state) = 0;
    virtual void SetShadeState(ShadeState* state) = 0;
    virtual void SetWireframeState(WireframeState* state) = 0;
    virtual void SetZBufferState(ZBufferState* state) = 0;
    virtual void SetColorBufferState(ColorBufferState* state) = 0;
    virtual void SetStencilBufferState(StencilBufferState* state) = 0;
    virtual void SetColorState(ColorState* state) = 0;
    virtual void SetZBiasState(ZBiasState* state) = 0;
    // The current geometry's lights, with the LightingColors that apply.
    virtual void EnableLighting(int colors) = 0;
    virtual void DisableLighting() = 0;
    virtual void EnableLight(int colors, int index, Light* light) = 0;
    virtual void DisableLight(int index, Light* light) = 0;
    // A hook nothing in the system calls; the base does nothing with the values.
    virtual void LightHook(int first, int second);

    // Texture units: texture `index` of the effect on `unit`.
    virtual void EnableTexture(int unit, int index, Effect* effect) = 0;
    virtual void DisableTexture(int unit, int index, Effect* effect) = 0;
    // Frees the unit; the base passes index 0 and no effect.
    virtual void DisableLockableTexture(int unit, int index, LockableEffect* effect) = 0;
    // The coordinate generation of the effect's texture `index` on the unit, after
    // undoing the unit's recorded one; records the new mode.
    virtual void EnableTextureCoordinates(int unit, int index, Effect* effect);
    virtual void SetupTexGen(int unit, int index, Effect* effect) = 0;
    // Mode -1 undoes the unit's recorded mode.
    virtual void DisableTexGen(int unit, int mode) = 0;

    // Render targets: the texture becomes the destination of drawing. Begin
    // answers true for a null texture.
    virtual bool BeginRenderTarget(Texture* texture);
    virtual void EndRenderTarget();
    // Creates the current render-target texture's target; false for a texture not
    // marked as a render target or when creation fails.
    virtual bool CreateRenderTarget();
    virtual void ReleaseRenderTarget();

    // Transformations and arrays of the current geometry and effect.
    virtual void SetWorldTransformation() = 0;
    virtual void RestoreWorldTransformation() = 0;
    virtual void SetScreenTransformation() = 0;
    virtual void RestoreScreenTransformation() = 0;
    virtual void EnableVertices() = 0;
    virtual void DisableVertices() = 0;
    virtual void EnableNormals() = 0;
    virtual void DisableNormals() = 0;
    virtual void EnableColorRGBAs() = 0;
    virtual void DisableColorRGBAs() = 0;
    virtual void EnableColorRGBs() = 0;
    virtual void DisableColorRGBs() = 0;
    // For the active texture unit.
    virtual void EnableUVs(Vector2fArray* uvs) = 0;
    virtual void DisableUVs(Vector2fArray* uvs) = 0;
    virtual void DrawElements() = 0;
    // Called by the draw functions right after the render states.
    virtual void PrepareDraw() = 0;

    // Shader constants: the matrix sources the concrete renderer supplies.
    virtual void SetConstantWorldMatrix(int option, float* destination) = 0;
    virtual void SetConstantProjectionMatrix(int option, float* destination) = 0;
    virtual void SetConstantWorldViewMatrix(int option, float* destination) = 0;
    virtual void SetConstantWorldViewProjectionMatrix(int option, float* destination) = 0;

    // Shaders and effects. A concrete renderer makes a shader's program object on
    // its first enable, records it in the shader's bindings and in mShaders, and at
    // every enable fills the constants (UpdateShaderConstants) and uploads them.
    //
    // The unit the UV calls work on.
    virtual void SetActiveTextureUnit(int unit) = 0;
    // The depth map of a texture that reports a depth-map size: size x size texels.
    virtual ResourceId& CreateDepthTexture(ResourceId& id, Texture* texture) = 0;
    // Deletes the shader's program object, removes its binding and takes it out of
    // mShaders; nothing for a shader without one.
    virtual void ReleaseShaderProgram(Shader* shader) = 0;
    virtual void EnableShaderAttributes(VertexShader* shader) = 0;
    virtual void DisableShaderAttributes(VertexShader* shader) = 0;
    virtual void EnableVertexShader(VertexShader* shader) = 0;
    virtual void DisableVertexShader() = 0;
    virtual void EnablePixelShader(PixelShader* shader) = 0;
    virtual void DisablePixelShader() = 0;
    // The driver's limit of the index (0 the program's length, 1 instructions,
    // 2 temporaries, 3 parameters, 4 attributes, 5 address registers, 6 local
    // parameters, 7 environment parameters, 8 matrices) for programs of the kind
    // (0 vertex, 1 pixel) into value, which limit 0 zeroes first; answers the
    // API's error code.
    virtual int GetProgramLimit(int kind, int limit, std::int32_t& value) = 0;
    // The effects' draw functions that depend on the graphics API; each draws the
    // current geometry, or the current node, with its effect. Those that draw
    // only a geometry (bump and gloss maps) draw a node's subtree as
    // DrawSubtreeWithoutNodeEffect does.
    virtual void DrawBumpMap() = 0;
    virtual void DrawEnvironmentMap() = 0;
    virtual void DrawGlossMap() = 0;
    virtual void DrawPlanarReflection() = 0;
    virtual void DrawPlanarShadow() = 0;
    virtual void DrawProjectedTexture() = 0;
    virtual void DrawAlphaSpot() = 0;
    virtual void DrawPointSprite() = 0;
    virtual void DrawShadowMap() = 0;
    // The shader effects' draw function: as DrawPrimitive without lighting, fog or
    // material states, with the effect's coordinate sets past its textures on
    // their units and its programs enabled around DrawElements. Reached from a
    // node, as DrawPrimitive.
    void DrawShader();
    // Fills each constant whose type has a source from that source, for the current
    // camera and geometry. The other types keep their values, and so does a
    // constant with fewer registers than its source writes (four for a matrix).
    void UpdateShaderConstants(Shader* shader);

    // Drawing. A geometry is drawn through its current effect's draw function
    // (DrawPrimitive without one), unless the culler effect refuses it or its
    // indices do not fit its vertices; deferred, it is only recorded.
    void DrawGeometry(Geometry* geometry);
    // Draws with the world transformation switched off.
    virtual void DrawInScreenSpace(Geometry* geometry);
    // A node with a current effect: the effect's draw function draws the subtree,
    // whose geometries get the node effect's textures after their own.
    void DrawNode(Node* node);
    // The plain draw function: states, lighting, arrays, textures and the world
    // transformation around DrawElements. Reached from a node, without a current
    // geometry, it draws the node's subtree (DrawSubtreeWithoutNodeEffect).
    void DrawPrimitive();
    // Applies each state (indexed by type) whose StateEnabled entry is set and which
    // is not the cached one of its type; the colour state on every call. A null
    // entry counts as the type's default state; the shadow state is not applied.
    void SetGlobalStates(const SmartPointer<GlobalState>* states);
    // Puts the current effect's textures, then the node effect's, on the units.
    void EnableTextures();
    // Turns off the units EnableTextures used; they hold no texture afterwards.
    void DisableTextures();

    // Lockable geometry. The concrete renderer's part: which lockable effects it
    // draws, the device copies of a geometry's interfaces (made or shared,
    // installed with the renderer recorded, synchronised, and listed here), and
    // the lockable forms of lighting, texture units, the world transformation and
    // the draw.
    virtual bool SupportsLockableEffect(LockableEffect* effect) = 0;
    virtual void Bind(LockableGeometry* geometry) = 0;
    virtual void EnableLockableLighting(int colors) = 0;
    virtual void DisableLockableLighting() = 0;
    // The texture on the unit.
    virtual void SetTextureUnit(int unit, Texture* texture) = 0;
    // The lockable effect's texture `index` on the unit with its coordinate
    // generation.
    virtual void EnableLockableTexture(int unit, int index, LockableEffect* effect) = 0;
    // As EnableTextureCoordinates, for the lockable effect's texture `index`.
    virtual void EnableLockableTextureCoordinates(int unit, int index, LockableEffect* effect);
    virtual void SetupLockableTexGen(int unit, int index, LockableEffect* effect) = 0;
    // Loads the effect's transform of texture `unit` as the unit's texture matrix;
    // Restore brings the unit's previous one back.
    virtual void SetTextureMatrix(int unit, LockableEffect* effect) = 0;
    virtual void RestoreTextureMatrix(int unit) = 0;
    virtual void SetLockableWorldTransformation() = 0;
    virtual void RestoreLockableWorldTransformation() = 0;
    // Draws the current lockable geometry from its device copies.
    virtual void DrawElements2() = 0;

    // The lockable draw: the geometry and its current effect become current for
    // DrawPrimitive2. Answers 0.
    int DrawLockable(LockableGeometry* geometry);
    // States, lighting, textures and the world transformation around
    // DrawElements2; vertex streams and texture units are left to DrawElements2 and
    // the next draw. Nothing without a current lockable geometry.
    void DrawPrimitive2();
    // Puts the current lockable effect's textures on the units, rebinding only a
    // unit whose texture changes, with each active texture transform as the
    // unit's texture matrix; frees the units after them.
    void EnableLockableTextures();
    // Every listed interface loses its device copy and its link to this renderer
    // and leaves the lists; logs "Renderer2::ReleaseHWBuffers, released %d VBs, %d
    // IBs, %d Effects, %d Shaders" on "renderer2".
    void ReleaseHWBuffers();
    // A dying interface: forgotten by the lists and maps, its device copy released.
    // A null vertex interface logs "Renderer2::ReleaseVertexInterface: called with
    // NULL"; a null index interface is ignored.
    void ReleaseVertexInterface(VertexInterface* vertexInterface);
    void ReleaseIndexInterface(IndexInterface* indexInterface);
    // The "renderer2" log channel, of lockable geometry and device copies.
    static LogChannel& BufferLog();

    // Render targets, as BeginRenderTarget and EndRenderTarget: false when a target
    // is active or the texture is null.
    bool ActivateRenderTarget(Texture* texture);
    void DeactivateRenderTarget();
    // Releases the texture's target; false for null or a texture without one.
    bool ReleaseTextureRenderTarget(Texture* texture);
    RenderTarget* GetRenderTarget(const Texture* texture) const;
    // The functions this renderer makes and frees its targets with; null when it
    // has none.
    RenderTarget::CreateFunction GetRenderTargetCreator() const { return mCreateRenderTarget; }
    RenderTarget::DestroyFunction GetRenderTargetDestroyer() const { return mDestroyRenderTarget; }

    // The shader-constant sources the base fills, for the camera and the current
    // (lockable) geometry's states and lights; a light source takes the light's
    // index as its option. Each writes four floats, or nothing where no value
    // exists.
    void GetCameraPosition(int option, float* destination);
    // The view direction, negated for option 2.
    void GetCameraDirection(int option, float* destination);
    void GetCameraUp(int option, float* destination);
    void GetCameraRight(int option, float* destination);
    void GetFogColor(int option, float* destination);
    void GetFogParameters(int option, float* destination);
    void GetMaterialEmissive(int option, float* destination);
    void GetMaterialAmbient(int option, float* destination);
    void GetMaterialDiffuse(int option, float* destination);
    void GetMaterialSpecular(int option, float* destination);
    void GetMaterialShininess(int option, float* destination);
    void GetLightPosition(int option, float* destination);
    void GetLightDirection(int option, float* destination);
    void GetLightAmbient(int option, float* destination);
    void GetLightDiffuse(int option, float* destination);
    void GetLightSpecular(int option, float* destination);
    void GetLightSpotCutoff(int option, float* destination);
    void GetLightAttenuation(int option, float* destination);
    // The sources by a shader constant's state-constant type, 0 to 21.
    static const ConstantSource SHADER_CONSTANT_SOURCES[CONSTANT_SOURCES];

    // Settings and state.
    Camera* GetCamera() const { return mCamera; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    const FrameBufferSettings& GetFrameBufferSettings() const { return mFrameBufferSettings; }
    const ColorRGB& GetBackgroundColor() const { return mBackgroundColor; }
    bool IsFullscreen() const { return mFullscreen; }
    int GetTextureUnitCount() const { return mTextureUnitCount; }
    int GetLightLimit() const { return mLightLimit; }
    int GetSceneCount() const { return mSceneCount; }
    int GetTextureBinds() const { return mTextureBinds; }
    // Binds of the lockable path that found the texture on its unit already.
    int GetTextureBindsSaved() const { return mTextureBindsSaved; }
    bool IsTextureMatrixSet(int unit) const { return mTextureMatrixSet[unit]; }
    Texture* GetCurrentRenderTarget() const { return mCurrentRenderTarget; }
    // The renderer's records of other objects (the camera, the culler effect, the
    // deferred draws, the active render target's texture, the cached states, the
    // units' textures and coordinate sets)
    // link them without references: each reads null once its object is gone, so
    // that a new object at a freed one's address is never taken for it.
    Texture* GetBoundTexture(int unit) const { return mBoundTextures[unit]; }
    // Whether the unit has a texture on: a bound one, or one bound and gone since.
    bool IsTextureUnitBound(int unit) const;
    GlobalState* GetCachedState(int type) const { return mCachedStates[type]; }
    // The objects recorded while deferred (null once gone), and whether each is a
    // node or a geometry.
    int GetDrawCount() const { return mDrawCount; }
    Object* GetDrawnObject(int i) const { return mDrawList[i]; }
    DrawKind GetDrawKind(int i) const { return static_cast<DrawKind>(mDrawKinds[i]); }
    void ResetDrawList() { mDrawCount = 0; }
    // Whether SupportsEffect may accept shader effects.
    void EnableShaderEffects(bool enabled) { mShaderEffectsEnabled = enabled; }
    // The "renderer" log channel.
    static LogChannel& Log();

    // Switches the application and the effects set. Deferred: draws are recorded,
    // not performed. The culler effect is asked before every geometry is drawn.
    bool mDeferred = false;
    WeakPointer<Effect> mCullerEffect;
    bool mGlobalStatesEnabled = true;
    // Per dispatched state, in dispatch order: alpha, cull, dither (off), fog,
    // material, shade, wireframe, depth buffer, colour buffer, stencil, colour,
    // depth bias.
    bool mStateEnabled[GlobalState::MAX_STATE - 1] = {true, true, false, true, true, true, true, true, true, true,
        true, true};
    bool mLightingEnabled = true;
    bool mNormalsEnabled = true;
    bool mColorsEnabled = true;
    bool mTexturesEnabled = true;
    // Drawn with the world transformation, else with the screen transformation.
    bool mWorldTransformation = true;
    // The concrete renderer swaps front and back when it applies a cull state.
    bool mReverseCull = false;

protected:
    // Logs "Initializing Renderer" (debug level).
    Renderer(const FrameBufferSettings& settings, int width, int height);

    // Capabilities the concrete renderer fills in; the unit count is kept within
    // the MAX_TEXTURE_UNITS the per-unit tables hold.
    void SetTextureUnitCount(int count);
    // After GL state of the type changed behind the cache: the next draw applies
    // the type's state again.
    void ForgetCachedState(int type) { mCachedStates[type] = nullptr; }
    // The texture the concrete renderer put on the unit.
    void SetBoundTexture(int unit, Texture* texture);
    // A pass that looks through another camera mid-scene makes it the renderer's
    // camera and gives the scene's camera back afterwards.
    void SwitchCamera(Camera* camera);
    // The concrete renderer's functions for its render targets.
    void SetRenderTargetFunctions(RenderTarget::CreateFunction create, RenderTarget::DestroyFunction destroy);
    // Destroys every render target through the concrete renderer's function and
    // clears its texture's index, so that a renderer made later makes its own. The
    // concrete renderer calls it in its destructor, while its functions still work.
    void DestroyRenderTargets();

    // The current node's subtree drawn as if the node had no effect: its current
    // effect and the node effect are taken away while the subtree draws and given
    // back afterwards. Nothing without a current node. A draw function that draws
    // only a geometry does this when it is reached from a node, so that the
    // subtree does not vanish.
    void DrawSubtreeWithoutNodeEffect();

    // The objects of the draw in progress.
    Node* mNode = nullptr;
    Geometry* mGeometry = nullptr;
    Effect* mEffect = nullptr;
    Effect* mNodeEffect = nullptr;
    LockableGeometry* mLockableGeometry = nullptr;
    LockableEffect* mLockableEffect = nullptr;

    TextureManager* mTextureManager = nullptr;
    int mWidth;
    int mHeight;
    ColorRGB mBackgroundColor = ColorRGB(1.0f, 1.0f, 1.0f);
    bool mFullscreen = false;
    int mLightLimit = 0;
    int mMaxTextureSize = 0;
    int mStencilRange = 0;
    int mSceneCount = 0;
    // Texture binds in the current scene.
    int mTextureBinds = 0;
    // Whether SupportsEffect may accept shader effects.
    bool mShaderEffectsEnabled = true;
    // The coordinate-generation mode recorded per unit.
    int mTexGenModes[MAX_TEXTURE_UNITS] = {};

    // The resources bound to this renderer, one set per kind; the concrete renderer
    // adds a resource when it makes the API object and takes it out on release.
    HashSet<ColorRGBAArray*> mColorRGBAArrays{128};
    HashSet<ColorRGBArray*> mColorRGBArrays{128};
    HashSet<IntArray*> mIndexArrays{128};
    HashSet<Vector2fArray*> mVector2Arrays{128};
    HashSet<Vector3fArray*> mVector3Arrays{128};
    HashSet<Vector4fArray*> mVector4Arrays{128};
    // The shaders whose program objects this renderer made.
    HashSet<Shader*> mShaders{128};

    // The device copies the concrete renderer made for lockable geometry: a shared
    // memory buffer's device copy (held, so that interfaces sharing it find it
    // alive), and the interfaces it installed copies in, an effect's by its vertex
    // interface, which tells the renderer when it dies. Released entries of the
    // lists are null.
    HashTable<VertexBuffer*, SmartPointer<VertexBuffer>> mVertexBuffers{128};
    HashTable<IndexBuffer*, SmartPointer<IndexBuffer>> mIndexBuffers{128};
    Array<VertexInterface*> mBoundVertexInterfaces{0, 1};
    Array<IndexInterface*> mBoundIndexInterfaces{0, 1};
    Array<VertexInterface*> mBoundEffectInterfaces{0, 1};

private:
    // What DrawPrimitive and DrawShader enable for the current geometry and effect.
    struct ArraysEnabled
    {
        bool mNormals = false;
        bool mColorRGBAs = false;
        bool mColorRGBs = false;
    };

    // Vertices, normals, colours and textures of the draw in progress.
    ArraysEnabled EnableArrays();
    void DisableArrays(const ArraysEnabled& enabled);
    // The world transformation, or the screen transformation when it is off.
    void SetTransformation(bool world);
    void RestoreTransformation(bool world);
    void ApplyState(int type, GlobalState* state);
    // Frees a unit's records.
    void ClearUnit(int unit);
    // The render state of the current geometry, else of the current lockable
    // geometry; null without either.
    const LeafRenderState* CurrentRenderState() const;
    // That render state's light of the index: false past its lights (nothing is
    // written), with light null for an empty slot.
    bool FindLight(int index, Light*& light) const;
    // That render state's state of the class, the default when it has none; null
    // without a current geometry or lockable geometry.
    template <class S>
    S* CurrentState() const;
    // Frees a unit the lockable path leaves: its texture and its texture matrix.
    void FreeLockableUnit(int unit);

    FrameBufferSettings mFrameBufferSettings;
    WeakPointer<Camera> mCamera;
    int mTextureUnitCount = 0;
    int mDrawCount = 0;
    Array<WeakPointer<Object>> mDrawList{1024, 128};
    Array<unsigned char> mDrawKinds{1024, 128};
    WeakPointer<Texture> mCurrentRenderTarget;
    Array<RenderTarget*> mRenderTargets{0, 1};
    RenderTarget::CreateFunction mCreateRenderTarget = nullptr;
    RenderTarget::DestroyFunction mDestroyRenderTarget = nullptr;
    WeakPointer<GlobalState> mCachedStates[GlobalState::MAX_STATE];
    WeakPointer<Texture> mBoundTextures[MAX_TEXTURE_UNITS];
    WeakPointer<Vector2fArray> mBoundUVs[MAX_TEXTURE_UNITS];
    bool mTextureMatrixSet[MAX_TEXTURE_UNITS] = {};
    int mTextureBindsSaved = 0;
    Profiler* mProfiler;
    Lockable mLock;
};

}
