// Checks that the direct PNG and JPEG decoders give the image library's answer
// for every file given (directories are walked): the same pixels, size and
// channels, or the same failure with the same reason. Prints one line per file
// that differs, one per file left to the image library, and a summary of how
// many files each decoder took.
// Usage: decoder_identity FILE_OR_DIRECTORY...
// Exit code 0 when every file agrees, 1 otherwise.
#include "TextureSamples.h"

#include "foundation/threads/WorkerPool.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PngDecoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct Tally
{
    int mFiles = 0;
    int mDirect = 0;
    int mRefused = 0;
    int mFailedAlike = 0;
    int mDiffering = 0;
};

void Check(const std::filesystem::path& path, Tally& tally)
{
    const std::vector<std::uint8_t> bytes = ImagingBench::ReadFile(path.string().c_str());
    ++tally.mFiles;
    Wm3::PixelImage library;
    std::string libraryError;
    const bool libraryDecoded =
        Wm3::ImageDecoder::DecodeWithImageLibrary(bytes.data(), bytes.size(), library, libraryError);
    Wm3::PixelImage decoded;
    std::string error;
    const bool decodedAtAll = Wm3::ImageDecoder::Decode(bytes.data(), bytes.size(), decoded, error);

    Wm3::ImageSourceInfo info;
    std::string inspectError;
    Wm3::PixelImage direct;
    bool directDecoded = false;
    if (Wm3::ImageSource::Inspect(bytes.data(), bytes.size(), info, inspectError))
    {
        directDecoded = info.mType == Wm3::ImageFileType::Png
            ? Wm3::PngDecoder::Decode(bytes.data(), bytes.size(), direct)
            : Wm3::JpegDecoder::Decode(bytes.data(), bytes.size(), direct);
    }
    tally.mDirect += directDecoded ? 1 : 0;
    tally.mRefused += directDecoded ? 0 : 1;

    std::string difference;
    if (decodedAtAll != libraryDecoded || error != libraryError)
    {
        difference = "answer '" + (decodedAtAll ? std::string("decoded") : error) + "' where the image library says '"
            + (libraryDecoded ? std::string("decoded") : libraryError) + "'";
    }
    else if (directDecoded && !libraryDecoded)
    {
        difference = "the direct decoder decodes what the image library refuses";
    }
    else if (libraryDecoded)
    {
        for (const Wm3::PixelImage* image : {&decoded, &direct})
        {
            if (image == &direct && !directDecoded)
            {
                continue;
            }
            if (image->mWidth != library.mWidth || image->mHeight != library.mHeight
                || image->mChannels != library.mChannels || !(image->mPixels == library.mPixels))
            {
                difference = "pixels differ";
            }
        }
    }
    else
    {
        ++tally.mFailedAlike;
    }
    if (!directDecoded)
    {
        std::printf("%s: left to the image library, which %s\n", path.string().c_str(),
            libraryDecoded ? "decodes it" : ("says '" + libraryError + "'").c_str());
    }
    if (!difference.empty())
    {
        ++tally.mDiffering;
        std::printf("%s: %s\n", path.string().c_str(), difference.c_str());
    }
}

}

int main(int argc, char** argv)
{
    // Large plain PNGs are unfiltered by a helper on the pool, as in the converter.
    Wm3::WorkerPool::Get().SetThreadCount(Wm3::WorkerPool::GetProcessorCount());
    Tally tally;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path given(argv[i]);
        if (!std::filesystem::is_directory(given))
        {
            Check(given, tally);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(given))
        {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && extension != ".dds" && extension != ".tsv" && extension != ".txt")
            {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
        {
            Check(file, tally);
        }
    }
    Wm3::WorkerPool::Get().SetThreadCount(1);
    std::printf("%d files: %d decoded directly, %d left to the image library (%d of them failing alike there); "
                "%d differ\n",
        tally.mFiles, tally.mDirect, tally.mRefused, tally.mFailedAlike, tally.mDiffering);
    return tally.mDiffering == 0 ? 0 : 1;
}
