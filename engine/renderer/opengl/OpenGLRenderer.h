#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashSet.h"
#include "foundation/math/Vector3f.h"
#include "scene/renderer/Renderer.h"

#include <cstdint>

namespace Wm3
{

class ColorRGBA;
class EffectAcceptance;
class Light;
class ShadowMapEffect;
class LeafRenderState;
class TextureManagerImpl;
class Transformation;

// The renderer's drawing over OpenGL 1.x and the extension entry points of the
// import table; it knows nothing about windows (WglRenderer binds it to one).
// Every operation runs on the thread whose context is current.
//
// Contents: construction; capabilities and versions; frame; pixel transfer;
// textures; render-state appliers; vertex data; fonts; data.
class OpenGLRenderer : public Renderer
{
public:
    // One loaded font: 95 display lists, one per character 32..126, and the list
    // base glCallLists adds to a character code.
    struct FontDisplayList
    {
        std::int32_t mGlyphCount = 0;
        std::uint32_t mFirstList = 0;
        std::uint32_t mListBase = 0;
    };

    // Discards a pending GL error and deletes the texture manager, if the
    // concrete renderer has not done so while its context was current.
    ~OpenGLRenderer() override;

    // ---- capabilities and versions ----
    // 3 advanced, 2 basic, 1 with fallbacks, 0 not renderable: from the ARB
    // multitexture entry points, the unit count (fewer than two units is 0), the
    // maximum texture size and the complete GL groups. Without GL 1.3 the combine
    // function is given up.
    int GetCapabilityLevel() override;
    // By GetEffectAcceptance.
    bool SupportsEffect(Effect* effect) override;
    // Not with more textures than the renderer has units, with an info line.
    bool SupportsLockableEffect(LockableEffect* effect) override;
    // 2 when the GL 2.0 group is complete, else 1.
    int GetMajorVersion() const;
    // 0 for 2.0; else the highest complete group of 1.5 to 1.1; else 0.
    int GetMinorVersion() const;
    // GL's extension string; empty without a context.
    const char* GetExtensionsString() const;
    // Whether the extension string names the extension as a whole word.
    bool IsExtensionSupported(const char* name) const;

    // ---- frame ----
    bool IsAvailable() override { return true; }
    // The texture manager's textures go; it uploads them again when next updated.
    void ReleaseAllResources() override;
    // The clear colour takes the colour with alpha 1.
    void SetBackgroundColor(const ColorRGB& color) override;
    // The base's BeginScene, then the camera's viewport and matrices.
    bool BeginScene(Camera* camera) override;
    // The default states again, no colour array, colour white, then the base.
    void EndScene() override;
    // Each clear works through a scissor box with the masks it needs forced on;
    // the colour clears apply the cached colour-buffer state again afterwards.
    void ClearBackBufferRect(int x, int y, int width, int height) override;
    void ClearBackBuffer() override;
    void ClearZBufferRect(int x, int y, int width, int height) override;
    void ClearZBuffer() override;
    void ClearStencilBufferRect(int x, int y, int width, int height) override;
    void ClearStencilBuffer() override;
    void ClearBuffersRect(int x, int y, int width, int height) override;
    void ClearBuffers() override;
    // After context creation and whenever another context was current: default
    // states, every one applied whatever the cache recorded, client arrays,
    // texture units, light model, stencil range.
    void InitializeState();
    // After another context became current: the cache recorded what the other
    // context holds, so every state is applied again at its next use.
    void ForgetAppliedStates();
    // The viewport from the camera (the whole frame without one; each value
    // truncated, stopping at an int's ends, 0 for what is not a number), its
    // projection (a frustum for perspective cameras, a box for parallel ones) and
    // its view.
    void ApplyCamera();
    // RGB bytes of the rectangle, rows from the bottom.
    void ReadPixels(unsigned char* buffer, int x, int y, int width, int height) override;
    // A whole frame of BGR bytes, the first row at the top; nothing for null.
    void DrawPixels(const unsigned char* buffer) override;
    // R in the low byte, A (255 for RGB) in the high one; channels times 255,
    // truncated to 8 bits (0 for a channel that is not a number).
    std::uint32_t PackColorRGBA(float red, float green, float blue, float alpha) override;
    std::uint32_t PackColorRGB(float red, float green, float blue) override;

