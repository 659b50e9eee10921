// One conversion's steps on a 2048 x 2048 JPEG with an alpha companion and a
// 2048 x 2048 RGBA PNG: read, decode, alpha merge, mipmaps, compression, write;
// then the whole road, ConvertToDds as the converter calls it, and the image
// library's own mipmaps and DXT writer for comparison. Quality against other
// converters: bench/compare-dds.sh.
#include "TextureSamples.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/application/CommandLine.h"
#include "imaging/ConvertToDds.h"
#include "imaging/DdsWriter.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLibraryLock.h"
#include "imaging/Mipmaps.h"
#include "support/ImageLibraryImage.h"
#include "support/StubSystem.h"
#include "system/FileLocator.h"
#include "system/ScrambleFileData.h"

#include <IL/il.h>
#include <IL/ilu.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace
{

using Wm3::PixelImage;

constexpr int Side = 2048;

// The sample inputs, kept as files on disk, as their bytes and, for the RGB and RGBA images,
// already decoded, so each stage can start from the form it takes.
struct Samples
{
    std::filesystem::path mFolder;
    std::string mJpegPath;
    std::string mCompanionPath;
    std::string mPngPath;
    std::vector<std::uint8_t> mJpeg;
    std::vector<std::uint8_t> mCompanion;
    std::vector<std::uint8_t> mPng;
    PixelImage mRgb;
    PixelImage mRgba;
};

const Samples& GetSamples()
{
    // Built once on first call and never freed; main removes the folder at exit.
    static const Samples* samples = []
    {
        Samples* result = new Samples;
        // A random number in the folder name keeps separate runs apart under the temporary
        // directory.
        result->mFolder = std::filesystem::temp_directory_path() / ("imaging-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(result->mFolder);
        PixelImage rgba = ImagingBench::MakeTexture(Side, Side, true);
        PixelImage rgb = ImagingBench::MakeTexture(Side, Side, false);
        PixelImage alpha(Side, Side, 1);
        // The companion's one channel is the RGBA texture's alpha: pixel i's alpha is byte 4i + 3,
        // so pixel 2 reads byte 11.
        for (std::size_t i = 0; i < alpha.GetPixelCount(); ++i)
        {
            alpha.mPixels[i] = rgba.mPixels[i * 4 + 3];
        }
        result->mJpeg = ImagingBench::EncodeJpeg(rgb, 90);
        result->mCompanion = ImagingBench::EncodeJpeg(alpha, 90);
        result->mPng = ImagingBench::EncodePng(rgba);
        result->mJpegPath = (result->mFolder / "stone.jpg").string();
        result->mCompanionPath = (result->mFolder / "stone_alpha.jpg").string();
        result->mPngPath = (result->mFolder / "leaves.png").string();
        // The files are written for the read and conversion benchmarks; their results are not
        // checked here.
        ImagingBench::WriteFile(result->mJpegPath, result->mJpeg);
        ImagingBench::WriteFile(result->mCompanionPath, result->mCompanion);
        ImagingBench::WriteFile(result->mPngPath, result->mPng);
        std::string error;
        // mRgb and mRgba come from decoding the encoded files, not from the generated textures, so
        // they match what a conversion would decode; a failure aborts, since later benchmarks need
        // both.
        if (!Wm3::ImageDecoder::Decode(result->mJpeg.data(), result->mJpeg.size(), result->mRgb, error)
            || !Wm3::ImageDecoder::Decode(result->mPng.data(), result->mPng.size(), result->mRgba, error))
        {
            std::abort();
        }
        return result;
    }();
    return *samples;
}

// Aborts on a decode error so no benchmark times a failing path.
PixelImage Decode(const std::vector<std::uint8_t>& bytes)
{
    PixelImage image;
    std::string error;
    if (!Wm3::ImageDecoder::Decode(bytes.data(), bytes.size(), image, error))
    {
        std::abort();
    }
    return image;
}

// Writes the whole chain into an in-memory DDS; any writer error aborts.
Wm3::ImageBuffer Compress(const std::vector<PixelImage>& chain, Wm3::DxtFormat format)
{
    Wm3::ImageBuffer file;
    std::string error;
    if (!Wm3::DdsWriter::Write(chain, format, file, error))
    {
        std::abort();
    }
    return file;
}

void BM_ReadJpegAndCompanion(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        // Both files are read each iteration, as a conversion of the JPEG with its companion reads
        // them.
        benchmark::DoNotOptimize(ImagingBench::ReadFile(samples.mJpegPath));
        benchmark::DoNotOptimize(ImagingBench::ReadFile(samples.mCompanionPath));
    }
}

void BM_ReadPng(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ImagingBench::ReadFile(samples.mPngPath));
    }
}

void BM_DecodeJpeg(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Decode(samples.mJpeg));
    }
}

void BM_DecodePng(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Decode(samples.mPng));
    }
}

