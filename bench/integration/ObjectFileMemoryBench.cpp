// The memory a loaded object file holds, per byte of the file. For every class
// the stream can create, a file of about the size asked for (4 MB by default)
// made of the class's default object, saved top level and repeated; then the
// worst-case files of the load-time benchmark. Each file is loaded and linked,
// and the heap bytes in use (glibc's mallinfo2: uordblks + hblkhd) are taken
// before the load and again once the stream is gone with the loaded objects still
// held ("objects"), and while the stream still holds them ("with stream").
// Prints one line per case, worst first, then the goal line.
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
#include "game/GameClasses.h"
#include "imaging/ImagingClasses.h"
#include "ObjectFileCases.h"
#include "scene/SceneClasses.h"
#include "support/DefaultObjects.h"
#include "system/SystemClasses.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    bool mLoaded = false;
};

long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

Figures Measure(const std::string& name, const std::vector<char>& bytes)
{
    Figures figures;
    figures.mName = name;
    figures.mBytes = bytes.size();
    // Room for a reference to every object a record of 8 bytes or more can make.
    std::vector<Wm3::SmartPointer<Wm3::Object>> held;
    held.reserve(bytes.size() / 8 + 16);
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
    const auto size = static_cast<double>(bytes.size());
    figures.mObjects /= size;
    figures.mWithStream /= size;
    return figures;
}

// The default objects of the class, as many as make a file of about target bytes;
// empty when the default object does not save and load alone.
std::vector<char> DefaultObjectFile(const Wm3::Rtti& type, std::size_t target)
{
    const std::vector<char> one = TestSupport::SaveDefaultObjects(type, "");
    const std::vector<char> two = TestSupport::SaveDefaultObjects(type, "", 2);
    if (one.empty() || two.size() <= one.size())
    {
        return {};
    }
    const std::size_t record = two.size() - one.size();
    const std::size_t tables = one.size() - record;
    const std::size_t copies = target > tables ? std::max<std::size_t>(1, (target - tables) / record) : 1;
    return TestSupport::SaveDefaultObjects(type, "", static_cast<int>(copies));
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
        const std::vector<char> bytes = DefaultObjectFile(*type, target);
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
    std::printf("%-48s %10s %10s %12s  %s\n", "case", "bytes", "objects", "with stream", "(bytes per byte of file)");
    for (const Figures& figures : all)
    {
        std::printf("%-48s %10zu %10.2f %12.2f  %s\n", figures.mName.c_str(), figures.mBytes, figures.mObjects,
            figures.mWithStream, figures.mLoaded ? "" : "(refused)");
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