    // ---- textures ----
    // A GL texture of the image's levels from the skipped ones on, and at least
    // as many more as the maximum texture size needs; one level when the
    // texture does not filter with mipmaps or every level is skipped. Without an
    // image, one empty level of the texture's target size and formats.
    ResourceId& CreateTexture(ResourceId& id, Texture* texture, Image* image, int skippedLevels) override;
    // Deletes the GL texture and zeroes the id; answers whether a render-target
    // texture's target was released.
    bool ReleaseTexture(ResourceId& id, Texture* texture) override;
    // For textures created from now on; limited to what the driver offers, 0
    // without the anisotropic-filter extension.
    void SetMaxAnisotropy(int value) override;
    // The filters of the bound 2D texture from the texture's codes; a code
    // outside its table leaves that filter alone.
    static void SetTextureFilters(const Texture& texture);
    // The unit becomes the client-active and the active unit.
    void SetActiveTextureUnit(int unit) override;
    // The effect's texture of the index (clamped) on the unit, with its texture
    // environment; a combine mode the driver cannot set up falls back to replace.
    // A texture with a render target is drawn with the target's GL texture.
    // While the node effect is a shadow map in its depth pass, only texture 0 is
    // enabled, in the effect's shadow colour with its own alpha; the texture's
    // environment fields are its own again afterwards.
    void EnableTexture(int unit, int index, Effect* effect) override;
    void DisableTexture(int unit, int index, Effect* effect) override;
    void DisableLockableTexture(int unit, int index, LockableEffect* effect) override;
    // The cached form of the lockable path: nothing when the texture is the unit's
    // already; settings the previous texture shared are not set again.
    void SetTextureUnit(int unit, Texture* texture) override;
    // The lockable effect's texture of the index (clamped) on the unit, with its
    // texture environment and coordinate generation.
    void EnableLockableTexture(int unit, int index, LockableEffect* effect) override;
    // Coordinate generation by the texture's mode: 1 sphere map, 2 projected, 3
    // alpha spot, 5 object-linear; modes 2, 3 and 5 push a texture matrix, which
    // DisableTexGen pops.
    void SetupTexGen(int unit, int index, Effect* effect) override;
    // As SetupTexGen, except that mode 0 leaves generation alone.
    void SetupLockableTexGen(int unit, int index, LockableEffect* effect) override;
    void DisableTexGen(int unit, int mode) override;
    // The effect's transform of texture `unit` (clamped) on a pushed texture matrix.
    void SetTextureMatrix(int unit, LockableEffect* effect) override;
    void RestoreTextureMatrix(int unit) override;
    TextureManagerImpl* GetTextureManagerImpl() const { return mTextures; }
    bool IsLodBiasSupported() const { return mLodBiasSupported; }
    bool IsCombineSupported() const { return mCombineSupported; }

    // ---- render-state appliers ----
    void SetAlphaState(AlphaState* state) override;
    void SetCullState(CullState* state) override;
    void SetDitherState(DitherState* state) override;
    void SetFogState(FogState* state) override;
    void SetMaterialState(MaterialState* state) override;
    void SetShadeState(ShadeState* state) override;
    void SetWireframeState(WireframeState* state) override;
    void SetZBufferState(ZBufferState* state) override;
    void SetColorBufferState(ColorBufferState* state) override;
    void SetStencilBufferState(StencilBufferState* state) override;
    void SetColorState(ColorState* state) override;
    void SetZBiasState(ZBiasState* state) override;

