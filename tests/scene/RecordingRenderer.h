#pragma once

#include "scene/renderer/RenderTarget.h"
#include "scene/renderer/Renderer.h"
#include "scene/renderer/TextureManager.h"

#include <set>
#include <string>
#include <vector>

namespace SceneTest
{

// One operation a RecordingRenderer received: its name (a literal, so that
// recording allocates nothing once the list has grown) and, where it takes them, a
// unit or index, a second number and the object it was handed.
struct Call
{
    const char* name;
    int first = -1;
    int second = -1;
    const void* object = nullptr;
};

// The names of the calls, in order; with a prefix only the names that begin with it.
std::vector<std::string> Names(const std::vector<Call>& calls, const std::string& prefix = "");

// A renderer for headless scene tests: every operation the concrete renderer would
// supply appends a Call instead of reaching a graphics API. Its capabilities are
// settable, it installs render-target functions that make recording targets, and
// it owns a texture manager that records the textures bound through it. Binding a
// lockable geometry gives its interfaces fake device buffers as the concrete
// renderer gives them its own; the renderer releases them when it goes.
class RecordingRenderer : public Wm3::Renderer
{
public:
    explicit RecordingRenderer(int textureUnits = 4, int lightLimit = 8);
    // Releases the device buffers it made.
    ~RecordingRenderer() override;

    const std::vector<Call>& GetCalls() const { return mCalls; }
    void ClearCalls() { mCalls.clear(); }
    // The calls of the n-th draw since the last ClearCalls, counted from 1: every
    // call after the previous draw up to its own DisableVertices, and the
    // DisableLighting that follows it when lighting is on.
    std::vector<Call> GetDraw(int n) const;
    // Appends a call, as the recording targets and texture manager do.
    void Record(const char* name, int first = -1, int second = -1, const void* object = nullptr);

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
    std::uint32_t PackColorRGBA(float red, float green, float blue, float alpha) override;
    std::uint32_t PackColorRGB(float red, float green, float blue) override;
    // Writes a fresh number as the id; records the image's format as the second
    // number (-1 without an image).
    Wm3::ResourceId& CreateTexture(Wm3::ResourceId& id, Wm3::Texture* texture, Wm3::Image* image,
        int skippedLevels) override;
    // A render-target texture's target is released as well.
    bool ReleaseTexture(Wm3::ResourceId& id, Wm3::Texture* texture) override;
    void ReleaseVector4Array(Wm3::Vector4fArray* array) override;
    // Frees a copy HoldVertices made, as the concrete renderer frees its buffers.
    void ReleaseVector3Array(Wm3::Vector3fArray* array) override;
    void ReleaseVector2Array(Wm3::Vector2fArray* array) override;
    void ReleaseIndexArray(Wm3::IntArray* array) override;
    void ReleaseColorRGBArray(Wm3::ColorRGBArray* array) override;
    void ReleaseColorRGBAArray(Wm3::ColorRGBAArray* array) override;
    void SetMaxAnisotropy(int value) override;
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
    // Forgets the unit's recorded mode, as the concrete renderer does for mode -1.
    void DisableTexGen(int unit, int mode) override;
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
    void SetupLockableTexGen(int unit, int index, Wm3::LockableEffect* effect) override;
    void SetTextureMatrix(int unit, Wm3::LockableEffect* effect) override;
    void RestoreTextureMatrix(int unit) override;
    void SetLockableWorldTransformation() override;
    void RestoreLockableWorldTransformation() override;
    // Records the lockable geometry drawn.
    void DrawElements2() override;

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
        void Bind(Wm3::Texture* texture) override { mRenderer.Record("TextureManager::Bind", -1, -1, texture); }
        void Release(Wm3::Texture* texture) override { mRenderer.Record("TextureManager::Release", -1, -1, texture); }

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
    Wm3::SmartPointer<Wm3::VertexBuffer> MakeVertexBuffer(Wm3::LockableGeometry* geometry);
    void BindIndices(Wm3::IndexInterface* indices);

    std::vector<Call> mCalls;
    Manager mManager{*this};
    unsigned mNextName = 1;
};

}
