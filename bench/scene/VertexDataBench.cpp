// Vertex data: synchronising a buffer of 65,536 vertices in three streams
// (positions, normals, texture coordinates; 2 MiB) from memory to a device buffer,
// beside a plain memcpy of the same bytes, and locking, writing and releasing
// streams and indices once the accesses exist, with the allocations each takes
// (every global operator new counts).
#include "AllocationCount.h"
#include "FakeVertexBuffer.h"

#include "foundation/object/Main.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Wm3;

constexpr int VERTICES = 65536;
// Positions and normals of three floats, texture coordinates of two.
constexpr int STREAM_SIZES[3] = {12, 12, 8};
constexpr long long BYTES = static_cast<long long>(VERTICES) * (12 + 12 + 8);

SmartPointer<VertexDeclaration> ThreeStreams()
{
    Main::Initialize();
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STATIC, String("position"));
    declaration->AddElement(3, 2, 0, VertexDeclaration::USAGE_STATIC, String("normal"));
    declaration->AddElement(6, 1, 0, VertexDeclaration::USAGE_STATIC, String("uv"));
    return declaration;
}

void BM_MemcpyThreeStreams(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> from;
    std::vector<std::vector<unsigned char>> to;
    for (int size : STREAM_SIZES)
    {
        from.emplace_back(static_cast<std::size_t>(size) * VERTICES, 1);
        to.emplace_back(static_cast<std::size_t>(size) * VERTICES, 0);
    }
    for (auto _ : state)
    {
        for (std::size_t s = 0; s < from.size(); ++s)
        {
            std::memcpy(to[s].data(), from[s].data(), from[s].size());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * BYTES);
}

// Each frame writes one vertex of a static stream (in memory) and synchronises:
// all three streams go to the device buffer.
void BM_SynchronizeMemoryToDevice(benchmark::State& state)
{
    const SmartPointer<VertexDeclaration> declaration = ThreeStreams();
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, VERTICES));
    SmartPointer<SceneTest::FakeVertexBuffer> device(new SceneTest::FakeVertexBuffer(declaration, VERTICES));
    vertices->SetHardwareBuffer(device, false);
    const auto frame = [&vertices] {
        VertexAccess* access = vertices->GetVertexAccessRange(VertexInterface::WRITE, 0, 0, 0, 1);
        access->mData[0] = static_cast<unsigned char>(access->mData[0] + 1);
        vertices->ReleaseVertexAccess(access);
        vertices->SynchronizeBuffers(true, false);
    };
    frame();
    const long before = AllocationCount();
    for (auto _ : state)
    {
        frame();
        benchmark::ClobberMemory();
    }
    const long allocations = AllocationCount() - before;
    state.SetBytesProcessed(state.iterations() * BYTES);
    state.counters["allocs/sync"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// Locks each stream for writing, writes its first vertex and releases it, then
// the same for the indices, over a device copy as a bound mesh has.
void BM_LockWriteRelease(benchmark::State& state)
{
    SmartPointer<VertexDeclaration> declaration = ThreeStreams();
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, VERTICES));
    SmartPointer<SceneTest::FakeVertexBuffer> device(new SceneTest::FakeVertexBuffer(declaration, VERTICES));
    vertices->SetHardwareBuffer(device, true);
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_DYNAMIC, 3 * VERTICES));
    const auto frame = [&vertices, &indices] {
        for (int semantic : {0, 3, 6})
        {
            VertexAccess* access = vertices->GetVertexAccess(VertexInterface::WRITE, semantic, 0);
            access->mData[0] = static_cast<unsigned char>(access->mData[0] + 1);
            vertices->ReleaseVertexAccess(access);
        }
        VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
        access->mData[0] = static_cast<unsigned char>(access->mData[0] + 1);
        indices->ReleaseIndexAccess(access);
    };
    frame();
    const long before = AllocationCount();
    for (auto _ : state)
    {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}

}

BENCHMARK(BM_MemcpyThreeStreams)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynchronizeMemoryToDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LockWriteRelease)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
