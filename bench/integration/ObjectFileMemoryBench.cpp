// The memory a loaded object file holds, per byte of the file. For every class
// the stream can create, a file of about the size asked for (4 MB by default)
// made of the class's default object, saved top level and repeated (of its
// smallest valid record where the default object cannot stand alone); then the
// worst-case files of the load-time benchmark. Each file is loaded and linked,
// and the heap bytes in use (glibc's mallinfo2: uordblks + hblkhd) are taken
// before the load and again once the stream is gone with the loaded objects still
// held ("objects"), while the stream still holds them ("with stream"), and after
// one frame of the loaded scene ("after a frame": every controller updated, every
// spatial's geometric and render state updated and each drawn through a recording
// renderer made before the load). Prints one line per case, worst first: those
// figures per byte of file, the objects loaded and what each holds after the
// load; then the goal line.
//
//   object_file_memory_bench [megabytes] [part of a case name]
//
// Goal: no case above Stream::LOAD_BUDGET_PER_BYTE (16) bytes of memory per byte
// of file in the release build. A file that does not load and link is marked;
// its figures are what the refused load left.

#include "effects/EffectsClasses.h"
#include "foundation/FoundationClasses.h"
#include "foundation/object/Main.h"
#include "foundation/object/Rtti.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Controller.h"
#include "game/GameClasses.h"
#include "imaging/ImagingClasses.h"
#include "ObjectFileCases.h"
#include "RecordingRenderer.h"
#include "scene/SceneClasses.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/graph/Spatial.h"
#include "support/DefaultObjects.h"
#include "system/SystemClasses.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

struct Figures
{
    std::string mName;
    std::size_t mBytes = 0;
    double mObjects = 0.0;
    double mWithStream = 0.0;
    double mAfterFrame = 0.0;
    std::size_t mObjectQuantity = 0;
    bool mLoaded = false;
};

long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

Wm3::Camera* Viewer()
{
    static Wm3::Camera* sCamera = [] {
        auto* camera = new Wm3::PerspectiveCamera;
        camera->AddReference();
        camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
        camera->UpdateGeometricState(0.0, true);
        return camera;
    }();
    return sCamera;
}

// One frame of the loaded objects, as the engine's run loop would give them.
void RunFrame(const std::vector<Wm3::SmartPointer<Wm3::Object>>& objects, SceneTest::RecordingRenderer& renderer)
{
    for (const Wm3::SmartPointer<Wm3::Object>& object : objects)
    {
        if (auto* controller = Wm3::DynamicCast<Wm3::Controller>(object.Get()))
        {
            controller->Update(0.0);
        }
    }
    renderer.BeginScene(Viewer());
    for (const Wm3::SmartPointer<Wm3::Object>& object : objects)
    {
        if (auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(object.Get()))
        {
            spatial->UpdateGeometricState(0.0, true);
            spatial->UpdateRenderState();
            spatial->Draw(&renderer, 0);
            renderer.ClearCalls();
        }
    }
    renderer.EndScene();
}

Figures Measure(const std::string& name, const std::vector<char>& bytes)
{
    Figures figures;
    figures.mName = name;
    figures.mBytes = bytes.size();
    // Room for a reference to every object a record of 8 bytes or more can make.
    std::vector<Wm3::SmartPointer<Wm3::Object>> held;
    held.reserve(bytes.size() / 8 + 16);
    SceneTest::RecordingRenderer renderer;
    const long long before = HeapInUse();
    {
        Wm3::Stream stream;
        figures.mLoaded = stream.Load(bytes.data(), static_cast<int>(bytes.size())) && stream.Link(nullptr);
        figures.mWithStream = static_cast<double>(HeapInUse() - before);
        for (int i = 0; i < stream.GetLinkedObjectQuantity() && held.size() < held.capacity(); ++i)
        {
            held.emplace_back(stream.GetLinkedObject(i));
        }
    }
    figures.mObjects = static_cast<double>(HeapInUse() - before);
    figures.mObjectQuantity = held.size();
    RunFrame(held, renderer);
    figures.mAfterFrame = static_cast<double>(HeapInUse() - before);
    const auto size = static_cast<double>(bytes.size());
    figures.mObjects /= size;
    figures.mWithStream /= size;
    figures.mAfterFrame /= size;
    return figures;
}

