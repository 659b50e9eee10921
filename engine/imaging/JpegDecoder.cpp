/*
 * Decodes a JPEG from memory into a PixelImage with libjpeg. Decode installs the error callbacks,
 * then calls CreateDecoder, StartDecode, DecodeRows and FinishDecode in that order. DecodeRows
 * reads bands of rows through ReadRows. Each step that calls libjpeg has its own setjmp and
 * returns false when mSpoke is set, so any warning fails the whole decode. Rows go into a local
 * image that replaces the caller's only on success. A RowSink, when given, gets Begin, then
 * RowsDecoded after each band, and Abandon on any failure after Begin.
 */
#include "imaging/JpegDecoder.h"

#include "imaging/RowSink.h"
#include "imaging/SampleLayout.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Wm3
{

namespace
{

// libjpeg leaves a failing call by a long jump to the setjmp of the function that
// called it, so only the functions below that set one call into libjpeg, and
// nothing in their frames has a destructor.
struct JpegErrors
{
    // ErrorsOf casts decoder->err back to this struct, so mManager must stay the first member.
    jpeg_error_mgr mManager;
    std::jmp_buf mExit;
    // A warning or an error was raised.
    bool mSpoke = false;
};

// Keeps the decoder and its error state together so every step reaches both through one reference.
struct JpegRead
{
    jpeg_decompress_struct mDecoder;
    JpegErrors mErrors;
};

JpegErrors& ErrorsOf(j_common_ptr decoder)
{
    return *reinterpret_cast<JpegErrors*>(decoder->err);
}

// Only sets the flag. The step whose setjmp receives the jump returns false, and Decode still
// destroys the decoder.
[[noreturn]] void LeaveOnError(j_common_ptr decoder)
{
    JpegErrors& errors = ErrorsOf(decoder);
    errors.mSpoke = true;
    std::longjmp(errors.mExit, 1);
}

// Level -1 is a warning; higher levels are traces, which say nothing.
void NoteMessage(j_common_ptr decoder, int level)
{
    if (level < 0)
    {
        ErrorsOf(decoder).mSpoke = true;
    }
}

// Kept out of line so that its setjmp belongs to a frame of its own.
__attribute__((noinline)) bool CreateDecoder(JpegRead& read)
{
    if (setjmp(read.mErrors.mExit))
    {
        return false;
    }
    jpeg_create_decompress(&read.mDecoder);
    return true;
}

__attribute__((noinline)) bool StartDecode(JpegRead& read, const std::uint8_t* bytes, std::size_t size)
{
    if (setjmp(read.mErrors.mExit))
    {
        return false;
    }
    jpeg_mem_src(&read.mDecoder, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&read.mDecoder, TRUE);
    jpeg_start_decompress(&read.mDecoder);
    // A warning raised while reading the header or starting fails the decode here.
    return !read.mErrors.mSpoke;
}

// Reads rows first to end - 1 into the row pointers, one for each.
__attribute__((noinline)) bool ReadRows(JpegRead& read, JSAMPARRAY rows, JDIMENSION first, JDIMENSION end)
{
    if (setjmp(read.mErrors.mExit))
    {
        return false;
    }
    while (read.mDecoder.output_scanline < end)
    {
        const JDIMENSION next = read.mDecoder.output_scanline;
        // The pointer for the next unread scanline. jpeg_read_scanlines may return fewer rows than
        // asked, so the loop asks again for the rest. For example, with first 16, end 32 and 5
        // rows read, it passes rows + 5 and asks for 11. A return of zero means no progress and
        // ends the read as a failure, so the loop cannot spin.
        if (jpeg_read_scanlines(&read.mDecoder, rows + (next - first), end - next) == 0)
        {
            return false;
        }
    }
    return !read.mErrors.mSpoke;
}

__attribute__((noinline)) bool FinishDecode(JpegRead& read)
{
    if (setjmp(read.mErrors.mExit))
    {
        return false;
    }
    jpeg_finish_decompress(&read.mDecoder);
    return !read.mErrors.mSpoke;
}

// Rows read from libjpeg at a time.
constexpr int RowsPerRead = 16;

// Fills image with every row, band by band, converting through SampleLayout when the samples are
// not already the image's layout.
bool DecodeRows(JpegRead& read, PixelImage& image, RowSink* sink)
{
    const jpeg_decompress_struct& decoder = read.mDecoder;
    SampleLayout layout;
    layout.mSamples = decoder.output_components;
    // Four output components from a four-component source are taken as inverted CMYK. Any layout
    // other than grey, RGB or this one is refused before any image is made.
    layout.mInvertedCmyk = decoder.num_components == 4 && decoder.output_components == 4;
    if (layout.mSamples != 1 && layout.mSamples != 3 && !layout.mInvertedCmyk)
    {
        return false;
    }
    const int width = int(decoder.output_width);
    const int height = int(decoder.output_height);
    image = PixelImage::Uninitialised(width, height, layout.GetChannels());
    ImageBuffer::TouchPages(image.mPixels.data(), image.mPixels.size());
    const std::size_t imageRowBytes = std::size_t(width) * std::size_t(image.mChannels);
    const std::size_t sourceRowBytes = layout.GetRowBytes(width);
    const bool converted = layout.IsConverted();
    // When IsConverted holds, libjpeg writes straight into the image and this buffer stays empty.
    // Otherwise it holds 16 source rows for ConvertRows to turn into image rows.
    std::vector<std::uint8_t> buffer(converted ? 0 : sourceRowBytes * RowsPerRead);
    std::vector<JSAMPROW> rows(RowsPerRead);
    if (sink)
    {
        sink->Begin(image);
    }
    std::string error;
    for (int first = 0; first < height; first += RowsPerRead)
    {
        // The last band may be short: a height of 40 reads 16, 16 and then 8 rows.
        const int count = std::min(RowsPerRead, height - first);
        std::uint8_t* target = image.mPixels.data() + std::size_t(first) * imageRowBytes;
        for (int i = 0; i < count; ++i)
        {
            rows[std::size_t(i)] = converted ? target + std::size_t(i) * imageRowBytes
                                             : buffer.data() + std::size_t(i) * sourceRowBytes;
        }
        if (!ReadRows(read, rows.data(), JDIMENSION(first), JDIMENSION(first + count))
            || (!converted && !layout.ConvertRows(buffer.data(), width, count, target, error)))
        {
            if (sink)
            {
                sink->Abandon();
            }
            return false;
        }
        if (sink)
        {
            // The sink learns how many rows from the top are complete: 16, 32, then 40 in the
            // example above.
            sink->RowsDecoded(first + count);
        }
    }
    return true;
}

}

bool JpegDecoder::Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image, RowSink* rows)
{
    JpegRead read;
    read.mDecoder.err = jpeg_std_error(&read.mErrors.mManager);
    read.mErrors.mManager.error_exit = LeaveOnError;
    read.mErrors.mManager.emit_message = NoteMessage;
    if (!CreateDecoder(read))
    {
        return false;
    }
    PixelImage decoded;
    // Decoding into a local image leaves the caller's image untouched on every failure.
    bool succeeded = StartDecode(read, bytes, size) && DecodeRows(read, decoded, rows);
    // DecodeRows abandons the sink itself when it fails, and StartDecode fails before Begin. So a
    // failing finish is the only other case where the sink must be abandoned here.
    if (succeeded && !FinishDecode(read))
    {
        if (rows)
        {
            rows->Abandon();
        }
        succeeded = false;
    }
    // Reached on every path after a successful create, whether or not decoding worked.
    jpeg_destroy_decompress(&read.mDecoder);
    if (succeeded)
    {
        image = std::move(decoded);
    }
    return succeeded;
}

}