    // ---- vertex data, lighting and transformations ----
    // The first light-limit lights of the current geometry that are on, with the
    // colours the LightingColors bits ask for (each times the light's intensity,
    // clamped). Positions and directions are set while the model-view matrix
    // holds the camera's view, so they are world values.
    void EnableLighting(int colors) override;
    void DisableLighting() override;
    void EnableLight(int colors, int index, Light* light) override;
    void DisableLight(int index, Light* light) override;
    // The world matrix pushed on the model-view stack, with the normals
    // renormalised (a general matrix or a non-uniform scale) or rescaled (a
    // uniform scale other than 1); Restore undoes both. The screen
    // transformation draws in 0..1 from the bottom-left corner.
    void SetWorldTransformation() override;
    void RestoreWorldTransformation() override;
    void SetScreenTransformation() override;
    void RestoreScreenTransformation() override;
    // The current geometry's and effect's arrays. An array of usage 2 is uploaded
    // once into a static buffer object at its first draw (later changes of its
    // data do not reach it) and drawn from there until it dies; every other array
    // is drawn from client memory. An array shorter than the vertices is not
    // drawn.
    void EnableVertices() override;
    void DisableVertices() override;
    void EnableNormals() override;
    void DisableNormals() override;
    void EnableColorRGBAs() override;
    void DisableColorRGBAs() override;
    void EnableColorRGBs() override;
    void DisableColorRGBs() override;
    // For the client-active texture unit.
    void EnableUVs(Vector2fArray* uvs) override;
    void DisableUVs(Vector2fArray* uvs) override;
    // The indices by the geometry type's primitive, from a buffer object under the
    // arrays' rule.
    void DrawElements() override;
    // Each deletes the array's buffer object, if it has one, and forgets it.
    void ReleaseVector4Array(Vector4fArray* array) override;
    void ReleaseVector3Array(Vector3fArray* array) override;
    void ReleaseVector2Array(Vector2fArray* array) override;
    void ReleaseIndexArray(IntArray* array) override;
    void ReleaseColorRGBArray(ColorRGBArray* array) override;
    void ReleaseColorRGBAArray(ColorRGBAArray* array) override;
    // WorldMatrix, column-major, from the transformation.
    void UpdateWorldMatrix(const Transformation& world);
    const float* GetWorldMatrix() const { return mWorldMatrix; }

    // ---- lockable geometry ----
    // Makes the device copies of the geometry's interfaces that have none: one
    // OpenGLVertexBuffer with the geometry's streams and then its lockable
    // effect's, shared by the interfaces of a shared memory buffer whose
    // declaration is equal, and an OpenGLIndexBuffer; each interface gets its copy,
    // this renderer and a synchronisation, and is listed for release. Then the
    // effect's textures are bound. Logs on "renderer2".
    void Bind(LockableGeometry* geometry) override;
    void EnableLockableLighting(int colors) override;
    void DisableLockableLighting() override;
    void SetLockableWorldTransformation() override;
    void RestoreLockableWorldTransformation() override;
    // The current lockable geometry's triangles from its device copies (binding it
    // first when it has none), with the vertex buffer's occlusion query around the
    // draw; nothing is drawn while an active index names no vertex of the buffer
    // (OpenGLIndexBuffer::IndicesBelow). Positions, normals, colours and texture coordinates go to their client
    // arrays; a second colour goes to SECOND_COLOR_ATTRIBUTE where the driver has
    // attribute arrays, else to the colour array. Whatever the draw switched on
    // it switches off; the colour is white afterwards.
    void DrawElements2() override;
    static constexpr unsigned int SECOND_COLOR_ATTRIBUTE = 4;
    // Nothing to prepare.
    void PrepareDraw() override {}
    // The world, projection, model-view and projection x model-view matrices as
    // constants (ConstantMatrix::Write).
    void SetConstantWorldMatrix(int option, float* destination) override;
    void SetConstantProjectionMatrix(int option, float* destination) override;
    void SetConstantWorldViewMatrix(int option, float* destination) override;
    void SetConstantWorldViewProjectionMatrix(int option, float* destination) override;

