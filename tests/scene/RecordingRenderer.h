#pragma once

#include "platform/BaseVideoRenderer.h"
#include "scene/renderer/RenderTarget.h"
#include "scene/renderer/Renderer.h"
#include "scene/renderer/TextureManager.h"

#include <initializer_list>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wm3
{
class Matrix4f;
}

namespace SceneTest
{

// One operation a RecordingRenderer received: its name (a literal), the numbers it
// was handed (units, indices, modes, sizes), the floats (colours, matrices, shader
// constants) and the object. Calls compare equal field by field, names by their
// text, so a test writes the call it expects:
//   EXPECT_EQ(Only(draw, "EnableTexture")[0], (Call{"EnableTexture", {0, 0}, {}, effect}));
// and gtest prints both sides when they differ.
struct Call
{
    Call() = default;
    Call(const char* callName, std::vector<int> callInts = {}, std::vector<float> callFloats = {},
        const void* callObject = nullptr)
        : name(callName), ints(std::move(callInts)), floats(std::move(callFloats)), object(callObject)
    {
    }

    const char* name = "";
    std::vector<int> ints;
    std::vector<float> floats;
    const void* object = nullptr;

    bool operator==(const Call& other) const;
};

void PrintTo(const Call& call, std::ostream* out);

// The names of the calls, in order; with a prefix only the names that begin with it.
std::vector<std::string> Names(std::span<const Call> calls, std::string_view prefix = "");
// The calls of one name, in order.
std::vector<Call> Only(std::span<const Call> calls, std::string_view name);
// A matrix's sixteen entries row by row, as a call records it.
std::vector<float> MatrixFloats(const Wm3::Matrix4f& matrix);

// A renderer for headless scene tests: every operation the concrete renderer would
// supply appends a Call instead of reaching a graphics API. Its capabilities are
// settable, it makes its own recording render targets, and it owns a texture
// manager that records the textures bound through it. Recording reuses the room of
// the calls cleared before, so a frame like the last one allocates nothing.
// Binding a lockable geometry gives its interfaces fake device buffers as the
// concrete renderer gives them its own; the renderer releases them when it goes.
class RecordingRenderer : public Wm3::Renderer
{
public:
    explicit RecordingRenderer(int textureUnits = 4, int lightLimit = 8);
    // Releases the device buffers it made.
    ~RecordingRenderer() override;

    std::span<const Call> GetCalls() const { return {mCalls.data(), mCallCount}; }
    void ClearCalls() { mCallCount = 0; }
    // The calls of the n-th draw since the last ClearCalls, counted from 1: every
    // call after the previous draw up to its draw call (DrawElements, and the
    // lockable path's DrawElements2) and the run of Restore... and Disable... calls
    // that closes it.
    std::vector<Call> GetDraw(int n) const;
    // Appends a call, as the recording targets and texture manager do.
    void Record(const char* name, std::initializer_list<int> ints = {}, const void* object = nullptr,
        std::span<const float> floats = {});

    // Capabilities. The unit count is kept to the renderer's tables.
    void SetTextureUnits(int count) { SetTextureUnitCount(count); }
    // Effects the renderer refuses; it also refuses effects with more textures
    // than it has units.
    std::set<const Wm3::Effect*> mRefusedEffects;
    std::set<const Wm3::LockableEffect*> mRefusedLockableEffects;
    // How the device buffers Bind makes behave.
    bool mWriteOnlyDeviceBuffers = false;
    int mDeviceIndexSize = 4;
    bool mAvailable = true;
    // Render-target creation fails while set.
    bool mRenderTargetsFail = false;
    // The settings of the last render target created.
    Wm3::FrameBufferSettings mLastTargetSettings;
    // Puts a texture manager of the test's in place of the recording one; null
    // brings the recording one back.
    void SetTextureManager(Wm3::TextureManager* manager) { mTextureManager = manager ? manager : &mManager; }

    // The concrete renderer's scene bracket: records, then raises the scene count
    // as the concrete renderer does.
    bool BeginScene(Wm3::Camera* camera) override;
    void EndScene() override;

