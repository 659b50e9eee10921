// Geometry drawing through the OpenGL renderer on llvmpipe (800 x 600, screen
// space, each iteration finished with glFinish), beside bare GL loops that draw
// the same buffer objects with the same state:
//   - one mesh of 1,000,000 triangles with normals and one texture (unit 0, the
//     default texture object), every array of usage 2;
//   - 10,000 meshes of 12 triangles (usage 2), the per-draw overhead;
//   - a lockable mesh of 100,000 vertices whose positions are rewritten through
//     its vertex interface every frame, beside glBufferData + glBufferSubData of
//     the same bytes and the same draw.
#include "GridMesh.h"
#include "support/SoftwareGL.h"

#include "foundation/object/Main.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WglRenderer.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/renderer/Effect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"
#include "texturing/TextureManagerImpl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace Wm3;

// Grid coordinates lie in the unit square, so these only set the window and renderer size, not
// where the meshes land.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// One renderer on a hidden window for the whole run.
WglRenderer* TheRenderer()
{
    // A function-local static, so the window and renderer are created on the first call and every
    // later call returns the same renderer, which is never deleted. Software GL is selected before
    // the window and renderer are made.
    static WglRenderer* renderer = []() {
        TestSupport::UseSoftwareGL();
        Main::Initialize();
        Platform::CloseDisplay();
        Platform::RegisterWindowClass("GeometryDrawBench", &Platform::DefaultWindowProcedure);
        const Platform::WindowHandle window = Platform::CreateWindow("GeometryDrawBench", "bench",
            Platform::WindowStyle::Framed, WIDTH, HEIGHT);
        return new WglRenderer(window, FrameBufferSettings(), WIDTH, HEIGHT, new TextureManagerImpl(0, true), 0);
    }();
    return renderer;
}

// BufferOf gets the GL buffer name the renderer holds for an array, so the bare loops can draw
// from the very buffer objects the renderer uploaded; each bare benchmark draws through the
// renderer first so those buffers exist.
template <class A>
GLuint BufferOf(A* array)
{
    GLuint name = 0;
    array->GetBindings().GetResourceId(TheRenderer(), sizeof(name), &name);
    return name;
}

// A grid of columns x rows quads over [x, x + size] x [y, y + size], normals
// towards the viewer, texture coordinates across it.
SmartPointer<TriMesh> Grid(int columns, int rows, float x, float y, float size, bool textured)
{
    SmartPointer<Vector2fArray> uvs;
    // GridMesh returns the texture coordinates through uvs, and their count is the grid's vertex
    // count, used to size the normal array.
    SmartPointer<TriMesh> mesh = GridMesh(columns, rows, x, y, size, uvs);
    const int vertices = uvs->GetQuantity();
    auto* normals = new Vector3f[vertices];
    std::fill(normals, normals + vertices, Vector3f(0.0f, 0.0f, 1.0f));
    mesh->mNormals = new Vector3fArray(vertices, normals, 2);
    SmartPointer<Effect> effect(new Effect);
    if (textured)
    {
        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
        effect->mUVs.Append(uvs);
    }
    // A plain effect is not one the renderer chooses: it is made current directly.
    mesh->SetCurrentEffect(effect);
    // Binding, geometric state and render state are done here, once, so the timed loops contain
    // only draws.
    effect->Bind(TheRenderer(), 0);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    return mesh;
}

// The screen transformation the renderer sets for each draw, set once.
void BareScreenSpace()
{
    // Maps x and y in [0, 1] onto the whole viewport, the same square the grids are laid out in.
    Wm3::glMatrixMode(GL_PROJECTION);
    Wm3::glLoadIdentity();
    Wm3::glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, -1.0);
    Wm3::glMatrixMode(GL_MODELVIEW);
    Wm3::glLoadIdentity();
}

// Each pointer call takes the buffer bound to GL_ARRAY_BUFFER at that moment, so every bind must
// come right before its pointer call; the null pointer means offset 0 in that buffer.
void BareDraw(TriMesh* mesh, bool textured)
{
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, BufferOf(mesh->mVertices.Get()));
    Wm3::glVertexPointer(3, GL_FLOAT, 0, nullptr);
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, BufferOf(mesh->mNormals.Get()));
    Wm3::glNormalPointer(GL_FLOAT, 0, nullptr);
    if (textured)
    {
        Wm3::glBindBufferARB(GL_ARRAY_BUFFER, BufferOf(mesh->GetCurrentEffect()->mUVs[0].Get()));
        Wm3::glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    }
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, BufferOf(mesh->mIndices.Get()));
    Wm3::glDrawElements(GL_TRIANGLES, mesh->mIndices->GetQuantity(), GL_UNSIGNED_INT, nullptr);
}

