// Reading DDS files: the DDS files of the samples (samples/textures, converted
// once as `make run` converts them) read through the search path, kept
// compressed and expanded; and the expansion of one 2048 x 2048 level of DXT1
// and of DXT5 in memory, on one thread. dds-expand-vs-pillow.sh compares the
// DXT1 figure with Pillow's decoder on the same file.
//
// Usage: dds_reader_bench [--dds-file=PATH] [benchmark options]
//   --dds-file=PATH  also writes the 2048 x 2048 DXT1 file (one level) there.
#include "TextureSamples.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/application/CommandLine.h"
#include "imaging/ConvertToDds.h"
#include "imaging/DdsReader.h"
#include "imaging/DdsWriter.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Image.h"
#include "imaging/ImageLoader.h"
#include "support/StubSystem.h"
#include "system/FileLocator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace
{

constexpr int Side = 2048;

// The samples' sources copied into a plain search directory, every one converted.
struct SampleDds
{
    TestSupport::StubSystem mSystem;
    Wm3::SmartPointer<Wm3::FileLocator> mLocator;
    std::filesystem::path mFolder;
    std::vector<std::string> mNames;
};

// Made on first use.
SampleDds* gSampleDds = nullptr;

SampleDds& GetSampleDds()
{
    static SampleDds* samples = gSampleDds = []
    {
        SampleDds* result = new SampleDds;
        result->mFolder =
            std::filesystem::temp_directory_path() / ("dds-reader-bench-" + std::to_string(std::random_device()()));
        std::filesystem::copy(SAMPLES_DIR, result->mFolder, std::filesystem::copy_options::recursive);
        result->mLocator = new Wm3::FileLocator;
        result->mLocator->AddSearchPath((result->mFolder.string() + "/").c_str(), false, true);
        Wm3::CommandLine commandLine("bench -installation AAECAwQFBgcICQoLDA0ODw==");
        if (!result->mSystem.Initialize(result->mLocator, &commandLine, nullptr, nullptr, nullptr))
        {
            std::abort();
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(result->mFolder))
        {
            const std::string extension = entry.path().extension().string();
            if (extension == ".jpg" || extension == ".png")
            {
                const std::string name =
                    std::filesystem::relative(entry.path(), result->mFolder).replace_extension(".dds").string();
                Wm3::SmartPointer<Wm3::FileImageDefinition> definition = new Wm3::FileImageDefinition(name.c_str(), "");
                if (!Wm3::ConvertToDds(definition))
                {
                    std::abort();
                }
                result->mNames.push_back(name);
            }
        }
        return result;
    }();
    return *samples;
}

// Every sample DDS through the loader: read through the search path, checked,
// kept compressed (argument 1) or expanded (0).
void BM_ReadSampleDds(benchmark::State& state)
{
    SampleDds& samples = GetSampleDds();
    const bool keepCompressed = state.range(0) != 0;
    Wm3::SmartPointer<Wm3::ImageLoader> loader =
        new Wm3::ImageLoader(samples.mLocator, nullptr, 0, 0, keepCompressed, true);
    std::vector<Wm3::SmartPointer<Wm3::FileImageDefinition>> definitions;
    for (const std::string& name : samples.mNames)
    {
        definitions.push_back(new Wm3::FileImageDefinition(name.c_str(), ""));
    }
    for (auto _ : state)
    {
        for (Wm3::FileImageDefinition* definition : definitions)
        {
            Wm3::SmartPointer<Wm3::Image> image;
            if (!loader->LoadDds(definition, image) || !image)
            {
                std::abort();
            }
            benchmark::DoNotOptimize(image->GetData(0));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(definitions.size()));
}

// A DDS of one 2048 x 2048 level of the stone texture.
std::vector<std::uint8_t> MakeLevelFile(Wm3::DxtFormat format)
{
    Wm3::ImageBuffer file;
    std::string error;
    const std::vector<Wm3::PixelImage> chain{
        ImagingBench::MakeTexture(Side, Side, format == Wm3::DxtFormat::Dxt5)};
    if (!Wm3::DdsWriter::Write(chain, format, file, error))
    {
        std::abort();
    }
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

const std::vector<std::uint8_t>& GetLevelFile(Wm3::DxtFormat format)
{
    static const std::vector<std::uint8_t> dxt1 = MakeLevelFile(Wm3::DxtFormat::Dxt1);
    static const std::vector<std::uint8_t> dxt5 = MakeLevelFile(Wm3::DxtFormat::Dxt5);
    return format == Wm3::DxtFormat::Dxt1 ? dxt1 : dxt5;
}

// Checking the header, allocating the image and decoding every block.
void Expand(benchmark::State& state, Wm3::DxtFormat format)
{
    const std::vector<std::uint8_t>& file = GetLevelFile(format);
    for (auto _ : state)
    {
        Wm3::SmartPointer<Wm3::Image> image;
        if (!Wm3::ParseDdsImage(file.data(), file.size(), image, false, 0, 0) || !image)
        {
            std::abort();
        }
        benchmark::DoNotOptimize(image->GetData(0));
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
}

void BM_ExpandDxt1Level(benchmark::State& state)
{
    Expand(state, Wm3::DxtFormat::Dxt1);
}

void BM_ExpandDxt5Level(benchmark::State& state)
{
    Expand(state, Wm3::DxtFormat::Dxt5);
}

}

BENCHMARK(BM_ReadSampleDds)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpandDxt1Level)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandDxt5Level)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const char* const option = "--dds-file=";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
        {
            if (!ImagingBench::WriteFile(argv[i] + std::strlen(option), GetLevelFile(Wm3::DxtFormat::Dxt1)))
            {
                return 1;
            }
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gSampleDds)
    {
        std::error_code ignored;
        std::filesystem::remove_all(gSampleDds->mFolder, ignored);
    }
    return 0;
}
