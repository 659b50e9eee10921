// Shadow meshes made from a source of 20,000 vertices by each of the controller's
// two paths, over a ground query that costs nothing: the time per update, and how
// far apart the two paths' vertices lie (largest relative difference). Then a
// decal lockable mesh writing 500 visible decals of 8 vertices again.
#include "foundation/math/Matrix3f.h"
#include "foundation/object/Main.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/decal/DecalLMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/shadow/GroundQuery.h"
#include "scene/shadow/ShadowMesh.h"
#include "scene/shadow/ShadowMeshController.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace Wm3;

constexpr int SOURCE_VERTICES = 20000;

// Flat ground at y = 0 under every ray.
class FreeGround : public GroundQuery
{
public:
    // Drops the ray's origin straight to y = 0 whatever its direction, with an up normal, and
    // always reports a hit: origin (1, 5, 2) hits (1, 0, 2).
    bool CastRay(Hit& hit, const Vector3f& origin, const Vector3f&, float, void*) override
    {
        hit.mPoint = Vector3f(origin.x, 0.0f, origin.z);
        hit.mNormal = Vector3f(0.0f, 1.0f, 0.0f);
        return true;
    }
};

// A 200 x 100 grid of vertices, turned, scaled unevenly and lifted, under a sun
// that slants.
struct ShadowScene
{
    explicit ShadowScene(bool vectorized)
        : source(new TriMesh),
          mesh(new ShadowMesh),
          controller(new ShadowMeshController),
          node(new Node)
    {
        Main::Initialize();
        auto* points = new Vector3f[SOURCE_VERTICES];
        // i % 200 gives x from 0 to 1.99 and i / 200 gives z from 0 to 1.98 over 100 rows, with y
        // = sin(0.1 i) between -1 and 1.
        for (int i = 0; i < SOURCE_VERTICES; ++i)
        {
            points[i] = Vector3f(0.01f * static_cast<float>(i % 200), std::sin(0.1f * static_cast<float>(i)),
                0.02f * static_cast<float>(i / 200));
        }
        source->mVertices = new Vector3fArray(SOURCE_VERTICES, points, 1);
        source->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 0.4f));
        source->mLocal.SetScale(Vector3f(2.0f, 0.5f, 1.5f));
        source->mLocal.SetTranslate(Vector3f(3.0f, 4.0f, -1.0f));
        source->UpdateGeometricState(0.0, true);

        // The shadow mesh gets one vertex slot per source vertex for the controller to fill, and a
        // single triangle of indices.
        mesh->mVertices = new Vector3fArray(SOURCE_VERTICES, new Vector3f[SOURCE_VERTICES], 1);
        mesh->mIndices = new IntArray(3, new int[3]{0, 1, 2}, 1);
        // The reference node sits at the source's translation, without its rotation or scale.
        node->mLocal.SetTranslate(Vector3f(3.0f, 4.0f, -1.0f));
        node->UpdateGeometricState(0.0, true);
        mesh->mReference.mNode = node.Get();
        mesh->AttachController(controller);

        SmartPointer<Light> sun(new Light(Light::LT_DIRECTIONAL));
        sun->SetFrame(Vector3f(0.0f, 50.0f, 0.0f), Vector3f(0.2f, -1.0f, 0.1f), Vector3f(1.0f, 0.2f, 0.0f),
            Vector3f(0.0f, 0.1f, 1.0f));
        controller->mLight = sun;
        Array<SmartPointer<Geometry>> sources(1, 1);
        sources.Append(source);
        controller->SetSources(sources);
        // The controller gets ground's address. Because ground is declared first among the
        // members, it is built first and destroyed after the others.
        controller->SetGroundQuery(&ground);
        // Only this flag differs between the two scenes that PathDifference compares.
        controller->SetVectorized(vectorized);
    }

    FreeGround ground;
    SmartPointer<TriMesh> source;
    SmartPointer<ShadowMesh> mesh;
    SmartPointer<ShadowMeshController> controller;
    SmartPointer<Node> node;
};

// The largest difference between the two paths' vertices, relative to the
// larger of 1 and the scalar value.
double PathDifference()
{
    ShadowScene scalar(false);
    ShadowScene vectorized(true);
    // Both scenes are fresh and updated once at the same time, so any vertex difference comes from
    // the path.
    scalar.controller->Update(1.0);
    vectorized.controller->Update(1.0);
    double largest = 0.0;
    for (int i = 0; i < SOURCE_VERTICES; ++i)
    {
        const Vector3f& a = scalar.mesh->mVertices->GetData()[i];
        const Vector3f& b = vectorized.mesh->mVertices->GetData()[i];
        for (int c = 0; c < 3; ++c)
        {
            // Dividing by max(1, |a|) compares small values absolutely and large ones relatively:
            // a = 0.5, b = 0.5001 gives 0.0001, and a = 200, b = 200.02 also gives 0.0001.
            largest = std::max(largest, std::fabs(static_cast<double>(a[c]) - b[c]) / std::max(1.0, std::fabs(static_cast<double>(a[c]))));
        }
    }
    return largest;
}