    int GetCapabilityLevel() override;
    bool SupportsEffect(Wm3::Effect* effect) override;
    bool IsAvailable() override;
    void ReleaseAllResources() override;
    // The clears record x, y, width and height.
    void ClearBackBufferRect(int x, int y, int width, int height) override;
    void ClearBackBuffer() override;
    void ClearZBufferRect(int x, int y, int width, int height) override;
    void ClearZBuffer() override;
    void ClearStencilBufferRect(int x, int y, int width, int height) override;
    void ClearStencilBuffer() override;
    void ClearBuffersRect(int x, int y, int width, int height) override;
    void ClearBuffers() override;
    void DisplayBackBuffer() override;
    void ReadPixels(unsigned char* buffer, int x, int y, int width, int height) override;
    void DrawPixels(const unsigned char* buffer) override;
    // Record the channels as floats. PackColorRGBA answers each channel clamped
    // into [0, 1] as a rounded byte, red lowest and alpha highest; PackColorRGB 0.
    std::uint32_t PackColorRGBA(float red, float green, float blue, float alpha) override;
    std::uint32_t PackColorRGB(float red, float green, float blue) override;
    // Writes a fresh number as the id; records the skipped levels and the image's
    // format (-1 without an image).
    Wm3::ResourceId& CreateTexture(Wm3::ResourceId& id, Wm3::Texture* texture, Wm3::Image* image,
        int skippedLevels) override;
    // Records the id's number; a render-target texture's target is released as well.
    bool ReleaseTexture(Wm3::ResourceId& id, Wm3::Texture* texture) override;
    void ReleaseVector4Array(Wm3::Vector4fArray* array) override;
    // Frees a copy HoldVertices made, as the concrete renderer frees its buffers.
    void ReleaseVector3Array(Wm3::Vector3fArray* array) override;
    void ReleaseVector2Array(Wm3::Vector2fArray* array) override;
    void ReleaseIndexArray(Wm3::IntArray* array) override;
    void ReleaseColorRGBArray(Wm3::ColorRGBArray* array) override;
    void ReleaseColorRGBAArray(Wm3::ColorRGBAArray* array) override;
    void SetMaxAnisotropy(int value) override;
    // Records the texture; there is no sink.
    std::unique_ptr<Platform::BaseVideoRenderer> CreateVideoTexture(Wm3::Texture* texture) override;
    void SetAlphaState(Wm3::AlphaState* state) override;
    void SetCullState(Wm3::CullState* state) override;
    void SetDitherState(Wm3::DitherState* state) override;
    void SetFogState(Wm3::FogState* state) override;
    void SetMaterialState(Wm3::MaterialState* state) override;
    void SetShadeState(Wm3::ShadeState* state) override;
    void SetWireframeState(Wm3::WireframeState* state) override;
    void SetZBufferState(Wm3::ZBufferState* state) override;
    void SetColorBufferState(Wm3::ColorBufferState* state) override;
    void SetStencilBufferState(Wm3::StencilBufferState* state) override;
    void SetColorState(Wm3::ColorState* state) override;
    void SetZBiasState(Wm3::ZBiasState* state) override;
    void EnableLighting(int colors) override;
    void DisableLighting() override;
    void EnableLight(int colors, int index, Wm3::Light* light) override;
    void DisableLight(int index, Wm3::Light* light) override;
    void EnableTexture(int unit, int index, Wm3::Effect* effect) override;
    void DisableTexture(int unit, int index, Wm3::Effect* effect) override;
    void DisableLockableTexture(int unit, int index, Wm3::LockableEffect* effect) override;
    void SetupTexGen(int unit, int index, Wm3::Effect* effect) override;
    // Records the unit, the mode asked and the mode switched off: for -1 the unit's
    // recorded one, which it then forgets, as the concrete renderer does.
    void DisableTexGen(int unit, int mode) override;
    // Records the geometry and its world matrix.
    void SetWorldTransformation() override;
    void RestoreWorldTransformation() override;
    void SetScreenTransformation() override;
    void RestoreScreenTransformation() override;
    void EnableVertices() override;
    void DisableVertices() override;
    void EnableNormals() override;
    void DisableNormals() override;
    void EnableColorRGBAs() override;
    void DisableColorRGBAs() override;
    void EnableColorRGBs() override;
    void DisableColorRGBs() override;
    void EnableUVs(Wm3::Vector2fArray* uvs) override;
    void DisableUVs(Wm3::Vector2fArray* uvs) override;
    // Records the geometry drawn.
    void DrawElements() override;
    void PrepareDraw() override;
    void SetConstantWorldMatrix(int option, float* destination) override;
    void SetConstantProjectionMatrix(int option, float* destination) override;
    void SetConstantWorldViewMatrix(int option, float* destination) override;
    void SetConstantWorldViewProjectionMatrix(int option, float* destination) override;
    bool SupportsLockableEffect(Wm3::LockableEffect* effect) override;
    // The concrete renderer's binding in miniature: a FakeVertexBuffer for the
    // vertex interface with the effect's streams after the geometry's (shared
    // through the map when the memory buffer is shared), the same buffer for the
    // effect's interface, a FakeIndexBuffer for the index interface; each
    // installed, linked to this renderer, synchronised and listed (an interface
    // that shares a buffer too). Then the effect's textures are bound.
    void Bind(Wm3::LockableGeometry* geometry) override;
    void EnableLockableLighting(int colors) override;
    void DisableLockableLighting() override;
    void SetTextureUnit(int unit, Wm3::Texture* texture) override;
    void EnableLockableTexture(int unit, int index, Wm3::LockableEffect* effect) override;
    void SetupLockableTexGen(int unit, int index, Wm3::LockableEffect* effect) override;
    // Records the unit, the effect and the texture matrix it loads.
    void SetTextureMatrix(int unit, Wm3::LockableEffect* effect) override;
    void RestoreTextureMatrix(int unit) override;
    // Records the lockable geometry and its world matrix.
    void SetLockableWorldTransformation() override;
    void RestoreLockableWorldTransformation() override;
    // Records the lockable geometry drawn.
    void DrawElements2() override;
    void SetActiveTextureUnit(int unit) override;
    // Writes a fresh number as the id and records the depth-map size as the first
    // number.
    Wm3::ResourceId& CreateDepthTexture(Wm3::ResourceId& id, Wm3::Texture* texture) override;
    // Drops a program EnableVertexShader or EnablePixelShader made.
    void ReleaseShaderProgram(Wm3::Shader* shader) override;
    void EnableShaderAttributes(Wm3::VertexShader* shader) override;
    void DisableShaderAttributes(Wm3::VertexShader* shader) override;
    // As the concrete renderer: makes the program on the first enable (a binding in
    // the shader and the shader in the renderer's set), then fills the constants
    // from the sources.
    void EnableVertexShader(Wm3::VertexShader* shader) override;
    void DisableVertexShader() override;
    void EnablePixelShader(Wm3::PixelShader* shader) override;
    void DisablePixelShader() override;
    // Records the kind and the limit; leaves the value and answers 0.
    int GetProgramLimit(int kind, int limit, std::int32_t& value) override;
    void DrawBumpMap() override;
    void DrawEnvironmentMap() override;
    void DrawGlossMap() override;
    void DrawPlanarReflection() override;
    void DrawPlanarShadow() override;
    void DrawProjectedTexture() override;
    void DrawAlphaSpot() override;
    void DrawPointSprite() override;
    void DrawShadowMap() override;