// Decoding the companion and merging its luminance into the alpha bytes.
void BM_AlphaMerge(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        // The copy of the decoded image is part of the timed work.
        PixelImage image = samples.mRgb;
        if (!image.MergeAlpha(Decode(samples.mCompanion)))
        {
            std::abort();
        }
        benchmark::DoNotOptimize(image);
    }
}

void BM_MipmapsRgb(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Wm3::Mipmaps::BuildChain(samples.mRgb));
    }
}

void BM_MipmapsRgba(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Wm3::Mipmaps::BuildChain(samples.mRgba));
    }
}

void BM_CompressDxt1(benchmark::State& state)
{
    // The chain is built once outside the loop, so only compression is timed.
    std::vector<PixelImage> chain = Wm3::Mipmaps::BuildChain(GetSamples().mRgb);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Compress(chain, Wm3::DxtFormat::Dxt1));
    }
}

void BM_CompressDxt5(benchmark::State& state)
{
    std::vector<PixelImage> chain = Wm3::Mipmaps::BuildChain(GetSamples().mRgba);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Compress(chain, Wm3::DxtFormat::Dxt5));
    }
}

void BM_WriteDds(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    // The DDS bytes are made once; each iteration writes the same bytes over leaves.dds.
    Wm3::ImageBuffer file = Compress(Wm3::Mipmaps::BuildChain(samples.mRgba), Wm3::DxtFormat::Dxt5);
    std::string path = (samples.mFolder / "leaves.dds").string();
    for (auto _ : state)
    {
        if (!ImagingBench::WriteFile(path, file))
        {
            std::abort();
        }
    }
}

// Read, decode, merge the companion, build the chain, compress and write.
void BM_ConversionJpegWithCompanion(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    std::string path = (samples.mFolder / "stone.dds").string();
    for (auto _ : state)
    {
        // Unlike the stage benchmarks, reading and decoding both files is timed here.
        PixelImage image = Decode(ImagingBench::ReadFile(samples.mJpegPath));
        if (!image.MergeAlpha(Decode(ImagingBench::ReadFile(samples.mCompanionPath))))
        {
            std::abort();
        }
        Wm3::ImageBuffer file = Compress(Wm3::Mipmaps::BuildChain(std::move(image)), Wm3::DxtFormat::Dxt5);
        // Writes over the stone.dds in the samples folder each iteration.
        ImagingBench::WriteFile(path, file);
    }
}

void BM_ConversionPng(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    std::string path = (samples.mFolder / "leaves.dds").string();
    for (auto _ : state)
    {
        PixelImage image = Decode(ImagingBench::ReadFile(samples.mPngPath));
        // The PNG already carries alpha, so there is no companion to merge.
        Wm3::ImageBuffer file = Compress(Wm3::Mipmaps::BuildChain(std::move(image)), Wm3::DxtFormat::Dxt5);
        ImagingBench::WriteFile(path, file);
    }
}

// A system whose search path holds a scrambled folder with the JPEG and its
// companion (stored scrambled, as the converter's current directory holds them)
// and a plain folder with the PNG.
struct Conversion
{
    TestSupport::StubSystem mSystem;
    std::filesystem::path mScrambled;
    std::filesystem::path mPlain;
};

// Built once, after GetSamples, and never freed; the JPEG pair goes to the scrambled folder and
// the PNG to the plain one.
Conversion& GetConversion()
{
    static Conversion* conversion = []
    {
        const Samples& samples = GetSamples();
        Conversion* result = new Conversion;
        result->mScrambled = samples.mFolder / "scrambled";
        result->mPlain = samples.mFolder / "plain";
        std::filesystem::create_directories(result->mScrambled);
        std::filesystem::create_directories(result->mPlain);
        // Takes the bytes by value, so scrambling in place changes a copy and the samples' buffers
        // stay as they were for the other benchmarks.
        auto writeScrambled = [&](const char* name, std::vector<std::uint8_t> bytes)
        {
            // The file's name is passed along with its bytes to the scrambling.
            Wm3::ScrambleFileData(name, reinterpret_cast<char*>(bytes.data()), int(bytes.size()));
            ImagingBench::WriteFile((result->mScrambled / name).string(), bytes);
        };
        writeScrambled("stone.jpg", samples.mJpeg);
        writeScrambled("stone_alpha.jpg", samples.mCompanion);
        ImagingBench::WriteFile((result->mPlain / "leaves.png").string(), samples.mPng);
        Wm3::SmartPointer<Wm3::FileLocator> locator = new Wm3::FileLocator;
        // The scrambled folder is added first; the two paths differ only in the second argument,
        // true for the scrambled one.
        locator->AddSearchPath((result->mScrambled.string() + "/").c_str(), true, true);
        locator->AddSearchPath((result->mPlain.string() + "/").c_str(), false, true);
        Wm3::CommandLine commandLine("bench -installation AAECAwQFBgcICQoLDA0ODw==");
        // Initialization with this locator and command line must succeed or the run aborts.
        if (!result->mSystem.Initialize(locator, &commandLine, nullptr, nullptr, nullptr))
        {
            std::abort();
        }
        return result;
    }();
    return *conversion;
}

