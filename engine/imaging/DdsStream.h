#pragma once

#include "imaging/DdsWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace Wm3
{

// A DDS file compressed into a sink while the image is still being made: the
// bands of the top level are compressed on the worker pool as its rows arrive,
// the rest of the chain once it is there. The pieces are DdsWriter::Write's (it
// writes through a stream), compressed alike and handed to the sink in file
// order, so the bytes are the same however the rows came and on any number of
// threads. Only the pieces compressed ahead of the one the sink waits for are
// held.
class DdsStream
{
public:
    // Hands the header of a chain of levelCount levels of a width x height image
    // to the sink at once.
    DdsStream(int width, int height, int levelCount, DxtFormat format, DdsWriter::Sink sink);
    DdsStream(const DdsStream&) = delete;
    DdsStream& operator=(const DdsStream&) = delete;
    // Without Finish: waits for the pieces being compressed and offers the sink
    // nothing more.
    ~DdsStream();

    // Whether a top level of the size is compressed in more than one band, so
    // that compressing it while it is made gains anything.
    static bool CompressesTopInBands(int width, int height);
    // Rows 0 to rowCount - 1 of the top level, at pixels (width x channels bytes
    // a row, which stay there until Finish or destruction), are final: the bands
    // they complete are handed to the workers, without waiting for them.
    void TopRowsReady(const std::uint8_t* pixels, int channels, int rowCount);
    // Compresses the rest of the chain (its top level the image the rows came
    // from) and waits for every piece. False with the reason in error, as
    // DdsWriter::Write says it.
    [[nodiscard]] bool Finish(const std::vector<PixelImage>& chain, std::string& error);

private:
    struct State;
    std::shared_ptr<State> mState;
};

}
