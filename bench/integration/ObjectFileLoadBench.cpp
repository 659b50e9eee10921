// The time an object file costs to load and link, for every class whose record
// holds a collection: each case writes the file of about the size asked for (4 MB
// by default) that costs its class the most per byte (the largest collection the
// bytes can hold, names and hashes that a fixed-bucket table would chain, records
// in the order a check walks furthest), saves it to a temporary folder, reads it
// back, and times Stream::Load and Stream::Link. Prints seconds per MB per case;
// the last case times a save instead, of as many equal objects as fill the size.
//
//   object_file_load_bench [megabytes] [part of a case name]
//
// Goal: no case above 0.1 s per MB in the release build. A case whose file does
// not load and link is marked, so that a writer out of step with its class shows.

#include "effects/EffectsClasses.h"
#include "foundation/FoundationClasses.h"
#include "foundation/object/Main.h"
#include "foundation/objectfile/Stream.h"
#include "game/GameClasses.h"
#include "imaging/ImagingClasses.h"
#include "ObjectFileCases.h"
#include "scene/SceneClasses.h"
#include "scene/graph/Node.h"
#include "system/input/KeyEventStream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The save of a file of about the size asked for that holds only equal objects
// (unnamed nodes without children, all top level), whose bytes give each the
// same hash: its time from PrepareSave to the buffer, and the buffer's size.
double SaveEqualObjects(std::size_t target, int& size)
{
    std::vector<Wm3::SmartPointer<Wm3::Node>> nodes;
    Wm3::Stream stream;
    const std::size_t count = target / 250;
    for (std::size_t i = 0; i < count; ++i)
    {
        nodes.emplace_back(new Wm3::Node(1, 1));
        stream.Insert(nodes.back());
    }
    const auto start = std::chrono::steady_clock::now();
    char* buffer = nullptr;
    stream.PrepareSave();
    const bool saved = stream.Save(buffer, size);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    std::free(buffer);
    if (!saved)
    {
        size = 0;
    }
    return seconds;
}

}

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 4.0;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto target = static_cast<std::size_t>(megabytes * 1024.0 * 1024.0);
    Wm3::Main::Initialize();

    std::error_code ignored;
    // A folder of this run's own: runs at the same time must not read each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("object_file_load_bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder, ignored);
    std::printf("%-36s %10s %10s %10s  %s\n", "case", "bytes", "seconds", "s per MB", "");
    double worst = 0.0;
    for (const ObjectFileCases::Case& item : ObjectFileCases::Cases())
    {
        if (!only.empty() && item.mName.find(only) == std::string::npos)
        {
            continue;
        }
        ObjectFileCases::Writer writer(target);
        item.mWrite(writer, target);
        // Written and read back, as a game reads its files.
        const std::filesystem::path path = folder / "case.bin";
        std::ofstream(path, std::ios::binary).write(writer.Bytes().data(),
            static_cast<std::streamsize>(writer.Bytes().size()));
        std::ifstream input(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());

        bool loaded = false;
        const auto start = std::chrono::steady_clock::now();
        {
            Wm3::Stream stream;
            loaded = stream.Load(bytes.data(), static_cast<int>(bytes.size())) && stream.Link(nullptr);
        }
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        const double perMegabyte = seconds / (static_cast<double>(bytes.size()) / (1024.0 * 1024.0));
        worst = std::max(worst, perMegabyte);
        std::printf("%-36s %10zu %10.4f %10.4f  %s\n", item.mName.c_str(), bytes.size(), seconds, perMegabyte,
            loaded ? "" : "(refused)");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder, ignored);
    if (only.empty() || std::string("Stream: saving equal objects").find(only) != std::string::npos)
    {
        int size = 0;
        const double seconds = SaveEqualObjects(target, size);
        const double perMegabyte = seconds / (static_cast<double>(size) / (1024.0 * 1024.0));
        worst = std::max(worst, perMegabyte);
        std::printf("%-36s %10d %10.4f %10.4f  %s\n", "Stream: saving equal objects", size, seconds, perMegabyte,
            size > 0 ? "" : "(refused)");
    }
    std::printf("worst: %.4f s per MB (goal: at most 0.1)\n", worst);
    Wm3::Main::Terminate();
    return 0;
}