// The whole conversion of one DDS name, its existing DDS made outdated before
// every run: lookup and time checks, read (descrambled), decode, alpha merge,
// mipmaps, compression, scrambling and the write renamed over the old DDS.
void ConvertOutdated(benchmark::State& state, const char* ddsName, const std::filesystem::path& dds)
{
    // Builds the folders and system before the loop so the setup is never timed.
    GetConversion();
    for (auto _ : state)
    {
        // Dating the DDS back and making the definition are left out of the time.
        state.PauseTiming();
        std::error_code ignored;
        // A fixed past time, older than the sources written at setup, so every iteration sees an
        // outdated DDS.
        const auto old = std::chrono::sys_days{std::chrono::year{2000} / 1 / 1} + std::chrono::seconds(0);
        // Errors are ignored: on the first iteration the DDS may not exist yet, in which case the
        // conversion runs because there is nothing to be up to date.
        std::filesystem::last_write_time(dds, std::chrono::file_clock::from_sys(old), ignored);
        Wm3::SmartPointer<Wm3::FileImageDefinition> definition = new Wm3::FileImageDefinition(ddsName, "");
        state.ResumeTiming();
        // False means no conversion happened, which here would time a skipped run, so it aborts.
        if (!Wm3::ConvertToDds(definition))
        {
            std::abort();
        }
    }
}

void BM_ConvertToDdsJpegWithCompanion(benchmark::State& state)
{
    // The DDS lies next to its sources in the scrambled folder.
    ConvertOutdated(state, "stone.dds", GetConversion().mScrambled / "stone.dds");
}

void BM_ConvertToDdsPng(benchmark::State& state)
{
    ConvertOutdated(state, "leaves.dds", GetConversion().mPlain / "leaves.dds");
}

// What a second run of the converter costs per file: the DDS is up to date.
void BM_ConvertToDdsUpToDate(benchmark::State& state)
{
    Conversion& conversion = GetConversion();
    Wm3::SmartPointer<Wm3::FileImageDefinition> first = new Wm3::FileImageDefinition("stone.dds", "");
    // Converts once only if no stone.dds exists yet, so the loop starts with an up-to-date file;
    // exists short-circuits the conversion.
    if (!std::filesystem::exists(conversion.mScrambled / "stone.dds") && !Wm3::ConvertToDds(first))
    {
        std::abort();
    }
    for (auto _ : state)
    {
        Wm3::SmartPointer<Wm3::FileImageDefinition> definition = new Wm3::FileImageDefinition("stone.dds", "");
        // Here a true result means the DDS was converted again, so the up-to-date path was not
        // what got timed.
        if (Wm3::ConvertToDds(definition))
        {
            std::abort();
        }
    }
}

// The image library's own chain (point-sampled on this DevIL), for comparison.
void BM_ImageLibraryMipmapsRgb(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    Wm3::InitializeImageLibrary();
    // The lock is held for the whole loop, around every library call.
    Wm3::ImageLibraryLock lock;
    for (auto _ : state)
    {
        // The helper object is made from the RGB pixels every iteration, so its construction is
        // timed along with the mipmaps.
        TestSupport::ImageLibraryImage pixels(samples.mRgb);
        benchmark::DoNotOptimize(iluBuildMipmaps());
    }
}

// The image library's own DXT1 writer (chain and compression), for comparison.
void BM_ImageLibraryDdsDxt1(benchmark::State& state)
{
    const Samples& samples = GetSamples();
    std::string path = (samples.mFolder / "devil.dds").string();
    Wm3::InitializeImageLibrary();
    Wm3::ImageLibraryLock lock;
    for (auto _ : state)
    {
        TestSupport::ImageLibraryImage pixels(samples.mRgb);
        iluBuildMipmaps();
        ilSetInteger(IL_DXTC_FORMAT, IL_DXT1);
        // Overwrite is enabled so each ilSave can replace the devil.dds of the iteration before.
        ilEnable(IL_FILE_OVERWRITE);
        benchmark::DoNotOptimize(ilSave(IL_DDS, path.c_str()));
    }
}

}

// Most figures are in milliseconds; the up-to-date check is in microseconds.
BENCHMARK(BM_ReadJpegAndCompanion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipmapsRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipmapsRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionJpegWithCompanion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToDdsJpegWithCompanion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToDdsPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToDdsUpToDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageLibraryMipmapsRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageLibraryDdsDxt1)->Unit(benchmark::kMillisecond);

// Cleanup runs after every benchmark; GetSamples here builds the samples if no benchmark did, just
// to remove them.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing.
    std::filesystem::remove_all(GetSamples().mFolder, ignored);
    return 0;
}