void ShadowMeshUpdate(benchmark::State& state)
{
    ShadowScene scene(state.range(0) != 0);
    double time = 0.0;
    for (auto _ : state)
    {
        // A new time for every update.
        time += 1.0;
        benchmark::DoNotOptimize(scene.controller->Update(time));
    }
    state.counters["vertices"] = SOURCE_VERTICES;
    // Measured after the timed loop, on two scenes of its own, so it does not weigh on the update
    // times.
    state.counters["path_difference"] = PathDifference();
}
// Runs the scalar path as vectorized:0 and the other as vectorized:1.
BENCHMARK(ShadowMeshUpdate)->ArgName("vectorized")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

constexpr int DECALS = 500;
constexpr int DECAL_VERTICES = 8;
// Three quads of two triangles give 3 x 6 = 18 indices over 8 vertices.
constexpr int DECAL_INDICES = 18;

// A strip of three quads, 4 x 2 vertices, with normals and colours, at (x, y, -10).
SmartPointer<Decal> StripDecal(float x, float y)
{
    SmartPointer<Decal> decal(new Decal);
    auto* points = new Vector3f[DECAL_VERTICES];
    auto* normals = new Vector3f[DECAL_VERTICES];
    auto* colors = new ColorRGBA[DECAL_VERTICES];
    for (int k = 0; k < DECAL_VERTICES; ++k)
    {
        // k % 4 is the column and k / 4 the row, 0.1 apart: vertices 0 to 3 form the lower row and
        // 4 to 7 the upper.
        points[k] = Vector3f(x + 0.1f * static_cast<float>(k % 4), y + 0.1f * static_cast<float>(k / 4), -10.0f);
        normals[k] = Vector3f(0.0f, 0.0f, 1.0f);
        colors[k] = ColorRGBA(0.25f * static_cast<float>(k % 4), 0.5f, 1.0f, 1.0f);
    }
    auto* indices = new int[DECAL_INDICES];
    for (int quad = 0; quad < 3; ++quad)
    {
        // Quad 1 gives 1, 2, 6, 1, 6, 5, so each quad spans two neighbouring columns of both rows.
        const int corners[6] = {quad, quad + 1, quad + 5, quad, quad + 5, quad + 4};
        std::copy(corners, corners + 6, indices + 6 * quad);
    }
    decal->mVertices = new Vector3fArray(DECAL_VERTICES, points, 1);
    decal->mNormals = new Vector3fArray(DECAL_VERTICES, normals, 1);
    decal->mColors = new ColorRGBAArray(DECAL_VERTICES, colors, 1);
    decal->mIndices = new IntArray(DECAL_INDICES, indices, 1);
    // The bound is computed only after the vertices are set.
    decal->UpdateModelBound();
    return decal;
}

// Every update writes all 500 decals: the first one keeps its changed flag.
void DecalLMeshRebuild(benchmark::State& state)
{
    Main::Initialize();
    constexpr int usage = VertexDeclaration::USAGE_DYNAMIC;
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, usage, String("position"));
    declaration->AddElement(3, 2, 0, usage, String("normal"));
    declaration->AddElement(4, 4, 0, usage, String("colour"));
    // Capacity for all 500 decals at once: 4,000 vertices and 9,000 indices.
    SmartPointer<DecalLMesh> mesh(new DecalLMesh(new IndexInterface(usage, DECALS * DECAL_INDICES),
        new VertexInterface(declaration, DECALS * DECAL_VERTICES)));
    mesh->mUseNormals = true;
    mesh->mUseVertexColor = true;
    SmartPointer<Decal> first;
    for (int i = 0; i < DECALS; ++i)
    {
        // 20 decals a row, with x from -4 to 3.6 in steps of 0.4 and y from -4 to 3.2 over 25
        // rows, all at z = -10.
        SmartPointer<Decal> decal = StripDecal(0.4f * static_cast<float>(i % 20) - 4.0f,
            0.3f * static_cast<float>(i / 20) - 4.0f);
        mesh->AddDecal(decal);
        // Keeps the decal of i = 0.
        first = first ? first : decal;
    }
    first->mChanged = true;
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    // Near 1 and far 100 bracket the decals' distance of 10 from the origin along z.
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    camera->UpdateGeometricState(0.0, true);
    for (auto _ : state)
    {
        // The camera never moves, so every pass works from the same camera.
        mesh->UpdateVisibleDecals(camera);
    }
    // Vertices written in the last update; with all 500 decals visible this would be 500 x 8 =
    // 4,000.
    state.counters["written_vertices"] = mesh->GetVertexInterface()->GetActiveQuantity();
}
BENCHMARK(DecalLMeshRebuild)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
