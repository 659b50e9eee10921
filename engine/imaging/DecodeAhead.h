#pragma once

#include "foundation/core/String.h"
#include "imaging/PixelImage.h"
#include "platform/Files.h"

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Wm3
{

class FileLocator;

// Decodes the sources of the DDS that will be converted next while the current
// one is compressed, so that the two overlap, as one thread alone would never
// do. The decode runs on a thread of its own, under the image-library lock like
// every decode, and says nothing: when its images are taken, the conversion
// writes the very lines it would have written decoding them itself, and when
// anything went wrong, or a file changed meanwhile, the conversion reads and
// decodes the file itself, with its messages. Only sources that are plain files
// are decoded ahead, only for a DDS that is missing or outdated, only while the
// worker pool has more than one thread and the image being compressed has at
// least 65,536 pixels, and only when the images in flight and the decode together
// hold at most 8 bytes a pixel of the larger image.
class DecodeAhead
{
public:
    // Starts decoding ahead for the DDS name (relative to the locator's search
    // path), after waiting for and dropping what was decoded before. The image
    // being converted holds the bytes given and has the pixels given.
    static void Start(const FileLocator* locator, const String& ddsName, std::size_t bytesInFlight,
        std::size_t pixelsInFlight);
    // Waits for the decode started last. Call it before taking the
    // image-library lock, which the decode needs.
    static void Wait();
    // The image decoded ahead from the name, and the size of its file, when it is
    // the file the name stands for as it is now; false otherwise. Call Wait first.
    [[nodiscard]] static bool Take(const FileLocator* locator, const String& name, PixelImage& image, int& size);
    // Waits for the decode started last and drops what it made.
    static void Stop();

private:
    struct Decoded
    {
        String mName;
        String mPath;
        // The file when it was read.
        Platform::FileStatus mStatus;
        PixelImage mImage;
    };

    static DecodeAhead& Get();
    void Run(const FileLocator* locator, String ddsName, std::size_t bytesInFlight, std::size_t pixelsInFlight);

    std::mutex mLock;
    std::thread mThread;
    const FileLocator* mLocator = nullptr;
    std::vector<Decoded> mDecoded;
};

}