    // ---- shaders and effects ----
    // A square 24-bit depth texture of the texture's depth-map size, nearest
    // filtered, edges clamped; nothing for a size of 0.
    ResourceId& CreateDepthTexture(ResourceId& id, Texture* texture) override;
    // The acceptance of effects by this renderer's context.
    EffectAcceptance GetEffectAcceptance() const;
    // The program name of the shader for this renderer deleted and forgotten.
    void ReleaseShaderProgram(Shader* shader) override;
    // The vertex shader's arrays (2, 3 or 4 floats per register) on the GL
    // attributes of their registers: 0, 6, 1, 2, 7, 3, 4, 5 for registers 0 to
    // 7, the others on their own indices. An array shorter than the current
    // geometry's vertices is not bound, as with the other arrays.
    void EnableShaderAttributes(VertexShader* shader) override;
    void DisableShaderAttributes(VertexShader* shader) override;
    static unsigned int AttributeIndex(int attributeRegister);
    // The target enabled and the program bound, made from the shader's text at
    // its first use on this renderer; then its constants uploaded.
    void EnableVertexShader(VertexShader* shader) override;
    void DisableVertexShader() override;
    void EnablePixelShader(PixelShader* shader) override;
    void DisablePixelShader() override;
    // glGetProgramivARB of the kind's target and the limit's name; value is
    // zeroed first for limit 0. Answers the GL error (GL_INVALID_ENUM for a kind
    // or limit outside the tables).
    int GetProgramLimit(int kind, int limit, std::int32_t& value) override;
    void DrawBumpMap() override;
    void DrawEnvironmentMap() override;
    void DrawGlossMap() override;
    // The planes marked on the stencil (one per stencil value, at most the range
    // less one); the subtree is reflected (or projected flat in the shadow colour)
    // inside each mark; the geometries' depth and stencil states are not applied
    // while the planes are drawn. The node's current effect and effects stay as
    // they were; the stencil test and clip plane are off afterwards, the depth
    // range (0, 1), and the state cache is forgotten, since the passes set depth
    // and stencil behind it.
    void DrawPlanarReflection() override;
    void DrawPlanarShadow() override;
    // The projection of a planar shadow (row order) onto the plane n . x = c
    // through the corner; false when the light casts nothing onto it.
    static bool ShadowProjection(const Light& light, const Vector3f& normal, float constant, const Vector3f& corner,
        float projection[4][4]);
    void DrawProjectedTexture() override;
    void DrawAlphaSpot() override;
    // What it was entered with, the geometry or the node's subtree, as point
    // sprites with coordinates replaced on every unit; without the driver's
    // point sprites, as it is.
    void DrawPointSprite() override;
    // The node's subtree twice: the casters into the effect's shadow texture
    // through a framebuffer object, from a light camera standing 1.5 m behind the
    // viewer against the light (m = near + far of the fitted frustum) and fitted
    // to what the viewer sees; then from the viewer, with the shadow texture
    // after their own on the first effects of "trackShape" and "worldShape"
    // (a missing one is skipped). The node's effects, current effect and the
    // viewer's frustum are as before afterwards. Without a light, a shadow
    // texture or a camera the subtree is drawn once, without the shadow.
    void DrawShadowMap() override;
    // The viewer's frustum the fit uses: left and right within 0.55, far within 50.
    static void FitShadowFrustum(const Camera& camera, float fitted[6]);

    // ---- fonts ----
    // False for an index outside the fonts or an empty entry.
    virtual bool SelectFont(int index);
    // Deletes a font's lists; font 0 (the system font) stays. Unloading the
    // current font makes font 0 current.
    virtual void UnloadFont(int index);
    // The text in the current font at (x, y) pixels from the frame's top-left
    // corner; the camera is applied again afterwards.
    virtual void DrawText(int x, int y, const ColorRGBA& color, const char* text);
    int GetFontCount() const { return mFonts.GetQuantity(); }
    const FontDisplayList& GetFont(int index) const { return mFonts[index]; }
    int GetCurrentFont() const { return mCurrentFont; }

