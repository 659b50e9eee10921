#pragma once

namespace Wm3
{

struct PixelImage;

// Takes the rows of an image while it is decoded, so that work on its first rows
// may begin before the last ones are there. The calls come from the decoding
// thread, in this order: Begin once, then RowsDecoded with a growing count, and
// Abandon when the rows delivered turn out void (the decode failed after all).
class RowSink
{
public:
    virtual ~RowSink() = default;

    // The image is made: its size and channels are final, its rows not yet
    // written. Its pixels stay where they are until the decode returns, and
    // with the decoded image after that.
    virtual void Begin(const PixelImage& image) = 0;
    // Rows 0 to rowCount - 1 hold their final pixels.
    virtual void RowsDecoded(int rowCount) = 0;
    // Nothing delivered since Begin counts; no more rows come.
    virtual void Abandon() = 0;
};

}