// The default objects of the class, as many as make a file of about target bytes;
// empty when the default object does not save and load alone.
std::vector<char> DefaultObjectFile(const Wm3::Rtti& type, std::size_t target)
{
    const std::vector<char> one = TestSupport::SaveDefaultObjects(type, "");
    const std::vector<char> two = TestSupport::SaveDefaultObjects(type, "", 2);
    if (one.empty() || !TestSupport::LoadsAgain(one) || two.size() <= one.size())
    {
        return {};
    }
    const std::size_t record = two.size() - one.size();
    const std::size_t tables = one.size() - record;
    const std::size_t copies = target > tables ? std::max<std::size_t>(1, (target - tables) / record) : 1;
    return TestSupport::SaveDefaultObjects(type, "", static_cast<int>(copies));
}

// The smallest valid record of a class whose default object cannot stand alone,
// repeated with ids 1, 2, ... into a file of about target bytes; empty for other
// classes.
std::vector<char> SmallestRecordFile(const std::string& type, std::size_t target)
{
    using ObjectFileCases::Writer;
    const std::map<std::string, std::function<void(Writer&, std::uint32_t)>> records = {
        // Cells of 1 x 1 in one bucket, no cells.
        {"Wm3.GridCulling", [](Writer& w, std::uint32_t id) {
             w.Scene("Wm3.GridCulling", id, true).Int(1).Int(1).Int(0).Int(1).Int(0);
             w.Int(3).Int(0).Byte(0).Int(0).End();
         }},
    };
    const auto found = records.find(type);
    if (found == records.end())
    {
        return {};
    }
    Writer writer(target);
    writer.Header().EmptyTables();
    for (std::uint32_t id = 1; !writer.Full(256); ++id)
    {
        found->second(writer, id);
    }
    return writer.Bytes();
}

}

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 4.0;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto target = static_cast<std::size_t>(megabytes * 1024.0 * 1024.0);
    Wm3::Main::Initialize();

    std::vector<Figures> all;
    std::vector<std::string> missing;
    for (const Wm3::Rtti* type : TestSupport::LoadableTypes())
    {
        const std::string name = type->GetName();
        if (!only.empty() && name.find(only) == std::string::npos)
        {
            continue;
        }
        std::vector<char> bytes = DefaultObjectFile(*type, target);
        if (bytes.empty())
        {
            bytes = SmallestRecordFile(name, target);
        }
        if (bytes.empty())
        {
            missing.push_back(name);
            continue;
        }
        all.push_back(Measure(name, bytes));
    }
    for (const ObjectFileCases::Case& item : ObjectFileCases::Cases())
    {
        const std::string name = "worst case: " + item.mName;
        if (!only.empty() && name.find(only) == std::string::npos)
        {
            continue;
        }
        ObjectFileCases::Writer writer(target);
        item.mWrite(writer, target);
        all.push_back(Measure(name, writer.Bytes()));
    }

    std::stable_sort(all.begin(), all.end(),
        [](const Figures& a, const Figures& b) { return a.mObjects > b.mObjects; });
    std::printf("%-48s %10s %10s %12s %12s %10s %12s\n", "case (per byte of file:)", "bytes", "objects",
        "with stream", "after a frame", "objects", "per object");
    for (const Figures& figures : all)
    {
        const double perObject = figures.mObjectQuantity == 0
            ? 0.0
            : figures.mObjects * static_cast<double>(figures.mBytes) / static_cast<double>(figures.mObjectQuantity);
        std::printf("%-48s %10zu %10.2f %12.2f %12.2f %10zu %12.0f  %s\n", figures.mName.c_str(), figures.mBytes,
            figures.mObjects, figures.mWithStream, figures.mAfterFrame, figures.mObjectQuantity, perObject,
            figures.mLoaded ? "" : "(refused)");
    }
    for (const std::string& name : missing)
    {
        std::printf("%-48s the default object does not save and load alone\n", name.c_str());
    }
    const double worst = all.empty() ? 0.0 : all.front().mObjects;
    std::printf("worst: %.2f bytes per byte of file (goal: at most %lld)\n", worst,
        static_cast<long long>(Wm3::Stream::LOAD_BUDGET_PER_BYTE));
    Wm3::Main::Terminate();
    return 0;
}