    // ---- matrix bookkeeping ----
    int GetModelViewDepth() const { return mModelViewDepth; }
    int GetProjectionDepth() const { return mProjectionDepth; }
    int GetTextureMatrixDepth() const { return mTextureMatrixDepth; }

protected:
    // Owns the texture manager and gives it this renderer.
    OpenGLRenderer(const FrameBufferSettings& settings, int width, int height, TextureManagerImpl* textureManager);

    // Deletes the texture manager, releasing every texture it uploaded.
    void DeleteTextureManager();

    // Builds the 95 character lists of the built-in font and appends the font;
    // answers its index.
    int AddBuiltInFont();

    float mWorldMatrix[16] = {};
    bool mLodBiasSupported = true;
    bool mCombineSupported = true;
    int mModelViewDepth = 0;
    int mProjectionDepth = 0;
    int mTextureMatrixDepth = 0;
    Array<FontDisplayList> mFonts{4, 4};
    int mCurrentFont = 0;
    int mMaxAnisotropy = 0;
    TextureManagerImpl* mTextures;

private:
    // The node's subtree drawn without the node's current effect, which stays the
    // renderer's node effect and is given back afterwards.
    void DrawSubtreeWithNodeEffect();
    void EnableProgram(unsigned int target, Shader* shader);
    // The light camera of a shadow pass, from the fitted near and far distances.
    void PlaceLightCamera(Camera& lightCamera, const Light& light, const Camera& viewer, float nearDistance,
        float farDistance, int textureWidth, int textureHeight);
    // Mode 4: eye-linear S, T, R, Q from the shadow map's fifth matrix, given
    // under its fourth (the viewer's model-view).
    void SetupShadowProjection(const ShadowMapEffect& effect);
    void UploadConstants(unsigned int target, Shader* shader);
    // Scissor box, forced masks and cleared buffers of the eight clears.
    void Clear(int x, int y, int width, int height, unsigned int buffers);
    // The cached colour-buffer state applied again, when there is one.
    void ReapplyColorBufferState();
    // Pixel drawing and text switch off the depth test, lighting and 2D textures
    // where they are on, and switch on again what they switched off.
    unsigned int SwitchOffForPixels();
    void SwitchOn(unsigned int switchedOff);
    // The texture environment of the texture on the active unit; the settings the
    // previous texture of the unit shares are left as they are (all are set
    // without one). Messages begin with the prefix.
    void ApplyTextureEnvironment(Texture* texture, const Texture* previous, const char* prefix);
    // Selects the texture matrix, pushes it and loads identity.
    void PushTextureMatrix();
    // The coordinate generation of a texture's mode on the unit.
    void SetupGeneration(int unit, int mode, bool lockable);
    // The lights of either draw path.
    void EnableLights(const LeafRenderState& state, int colors);
    void DisableLights(const LeafRenderState& state);
    // The world transformation of either draw path, and its undoing.
    void PushWorld(const Transformation& world);
    void PopWorld(const Transformation& world);
    // Whether an array of the quantity covers the current geometry's vertices.
    bool CoversVertices(int quantity) const;
    // Binds the array's buffer object to the target, making and filling it at the
    // array's first draw, and answers true; false for an array drawn from client
    // memory.
    template <class A>
    bool BindArrayBuffer(A* array, HashSet<A*>& resources, unsigned int target, int elementSize);
    template <class A>
    void ReleaseArrayBuffer(A* array, HashSet<A*>& resources);
    // Bind's halves; false when the device copy could not be made.
    bool BindVertices(LockableGeometry* geometry);
    bool BindIndices(LockableGeometry* geometry);
    template <class I>
    static void ListOnce(Array<I*>& list, I* item);

    // The shadow pass's light volume, kept from frame to frame for its buffer.
    Array<Vector3f> mShadowVolume{0, 16};
};

}