    // A node effect's draw function, as the effects that draw a whole subtree
    // have: records "DrawChildren" and draws each child of the current node.
    static DrawFunction ChildrenDrawFunction();
    void DrawChildren();
    // Makes the geometry current, as a draw does, for the shader-constant sources.
    void SetCurrentGeometry(Wm3::Geometry* geometry) { mGeometry = geometry; }
    // Keeps a copy of the vertices as the concrete renderer does: a binding in the
    // array and the array in the renderer's set.
    void HoldVertices(Wm3::Vector3fArray* vertices);
    // The device vertex buffer held for a shared memory buffer, or null.
    Wm3::VertexBuffer* GetSharedVertexBuffer(Wm3::VertexBuffer* memory);

private:
    class Manager : public Wm3::TextureManager
    {
    public:
        explicit Manager(RecordingRenderer& renderer) : mRenderer(renderer) {}
        void Bind(Wm3::Texture* texture) override { mRenderer.Record("TextureManager::Bind", {}, texture); }
        void Release(Wm3::Texture* texture) override { mRenderer.Record("TextureManager::Release", {}, texture); }

    private:
        RecordingRenderer& mRenderer;
    };

    class Target : public Wm3::RenderTarget
    {
    public:
        Target(const Wm3::FrameBufferSettings& settings, int width, int height, RecordingRenderer* renderer);
        void Enable() override;
        void Disable() override;
        void BindToTexture() override;
        void ReleaseFromTexture() override;
        void OnDeactivate(int value) override;

    private:
        RecordingRenderer& mRecorder;
    };

    static Wm3::RenderTarget* CreateTarget(const Wm3::FrameBufferSettings& settings, int width, int height,
        Wm3::Renderer* renderer);
    static void DestroyTarget(Wm3::RenderTarget* target);
    // Fills a matrix source's destination with zeros.
    void RecordMatrixSource(const char* name, int option, float* destination);
    Wm3::SmartPointer<Wm3::VertexBuffer> MakeVertexBuffer(Wm3::LockableGeometry* geometry);
    void BindIndices(Wm3::IndexInterface* indices);
    void EnableProgram(Wm3::Shader* shader);

    // The calls recorded are the first mCallCount; the rest keep their room.
    std::vector<Call> mCalls;
    std::size_t mCallCount = 0;
    Manager mManager{*this};
    unsigned mNextName = 1;
};

}