void EnableBareArrays(bool textured)
{
    Wm3::glEnableClientState(GL_VERTEX_ARRAY);
    Wm3::glEnableClientState(GL_NORMAL_ARRAY);
    if (textured)
    {
        Wm3::glEnable(GL_TEXTURE_2D);
        Wm3::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// Unbinds the buffers and turns off every array and texturing, so the next benchmark, possibly a
// renderer one, starts without the bare loop's state.
void DisableBareArrays()
{
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, 0);
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    Wm3::glDisableClientState(GL_VERTEX_ARRAY);
    Wm3::glDisableClientState(GL_NORMAL_ARRAY);
    Wm3::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    Wm3::glDisable(GL_TEXTURE_2D);
}

// Built once and shared by the renderer and bare million-triangle benchmarks: 1000 x 500 quads x 2
// = 1,000,000 triangles.
SmartPointer<TriMesh>& BigMesh()
{
    // 1000 x 500 quads: 1,000,000 triangles.
    static SmartPointer<TriMesh> mesh = Grid(1000, 500, 0.0f, 0.0f, 1.0f, true);
    return mesh;
}

void BM_RendererMillionTriangles(benchmark::State& state)
{
    WglRenderer* renderer = TheRenderer();
    TriMesh* mesh = BigMesh();
    // The first draw uploads the arrays.
    renderer->DrawInScreenSpace(mesh);
    for (auto _ : state)
    {
        renderer->DrawInScreenSpace(mesh);
        // glFinish makes each iteration wait until llvmpipe has finished rasterizing, so the time
        // covers the work and not only the queuing.
        Wm3::glFinish();
    }
    // The hardware thread count is reported beside the time because the software rasterizer's
    // speed depends on it.
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_RendererMillionTriangles)->Unit(benchmark::kMillisecond);

void BM_BareMillionTriangles(benchmark::State& state)
{
    // Draws once through the renderer so the mesh's buffers are uploaded before BufferOf asks for
    // them.
    TheRenderer()->DrawInScreenSpace(BigMesh());
    TriMesh* mesh = BigMesh();
    BareScreenSpace();
    EnableBareArrays(true);
    for (auto _ : state)
    {
        BareDraw(mesh, true);
        Wm3::glFinish();
    }
    DisableBareArrays();
}
BENCHMARK(BM_BareMillionTriangles)->Unit(benchmark::kMillisecond);

constexpr int SMALL_MESHES = 10000;

std::vector<SmartPointer<TriMesh>>& SmallMeshes()
{
    // 2 x 3 quads each: 12 triangles, 100 x 100 of them across the frame.
    static std::vector<SmartPointer<TriMesh>> meshes = []() {
        std::vector<SmartPointer<TriMesh>> made;
        for (int i = 0; i < SMALL_MESHES; ++i)
        {
            made.push_back(Grid(2, 3, static_cast<float>(i % 100) / 100.0f, static_cast<float>(i / 100) / 100.0f,
                0.01f, false));
        }
        return made;
    }();
    return meshes;
}

void BM_RendererSmallMeshes(benchmark::State& state)
{
    WglRenderer* renderer = TheRenderer();
    std::vector<SmartPointer<TriMesh>>& meshes = SmallMeshes();
    // Every mesh is drawn once before timing so uploads stay out of the measured loop.
    for (TriMesh* mesh : meshes)
    {
        renderer->DrawInScreenSpace(mesh);
    }
    for (auto _ : state)
    {
        for (TriMesh* mesh : meshes)
        {
            renderer->DrawInScreenSpace(mesh);
        }
        Wm3::glFinish();
    }
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_RendererSmallMeshes)->Unit(benchmark::kMillisecond);

void BM_BareSmallMeshes(benchmark::State& state)
{
    std::vector<SmartPointer<TriMesh>>& meshes = SmallMeshes();
    for (TriMesh* mesh : meshes)
    {
        TheRenderer()->DrawInScreenSpace(mesh);
    }
    BareScreenSpace();
    // Untextured, so each bare draw is three buffer binds, two pointer calls and one
    // glDrawElements, the overhead the renderer's path is compared with.
    EnableBareArrays(false);
    for (auto _ : state)
    {
        for (TriMesh* mesh : meshes)
        {
            BareDraw(mesh, false);
        }
        Wm3::glFinish();
    }
    DisableBareArrays();
}
BENCHMARK(BM_BareSmallMeshes)->Unit(benchmark::kMillisecond);

constexpr int LOCKABLE_VERTICES = 100000;

// Positions of usage 2 and a triangle list over them.
SmartPointer<LMesh> LockableMesh()
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STREAM, String("position"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, LOCKABLE_VERTICES));
    // Rounded down to whole triangles: 100000 / 3 * 3 = 99,999 indices, so the last vertex is not
    // referenced.
    constexpr int INDICES = LOCKABLE_VERTICES / 3 * 3;
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_STATIC, INDICES));
    // The indices are written as ints 0, 1, 2, ..., so each consecutive three vertices make one
    // triangle; access is released before the mesh takes the interface.
    VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
    auto* index = reinterpret_cast<int*>(access->mData);
    for (int i = 0; i < INDICES; ++i)
    {
        index[i] = i;
    }
    indices->ReleaseIndexAccess(access);
    SmartPointer<LMesh> mesh(new LMesh(indices, vertices));
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    mesh->Bind(TheRenderer(), 0);
    return mesh;
}

