// Skinning 10,000 vertices with four influences each over 64 bones, positions and
// normals, through the skinning controller's update: a Geometry's arrays and a
// LockableGeometry's memory vertex interface, each on the plain and on the SSE
// loops. The rate counts vertices per second; "allocations" is the number of
// global operator new calls per update once the first update has taken the bind
// pose. Before timing, the SSE results are checked against the plain ones (1e-5
// relative).
#include "AllocationCount.h"

#include "effects/animation/SkinningController.h"
#include "effects/animation/SkinningData.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/object/Main.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Node.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using namespace Wm3;

constexpr int VERTICES = 10000;
constexpr int BONES = 64;
constexpr int INFLUENCES = 4;

// A fixed point per vertex index, so every mesh built from it starts from the same positions;
// vertex 0 is (0, 0, 1).
Vector3f PointOf(int v)
{
    return Vector3f(std::sin(0.1f * static_cast<float>(v)), 0.001f * static_cast<float>(v),
        std::cos(0.37f * static_cast<float>(v)));
}

// Bones turned and moved apart, every vertex weighed on four of them.
struct Skin
{
    // Built once through TheSkin and shared by every controller; Main::Initialize runs before any
    // scene object is made.
    Skin()
    {
        Main::Initialize();
        Matrix4f identity;
        for (int i = 0; i < 4; ++i)
        {
            identity(i, i) = 1.0f;
        }
        for (int b = 0; b < BONES; ++b)
        {
            SmartPointer<Node> bone(new Node);
            // The axis (0, 0.6, 0.8) has length 1; bone b turns 0.05 b rad about it and moves 0.1
            // b along x, so bone 10 turns 0.5 rad and sits 1.0 along x.
            bone->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.6f, 0.8f), 0.05f * static_cast<float>(b)));
            bone->mLocal.SetTranslate(Vector3f(0.1f * static_cast<float>(b), 0.0f, -0.2f));
            // Each bone's world state is updated once here and the bones are not moved again, so
            // every update reads the same bone transforms.
            bone->UpdateGeometricState(0.0, true);
            data->AddBone(bone, identity);
            bones.push_back(bone);
        }
        // Set before the weights are added for vertices 0 to 9,999.
        data->SetVertexQuantity(VERTICES);
        const double weights[INFLUENCES] = {0.4, 0.3, 0.2, 0.1};
        for (int v = 0; v < VERTICES; ++v)
        {
            for (int k = 0; k < INFLUENCES; ++k)
            {
                // Bone (7v + 13k) mod 64: vertex 1 uses bones 7, 20, 33 and 46. The steps 13, 26
                // and 39 are never multiples of 64, so a vertex's four bones are distinct, and the
                // weights sum to 1.0.
                data->AddWeight(v, (v * 7 + k * 13) % BONES, weights[k]);
            }
        }
    }

    SmartPointer<SkinningData> data{new SkinningData};
    std::vector<SmartPointer<Node>> bones;
};

Skin& TheSkin()
{
    // Made on first use and never freed, so the skin data outlives every controller given it.
    static Skin* skin = new Skin;
    return *skin;
}

SmartPointer<TriMesh> Mesh()
{
    auto* points = new Vector3f[VERTICES];
    auto* normals = new Vector3f[VERTICES];
    for (int v = 0; v < VERTICES; ++v)
    {
        points[v] = PointOf(v);
        normals[v] = Vector3f(0.0f, 1.0f, 0.0f);
    }
    SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray(VERTICES, points), new IntArray(3, new int[3]{0, 1, 2}),
        false, false));
    mesh->mNormals = new Vector3fArray(VERTICES, normals);
    return mesh;
}

