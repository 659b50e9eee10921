#pragma once

#include "foundation/core/String.h"
#include "imaging/PixelImage.h"
#include "platform/Files.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Wm3
{

class FileLocator;

// Decodes the sources of the DDS files a conversion walk is about to convert,
// in their order, on a thread of its own, while the walk compresses and writes
// the ones before: decoding, which runs on one thread at a time under the
// image-library lock, then overlaps everything else. It says nothing: when the
// conversion takes an image, it writes the very lines it would have written
// decoding the file itself; when anything went wrong, or a file changed since it
// was read, the conversion reads and decodes the file itself, with its messages.
//
// Only sources that are plain files are decoded ahead, only for a DDS that is
// missing or outdated, only images of at least MinimumPixels (a smaller one
// decodes in less time than handing it over takes), and only while the worker
// pool has more than one thread.
// The image the conversion holds (as it declares it) and the images decoded
// ahead stay within 8 bytes a pixel of the largest image met: a decode that would
// hold more waits for room, unless the conversion waits for that very file.
//
// All calls come from the converting thread.
class DecodeAhead
{
public:
    static constexpr std::size_t MinimumPixels = 8192;

    // Starts decoding ahead for the DDS names (relative to the locator's search
    // path), in order, after stopping what was started before.
    static void Start(const FileLocator* locator, const std::vector<String>& ddsNames);
    // Stops decoding ahead and drops what was decoded and not taken.
    static void Stop();
    // The image decoded ahead from the name, a source of the DDS name, and the
    // size of its file, when it is the file the name stands for as it is now.
    // Otherwise false: the caller decodes it and declares what it then holds with
    // SetInFlight. Waits until that DDS name's sources are decoded (the DDS names
    // before it are decoded ahead no more), so call it before taking the
    // image-library lock; but when the thread has not come to that DDS name yet,
    // answers false at once and the thread passes over it.
    [[nodiscard]] static bool Take(const FileLocator* locator, const String& ddsName, const String& name,
        PixelImage& image, int& size);
    // The bytes and pixels of the image the conversion holds now; 0 once it is
    // written.
    static void SetInFlight(std::size_t bytes, std::size_t pixels);

private:
    struct Decoded
    {
        // The place of its DDS name in the walk.
        std::size_t mOrder = 0;
        String mName;
        String mPath;
        // The file when it was read.
        Platform::FileStatus mStatus;
        PixelImage mImage;
    };

    // A source read and checked, waiting to be decoded.
    struct Source
    {
        String mPath;
        Platform::FileStatus mStatus;
        std::vector<std::uint8_t> mBytes;
        std::size_t mPixels = 0;
        std::size_t mHeld = 0;
    };

    static DecodeAhead& Get();
    // Decodes the sources of the DDS names in order until they run out or
    // decoding stops.
    void Run();
    // Reads a source quietly and says what its decode will hold; false when it
    // cannot be read or is no image to decode.
    bool Read(const String& name, Source& source) const;
    // Whether a decode holding the bytes, of an image of the pixels, fits now.
    bool HasRoom(std::size_t bytes, std::size_t pixels) const;
    // Drops a decoded image the conversion will not take; answers the next one.
    std::vector<Decoded>::iterator Drop(std::vector<Decoded>::iterator decoded);

    static constexpr std::size_t NoOrder = ~std::size_t(0);

    std::mutex mLock;
    std::condition_variable mChanged;
    std::thread mThread;
    const FileLocator* mLocator = nullptr;
    std::vector<String> mDdsNames;
    bool mStopping = false;
    // The DDS names before this place are done with: decoded or passed over; the
    // thread works on this place's sources.
    std::size_t mDone = 0;
    // The conversion has reached this place: the DDS names before it are passed
    // over.
    std::size_t mReached = 0;
    // The last place the conversion took from the thread, which was still on
    // names before it, to decode itself; NoOrder when none.
    std::size_t mClaimed = NoOrder;
    // The place the conversion waits for; NoOrder when it waits for none.
    std::size_t mWaitingFor = NoOrder;
    std::vector<Decoded> mDecoded;
    std::size_t mBytesDecoded = 0;
    std::size_t mBytesInFlight = 0;
    std::size_t mLargestPixels = 0;
    // The conversion decodes a file itself and has not declared what it holds.
    bool mConversionDecoding = false;
};

}
