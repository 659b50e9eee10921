// Converts one source to DDS the way the engine does, or with the image
// library's own mipmaps and DXT writer, and prints the time it took; used by
// compare-dds.sh. Usage: dds_convert [--image-library] SOURCE [ALPHA] OUTPUT
#include "TextureSamples.h"

#include "imaging/DdsWriter.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLibraryLock.h"
#include "imaging/Mipmaps.h"
#include "support/ImageLibraryImage.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{

// Reads the whole file and decodes it. The decoder's error text goes to stderr with the path, and
// an unreadable path reaches the decoder as an empty buffer.
bool Decode(const char* path, Wm3::PixelImage& image)
{
    std::vector<std::uint8_t> bytes = ImagingBench::ReadFile(path);
    std::string error;
    if (!Wm3::ImageDecoder::Decode(bytes.data(), bytes.size(), image, error))
    {
        std::fprintf(stderr, "dds_convert: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

bool SaveWithImageLibrary(const Wm3::PixelImage& image, const char* output)
{
    Wm3::ImageLibraryLock lock;
    TestSupport::ImageLibraryImage pixels(image);
    // An image made from pixels counts as stored bottom-up; ours are top-down.
    iluFlipImage();
    // Mipmaps are built from the flipped image, so the flip has to come first.
    iluBuildMipmaps();
    // DXT5 keeps an alpha channel; DXT1 is used for opaque images.
    ilSetInteger(IL_DXTC_FORMAT, image.HasAlpha() ? IL_DXT5 : IL_DXT1);
    // Without this flag the library refuses to replace an existing output file.
    ilEnable(IL_FILE_OVERWRITE);
    return ilSave(IL_DDS, output) == IL_TRUE;
}

}

int main(int argc, char** argv)
{
    // The flag counts only as the first argument. E.g. `--image-library a.png m.png out.dds` gives
    // argc 5, first 2 and count 3, so m.png is the alpha source.
    bool imageLibrary = argc > 1 && std::strcmp(argv[1], "--image-library") == 0;
    int first = imageLibrary ? 2 : 1;
    int count = argc - first;
    if (count < 2 || count > 3)
    {
        std::fprintf(stderr, "usage: dds_convert [--image-library] SOURCE [ALPHA] OUTPUT\n");
        return 2;
    }
    const char* source = argv[first];
    const char* alpha = count == 3 ? argv[first + 1] : nullptr;
    const char* output = argv[argc - 1];
    // Called before the timer starts, so library start-up is left out of the reported time.
    Wm3::InitializeImageLibrary();

    auto start = std::chrono::steady_clock::now();
    Wm3::PixelImage image;
    if (!Decode(source, image))
    {
        return 1;
    }
    if (alpha)
    {
        Wm3::PixelImage companion;
        if (!Decode(alpha, companion) || !image.MergeAlpha(companion))
        {
            return 1;
        }
    }
    if (imageLibrary)
    {
        if (!SaveWithImageLibrary(image, output))
        {
            std::fprintf(stderr, "dds_convert: could not save %s\n", output);
            return 1;
        }
    }
    else
    {
        // Chosen before the image is moved into BuildChain, because image is not used after the
        // move.
        Wm3::DxtFormat format = Wm3::DdsWriter::ChooseFormat(image);
        Wm3::ImageBuffer file;
        std::string error;
        if (!Wm3::DdsWriter::Write(Wm3::Mipmaps::BuildChain(std::move(image)), format, file, error)
            || !ImagingBench::WriteFile(output, file))
        {
            std::fprintf(stderr, "dds_convert: could not save %s: %s\n", output, error.c_str());
            return 1;
        }
    }
    // The time covers decoding, merging, mipmaps, compression and the file write, and is printed
    // in milliseconds on stdout.
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", elapsed.count());
    return 0;
}