SmartPointer<LMesh> LockableMesh()
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_DYNAMIC, String("position"));
    declaration->AddElement(3, 2, 0, VertexDeclaration::USAGE_DYNAMIC, String("normal"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, VERTICES));
    // Both accesses are held while the 10,000 vertices are written and released before the vertex
    // interface goes to the LMesh.
    VertexAccess* positions = vertices->GetVertexAccess(VertexInterface::WRITE, 0, 0);
    VertexAccess* normals = vertices->GetVertexAccess(VertexInterface::WRITE, 3, 0);
    for (int v = 0; v < VERTICES; ++v)
    {
        const Vector3f point = PointOf(v);
        const float up[3] = {0.0f, 1.0f, 0.0f};
        // Copies the point's three floats, 12 bytes, into the position element of vertex v.
        std::memcpy(positions->GetElement(v), &point.x, 12);
        std::memcpy(normals->GetElement(v), up, sizeof up);
    }
    vertices->ReleaseVertexAccess(positions);
    vertices->ReleaseVertexAccess(normals);
    return SmartPointer<LMesh>(new LMesh(nullptr, vertices));
}

SmartPointer<SkinningController> Attach(SceneObject* mesh, bool sse)
{
    SmartPointer<SkinningController> controller(new SkinningController);
    controller->SetSkinningData(TheSkin().data);
    controller->SetSse(sse);
    mesh->AttachController(controller);
    return controller;
}

// The tolerance is 1e-5 times the larger of 1 and |b|: for b = 0.5 a difference up to 1e-5 passes,
// for b = 200 up to 2e-3.
bool Near(const Vector3f* a, const Vector3f* b, int count)
{
    for (int v = 0; v < count; ++v)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (std::fabs(a[v][i] - b[v][i]) > 1e-5f * std::fmax(1.0f, std::fabs(b[v][i])))
            {
                return false;
            }
        }
    }
    return true;
}

// Two fresh meshes each take one update at time 1.0, plain and SSE, and positions and normals are
// compared; a mismatch ends the process with status 1 before any timing. It runs each time
// BM_SkinGeometryPlain is entered.
void CheckSseMatchesPlain()
{
    const SmartPointer<TriMesh> plain = Mesh();
    const SmartPointer<TriMesh> sse = Mesh();
    Attach(plain, false)->Update(1.0);
    Attach(sse, true)->Update(1.0);
    if (!Near(sse->mVertices->GetData(), plain->mVertices->GetData(), VERTICES)
        || !Near(sse->mNormals->GetData(), plain->mNormals->GetData(), VERTICES))
    {
        std::fprintf(stderr, "SSE skinning differs from the plain loop\n");
        std::exit(1);
    }
}

template <class MakeMesh>
void Run(benchmark::State& state, MakeMesh make, bool sse)
{
    const auto mesh = make();
    const SmartPointer<SkinningController> controller = Attach(mesh, sse);
    double time = 1.0;
    // The first update, which takes the bind pose, happens before the count starts.
    controller->Update(time);
    const long before = AllocationCount();
    long updates = 0;
    for (auto _ : state)
    {
        // Each update gets a later time than the one before.
        time += 1.0;
        benchmark::DoNotOptimize(controller->Update(time));
        ++updates;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(updates));
    state.SetItemsProcessed(state.iterations() * VERTICES);
}

void BM_SkinGeometryPlain(benchmark::State& state)
{
    CheckSseMatchesPlain();
    Run(state, Mesh, false);
}

void BM_SkinGeometrySse(benchmark::State& state)
{
    Run(state, Mesh, true);
}

void BM_SkinLockablePlain(benchmark::State& state)
{
    Run(state, LockableMesh, false);
}

void BM_SkinLockableSse(benchmark::State& state)
{
    Run(state, LockableMesh, true);
}

}

// Registered first, so in a full run the SSE check comes before any benchmark is timed.
BENCHMARK(BM_SkinGeometryPlain);
BENCHMARK(BM_SkinGeometrySse);
BENCHMARK(BM_SkinLockablePlain);
BENCHMARK(BM_SkinLockableSse);
BENCHMARK_MAIN();