// z stays 0 from the vector's zero fill; x shifts with the frame and y is the row: k = 1999 on
// frame 1 gives x = 0.0, y = 0.01.
std::vector<float> Positions(int frame)
{
    std::vector<float> positions(3 * LOCKABLE_VERTICES);
    for (int k = 0; k < LOCKABLE_VERTICES; ++k)
    {
        positions[3 * k] = static_cast<float>((k + frame) % 1000) / 1000.0f;
        positions[3 * k + 1] = static_cast<float>(k / 1000) / 100.0f;
    }
    return positions;
}

void BM_LockableRewriteAndDraw(benchmark::State& state)
{
    WglRenderer* renderer = TheRenderer();
    SmartPointer<LMesh> mesh = LockableMesh();
    // Two precomputed position sets alternate, so each iteration uploads bytes that differ from
    // the last without computing them inside the timed loop.
    const std::vector<float> frames[2] = {Positions(0), Positions(1)};
    // Cleared for this loop only and set again after it, so later benchmarks see the renderer's
    // flag as before.
    renderer->mWorldTransformation = false;
    int frame = 0;
    for (auto _ : state)
    {
        VertexAccess* access = mesh->GetVertexInterface()->GetVertexAccess(VertexInterface::WRITE, 0, 0);
        // Copies 3 floats x 100,000 vertices = 1,200,000 bytes into the vertex interface's first
        // element.
        std::memcpy(access->GetElement(0), frames[frame & 1].data(), frames[0].size() * sizeof(float));
        mesh->GetVertexInterface()->ReleaseVertexAccess(access);
        renderer->DrawLockable(mesh);
        Wm3::glFinish();
        ++frame;
    }
    renderer->mWorldTransformation = true;
    // 12 bytes per vertex (three 4-byte floats), matching the copy above.
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * 12 * LOCKABLE_VERTICES);
}
BENCHMARK(BM_LockableRewriteAndDraw)->Unit(benchmark::kMillisecond);

void BM_BareBufferDataSubDataAndDraw(benchmark::State& state)
{
    // Called only to create the renderer on first use before any GL call here.
    TheRenderer();
    const std::vector<float> frames[2] = {Positions(0), Positions(1)};
    const auto bytes = static_cast<GLsizeiptr>(frames[0].size() * sizeof(float));
    constexpr int INDICES = LOCKABLE_VERTICES / 3 * 3;
    std::vector<int> indices(INDICES);
    for (int i = 0; i < INDICES; ++i)
    {
        indices[i] = i;
    }
    GLuint names[2] = {};
    Wm3::glGenBuffersARB(2, names);
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, names[1]);
    // The indices never change, so they are uploaded once: 99,999 x 4 = 399,996 bytes.
    Wm3::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER, INDICES * 4, indices.data(), GL_STATIC_DRAW);
    BareScreenSpace();
    Wm3::glEnableClientState(GL_VERTEX_ARRAY);
    int frame = 0;
    for (auto _ : state)
    {
        Wm3::glBindBufferARB(GL_ARRAY_BUFFER, names[0]);
        // Allocating storage with no data each frame, then filling it with glBufferSubData,
        // uploads the same 1,200,000 bytes as the lockable path.
        Wm3::glBufferDataARB(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        Wm3::glBufferSubDataARB(GL_ARRAY_BUFFER, 0, bytes, frames[frame & 1].data());
        // The pointer is set after the bind so it refers to the freshly filled buffer.
        Wm3::glVertexPointer(3, GL_FLOAT, 0, nullptr);
        Wm3::glDrawElements(GL_TRIANGLES, INDICES, GL_UNSIGNED_INT, nullptr);
        Wm3::glFinish();
        ++frame;
    }
    Wm3::glDisableClientState(GL_VERTEX_ARRAY);
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, 0);
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The buffers are deleted after unbinding so no later benchmark draws from them.
    Wm3::glDeleteBuffersARB(2, names);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * bytes);
}
BENCHMARK(BM_BareBufferDataSubDataAndDraw)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
