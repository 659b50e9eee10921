#include "imaging/PngDecoder.h"

#include "foundation/threads/WorkerPool.h"
#include "imaging/ByteOrder.h"
#include "imaging/RowSink.h"
#include "imaging/SampleLayout.h"

#include <emmintrin.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Wm3
{

namespace
{

// libpng leaves a failing call by a long jump to the setjmp of the function that
// called it, so only ReadHeader and ReadRows call into libpng, and nothing in
// their frames has a destructor.
struct PngRead
{
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    const std::uint8_t* mBytes = nullptr;
    std::size_t mSize = 0;
    std::size_t mOffset = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mInterlaced = false;
    // 8 bits a sample, not interlaced, no transparent colour to make alpha: the
    // rows libpng hands out are the image data's, unfiltered, and nothing else.
    bool mPlain = false;
    // Where the first image data chunk's data begins.
    std::size_t mImageData = 0;
    SampleLayout mLayout;
    // The palette as the image library keeps it: RGB, or RGBA with the
    // transparency of each entry (255 past the transparent ones).
    std::uint8_t mPalette[256 * 4] = {};
};

void ReadBytes(png_structp png, png_bytep target, png_size_t length)
{
    PngRead& read = *static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > read.mSize - read.mOffset)
    {
        png_error(png, "read past the end of the file");
    }
    std::memcpy(target, read.mBytes + read.mOffset, length);
    read.mOffset += length;
}

[[noreturn]] void LeaveOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PassOverWarning(png_structp, png_const_charp)
{
}

// Reads the chunks before the image data and sets up the image library's
// transforms; false when libpng fails or the colour type is unknown.
__attribute__((noinline)) bool ReadHeader(PngRead& read)
{
    if (setjmp(png_jmpbuf(read.mPng)))
    {
        return false;
    }
    png_set_read_fn(read.mPng, &read, ReadBytes);
    png_read_info(read.mPng, read.mInfo);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(read.mPng, read.mInfo, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    // png_read_info stops after the first image data chunk's length and type.
    read.mImageData = read.mOffset;
    read.mPlain = bitDepth == 8 && interlace == PNG_INTERLACE_NONE;
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    {
        png_set_expand_gray_1_2_4_to_8(read.mPng);
    }
    // A palette keeps its transparency in its entries.
    if (png_get_valid(read.mPng, read.mInfo, PNG_INFO_tRNS) && !png_get_valid(read.mPng, read.mInfo, PNG_INFO_PLTE))
    {
        png_set_tRNS_to_alpha(read.mPng);
        read.mPlain = false;
    }
    if (bitDepth < 8)
    {
        bitDepth = 8;
        png_set_packing(read.mPng);
    }
    if (bitDepth == 16)
    {
        png_set_swap(read.mPng);
    }
    png_read_update_info(read.mPng, read.mInfo);
    const int channels = png_get_channels(read.mPng, read.mInfo);
    SampleLayout& layout = read.mLayout;
    layout.mSamples = channels;
    layout.mWide = bitDepth == 16;
    switch (png_get_color_type(read.mPng, read.mInfo))
    {
    case PNG_COLOR_TYPE_PALETTE:
    {
        png_colorp palette = nullptr;
        int entries = 0;
        if (!png_get_PLTE(read.mPng, read.mInfo, &palette, &entries) || entries <= 0 || entries > 256 || layout.mWide)
        {
            return false;
        }
        png_bytep transparency = nullptr;
        int transparent = 0;
        layout.mPaletteAlpha = png_get_valid(read.mPng, read.mInfo, PNG_INFO_tRNS) != 0;
        if (layout.mPaletteAlpha)
        {
            png_get_tRNS(read.mPng, read.mInfo, &transparency, &transparent, nullptr);
        }
        const int entrySize = layout.mPaletteAlpha ? 4 : 3;
        for (int i = 0; i < entries; ++i)
        {
            std::uint8_t* entry = read.mPalette + i * entrySize;
            entry[0] = palette[i].red;
            entry[1] = palette[i].green;
            entry[2] = palette[i].blue;
            if (layout.mPaletteAlpha)
            {
                entry[3] = transparency && i < transparent ? transparency[i] : 255;
            }
        }
        layout.mPalette = read.mPalette;
        layout.mPaletteEntries = entries;
        break;
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        break;
    default:
        return false;
    }
    if (channels < 1 || channels > 4 || (layout.IsPalette() && channels != 1))
    {
        return false;
    }
    read.mWidth = int(width);
    read.mHeight = int(height);
    read.mInterlaced = interlace != PNG_INTERLACE_NONE;
    return true;
}

// Reads rows first to first + count - 1 of a file that is not interlaced, in
// order, or the whole image of an interlaced one; false when libpng fails.
__attribute__((noinline)) bool ReadRows(PngRead& read, png_bytepp rows, int first, int count)
{
    if (setjmp(png_jmpbuf(read.mPng)))
    {
        return false;
    }
    if (read.mInterlaced)
    {
        // As the image library does: png_read_image turns on the interlace
        // handling itself (with a warning) and reads every pass.
        png_read_image(read.mPng, rows);
        return true;
    }
    for (int i = 0; i < count; ++i)
    {
        png_read_row(read.mPng, rows[first + i], nullptr);
    }
    return true;
}

// Rows read from libpng at a time when they must be converted.
constexpr int RowsPerRead = 16;

bool DecodeRows(PngRead& read, PixelImage& image, RowSink* sink)
{
    const SampleLayout& layout = read.mLayout;
    image = PixelImage::Uninitialised(read.mWidth, read.mHeight, layout.GetChannels());
    ImageBuffer::TouchPages(image.mPixels.data(), image.mPixels.size());
    const std::size_t imageRowBytes = std::size_t(read.mWidth) * std::size_t(image.mChannels);
    const std::size_t sourceRowBytes = layout.GetRowBytes(read.mWidth);
    const bool converted = layout.IsConverted();
    // Rows land in the image itself when they need no conversion; otherwise in a
    // buffer of a few rows, or of the whole image when interlaced.
    const int bufferRows = converted ? 0 : read.mInterlaced ? read.mHeight : std::min(RowsPerRead, read.mHeight);
    std::vector<std::uint8_t> buffer(sourceRowBytes * std::size_t(bufferRows));
    std::vector<png_bytep> rows(std::size_t(read.mHeight));
    for (int y = 0; y < read.mHeight; ++y)
    {
        rows[std::size_t(y)] = converted ? image.mPixels.data() + std::size_t(y) * imageRowBytes
                                         : buffer.data() + std::size_t(bufferRows == read.mHeight ? y : y % bufferRows)
                * sourceRowBytes;
    }
    if (sink)
    {
        sink->Begin(image);
    }
    std::string error;
    const int step = read.mInterlaced ? read.mHeight : converted ? 1 : bufferRows;
    for (int first = 0; first < read.mHeight; first += step)
    {
        const int count = std::min(step, read.mHeight - first);
        if (!ReadRows(read, rows.data(), first, count)
            || (!converted
                && !layout.ConvertRows(rows[std::size_t(first)], read.mWidth, count,
                    image.mPixels.data() + std::size_t(first) * imageRowBytes, error)))
        {
            if (sink)
            {
                sink->Abandon();
            }
            return false;
        }
        if (sink)
        {
            sink->RowsDecoded(first + count);
        }
    }
    return true;
}


// The image data of a plain file, read without libpng: zlib inflates it on the
// decoding thread while a helper on the worker pool unfilters the rows, which
// are the rows libpng would hand out. Anything libpng could stop at, or only
// warn about (a checksum, a chunk too long, deflate data that does not end with
// the last row, a filter type past 4), makes it give up, and libpng reads the
// file from where it stands.

// The Bpp bytes at source as 16-bit lanes.
template <std::size_t Bpp>
__m128i LoadPixel(const std::uint8_t* source)
{
    std::uint32_t word = 0;
    std::memcpy(&word, source, Bpp);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), _mm_setzero_si128());
}

__m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i Absolute(__m128i value)
{
    return _mm_max_epi16(value, _mm_sub_epi16(_mm_setzero_si128(), value));
}

// The Paeth filter of a row below another, a pixel of Bpp bytes at a time: a
// the pixel to the left, b the one above, c the one above left; the predictor
// is whichever is nearest to a + b - c, a first, then b.
template <std::size_t Bpp>
void UnfilterPaeth(const std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::uint8_t* target)
{
    __m128i a = _mm_setzero_si128();
    __m128i c = _mm_setzero_si128();
    for (std::size_t i = 0; i + Bpp <= length; i += Bpp)
    {
        const __m128i b = LoadPixel<Bpp>(prior + i);
        const __m128i aboveDistance = _mm_sub_epi16(b, c);
        const __m128i leftDistance = _mm_sub_epi16(a, c);
        const __m128i pa = Absolute(aboveDistance);
        const __m128i pb = Absolute(leftDistance);
        const __m128i pc = Absolute(_mm_add_epi16(aboveDistance, leftDistance));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i nearest = Select(_mm_cmpeq_epi16(pa, smallest), a,
            Select(_mm_cmpeq_epi16(pb, smallest), b, c));
        const __m128i pixel =
            _mm_and_si128(_mm_add_epi16(nearest, LoadPixel<Bpp>(row + i)), _mm_set1_epi16(0xFF));
        const std::uint32_t word = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel)));
        std::memcpy(target + i, &word, Bpp);
        a = pixel;
        c = b;
    }
}

// Undoes the filter of one row (its bytes after the filter type) into target;
// prior is the row above, unfiltered, or null for the first row.
void Unfilter(int type, const std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t bpp,
    std::uint8_t* target)
{
    const std::size_t first = std::min(bpp, length);
    switch (type)
    {
    case 0:
        std::memcpy(target, row, length);
        break;
    case 1:
        std::memcpy(target, row, first);
        for (std::size_t i = bpp; i < length; ++i)
        {
            target[i] = std::uint8_t(row[i] + target[i - bpp]);
        }
        break;
    case 2:
        for (std::size_t i = 0; i < length; ++i)
        {
            target[i] = std::uint8_t(row[i] + (prior ? prior[i] : 0));
        }
        break;
    case 3:
        for (std::size_t i = 0; i < first; ++i)
        {
            target[i] = std::uint8_t(row[i] + (prior ? prior[i] : 0) / 2);
        }
        for (std::size_t i = bpp; i < length; ++i)
        {
            target[i] = std::uint8_t(row[i] + (target[i - bpp] + (prior ? prior[i] : 0)) / 2);
        }
        break;
    default:
        if (!prior)
        {
            // With no row above, the predictor is the byte to the left.
            Unfilter(1, row, nullptr, length, bpp, target);
            break;
        }
        switch (bpp)
        {
        case 1:
            UnfilterPaeth<1>(row, prior, length, target);
            break;
        case 2:
            UnfilterPaeth<2>(row, prior, length, target);
            break;
        case 3:
            UnfilterPaeth<3>(row, prior, length, target);
            break;
        default:
            UnfilterPaeth<4>(row, prior, length, target);
            break;
        }
        break;
    }
}

// Bytes of filtered rows in flight between the inflating and the unfiltering
// thread.
constexpr std::size_t RingBytes = std::size_t(2) << 20;
// Images smaller than this are decoded on one thread.
constexpr std::size_t HelpedBytes = std::size_t(1) << 20;

// What the two threads share; the helper holds it as long as it runs, since the
// decode may end before it starts.
struct PlainRows
{
    SampleLayout mLayout;
    int mWidth = 0;
    int mHeight = 0;
    std::size_t mRowBytes = 0;
    std::size_t mBytesPerPixel = 1;
    std::uint8_t* mImage = nullptr;
    std::size_t mImageRowBytes = 0;
    RowSink* mSink = nullptr;
    // Filtered rows, each with its type byte, in slots of mRowBytes + 1.
    std::vector<std::uint8_t> mRing;
    int mRingRows = 0;
    // Unfiltered rows of a layout that must still be converted: this one and
    // the one above.
    std::vector<std::uint8_t> mRaw[2];

    std::mutex mLock;
    std::condition_variable mChanged;
    int mInflated = 0;
    int mUnfiltered = 0;
    bool mInflating = true;
    bool mFailed = false;
    // Held by whichever thread unfilters, so that rows go one after another.
    std::mutex mUnfiltering;

    std::uint8_t* Slot(int row) { return mRing.data() + std::size_t(row % mRingRows) * (mRowBytes + 1); }
    std::uint8_t* ImageRow(int row) { return mImage + std::size_t(row) * mImageRowBytes; }

    // Unfilters the rows inflated so far; false when a row fails.
    void UnfilterAvailable();
    // The helper: unfilters rows as they come until the decode is over.
    void Help();
};

void PlainRows::UnfilterAvailable()
{
    std::lock_guard<std::mutex> unfiltering(mUnfiltering);
    int first = 0;
    int end = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mFailed)
        {
            return;
        }
        first = mUnfiltered;
        end = mInflated;
    }
    if (first == end)
    {
        return;
    }
    const bool converted = mLayout.IsConverted();
    bool failed = false;
    std::string error;
    int row = first;
    for (; row < end; ++row)
    {
        const std::uint8_t* slot = Slot(row);
        if (slot[0] > 4)
        {
            failed = true;
            break;
        }
        std::uint8_t* target = converted ? ImageRow(row) : mRaw[row % 2].data();
        const std::uint8_t* prior = row == 0 ? nullptr : converted ? ImageRow(row - 1) : mRaw[(row + 1) % 2].data();
        Unfilter(slot[0], slot + 1, prior, mRowBytes, mBytesPerPixel, target);
        if (!converted && !mLayout.ConvertRows(target, mWidth, 1, ImageRow(row), error))
        {
            failed = true;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        mUnfiltered = row;
        mFailed = mFailed || failed;
    }
    mChanged.notify_all();
    if (!failed && mSink)
    {
        mSink->RowsDecoded(row);
    }
}

void PlainRows::Help()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mLock);
            mChanged.wait(lock, [this] { return mFailed || !mInflating || mInflated > mUnfiltered; });
            if (mFailed || !mInflating)
            {
                return;
            }
        }
        UnfilterAvailable();
    }
}

// The image data chunks from the first one, in turn, checked as libpng checks
// them.
class ImageDataChunks
{
public:
    ImageDataChunks(const std::uint8_t* bytes, std::size_t size, std::size_t firstData, std::size_t limit)
        : mBytes(bytes), mSize(size), mNext(firstData - 8), mLimit(limit)
    {
    }

    // Whether the first chunk begins a zlib stream with a window of 32 KiB, the
    // largest. libpng decodes with the window the stream names, so where data
    // reaches further back than a smaller window, what it makes of it could
    // depend on how much it inflates at a time.
    bool BeginsWithLargestWindow() const
    {
        const std::size_t data = mNext + 8;
        if (mSize - mNext < 12 || ReadBigEndian32(mBytes + mNext) < 2)
        {
            return false;
        }
        const unsigned method = mBytes[data];
        const unsigned flags = mBytes[data + 1];
        return method == 0x78 && ((method << 8) | flags) % 31 == 0 && (flags & 0x20) == 0;
    }

    // The next chunk's data in data and length; false when the next chunk is no
    // image data chunk, is too long or fails its checksum.
    bool Next(const std::uint8_t*& data, std::size_t& length)
    {
        if (mSize - mNext < 12 || std::memcmp(mBytes + mNext + 4, "IDAT", 4) != 0)
        {
            return false;
        }
        length = ReadBigEndian32(mBytes + mNext);
        if (length > mLimit || mSize - mNext - 12 < length)
        {
            return false;
        }
        data = mBytes + mNext + 8;
        const uLong crc = crc32(crc32(0, mBytes + mNext + 4, 4), data, uInt(length));
        if (crc != ReadBigEndian32(data + length))
        {
            return false;
        }
        mNext += 12 + length;
        return true;
    }

private:
    const std::uint8_t* mBytes;
    std::size_t mSize;
    std::size_t mNext;
    std::size_t mLimit;
};

// The longest image data chunk libpng reads for this image: its allocation
// limit or what the image's data could take, whichever is more.
std::size_t ImageDataLimit(int width, int height, int samples)
{
    constexpr std::size_t LargestChunk = 0x7FFFFFFF;
    constexpr std::size_t AllocationLimit = 8000000;
    std::size_t rowFactor = std::size_t(width) * std::size_t(samples) + 1;
    std::size_t limit = std::size_t(height) > 0xFFFFFFFFu / rowFactor ? LargestChunk : std::size_t(height) * rowFactor;
    rowFactor = std::min<std::size_t>(rowFactor, 32566);
    limit += 6 + 5 * (limit / rowFactor + 1);
    return std::max(std::min(limit, LargestChunk), AllocationLimit);
}

// Bytes inflated at a time, at most: zlib copies the last 32 KiB of every call's
// output into its window, so larger calls copy less.
constexpr std::size_t InflatedAtOnce = std::size_t(256) << 10;

// Inflates every row into the ring, unfiltering when the ring is full; false
// when the data is not exactly the image's rows in one complete deflate stream.
bool InflateRows(PlainRows& rows, ImageDataChunks& chunks)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        return false;
    }
    const std::size_t slotBytes = rows.mRowBytes + 1;
    const std::size_t ringBytes = slotBytes * std::size_t(rows.mRingRows);
    const std::size_t total = slotBytes * std::size_t(rows.mHeight);
    std::size_t inflated = 0;
    bool ended = false;
    bool good = true;
    // One call of inflate with output at target, fed a chunk first when the
    // last one is used up.
    const auto inflateSome = [&](std::uint8_t* target, std::size_t size) {
        stream.next_out = target;
        stream.avail_out = uInt(size);
        while (stream.avail_in == 0)
        {
            const std::uint8_t* data = nullptr;
            std::size_t length = 0;
            if (!chunks.Next(data, length))
            {
                return false;
            }
            stream.next_in = const_cast<std::uint8_t*>(data);
            stream.avail_in = uInt(length);
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        ended = result == Z_STREAM_END;
        return result == Z_OK || ended;
    };
    while (good && inflated < total)
    {
        std::size_t room = 0;
        {
            std::lock_guard<std::mutex> guard(rows.mLock);
            good = !rows.mFailed;
            room = std::size_t(rows.mUnfiltered) * slotBytes + ringBytes - inflated;
        }
        if (good && room == 0)
        {
            rows.UnfilterAvailable();
            continue;
        }
        const std::size_t offset = inflated % ringBytes;
        const std::size_t size = std::min({room, ringBytes - offset, total - inflated, InflatedAtOnce});
        good = good && inflateSome(rows.mRing.data() + offset, size);
        inflated += size - stream.avail_out;
        // The stream may end only with the last row.
        good = good && (!ended || inflated == total);
        {
            std::lock_guard<std::mutex> guard(rows.mLock);
            rows.mInflated = good ? int(inflated / slotBytes) : rows.mInflated;
            rows.mFailed = rows.mFailed || !good;
        }
        rows.mChanged.notify_all();
    }
    // Then the stream ends, without a byte more, within its chunk.
    std::uint8_t spare = 0;
    while (good && !ended)
    {
        good = inflateSome(&spare, 1) && stream.avail_out == 1;
    }
    good = good && stream.avail_in == 0;
    inflateEnd(&stream);
    return good;
}

// Decodes a plain file's rows without libpng; false, with nothing handed to the
// sink that counts, when libpng must read them.
bool DecodePlainRows(const PngRead& read, PixelImage& image, RowSink* sink)
{
    ImageDataChunks chunks(read.mBytes, read.mSize, read.mImageData,
        ImageDataLimit(read.mWidth, read.mHeight, read.mLayout.mSamples));
    if (!chunks.BeginsWithLargestWindow())
    {
        return false;
    }
    auto rows = std::make_shared<PlainRows>();
    rows->mLayout = read.mLayout;
    rows->mWidth = read.mWidth;
    rows->mHeight = read.mHeight;
    rows->mRowBytes = read.mLayout.GetRowBytes(read.mWidth);
    rows->mBytesPerPixel = std::size_t(read.mLayout.mSamples);
    image = PixelImage::Uninitialised(read.mWidth, read.mHeight, read.mLayout.GetChannels());
    ImageBuffer::TouchPages(image.mPixels.data(), image.mPixels.size());
    rows->mImage = image.mPixels.data();
    rows->mImageRowBytes = std::size_t(read.mWidth) * std::size_t(image.mChannels);
    rows->mSink = sink;
    rows->mRingRows = int(std::max<std::size_t>(1, std::min(RingBytes / (rows->mRowBytes + 1),
        std::size_t(read.mHeight))));
    rows->mRing.resize(std::size_t(rows->mRingRows) * (rows->mRowBytes + 1));
    if (!read.mLayout.IsConverted())
    {
        rows->mRaw[0].resize(rows->mRowBytes);
        rows->mRaw[1].resize(rows->mRowBytes);
    }
    if (sink)
    {
        sink->Begin(image);
    }
    if (WorkerPool::Get().GetThreadCount() > 1 && image.mPixels.size() >= HelpedBytes)
    {
        WorkerPool::Get().Post([rows] { rows->Help(); });
    }
    bool good = InflateRows(*rows, chunks);
    rows->UnfilterAvailable();
    {
        std::lock_guard<std::mutex> guard(rows->mLock);
        good = good && !rows->mFailed && rows->mUnfiltered == rows->mHeight;
        rows->mInflating = false;
        rows->mFailed = rows->mFailed || !good;
    }
    rows->mChanged.notify_all();
    if (!good)
    {
        // Whatever the helper is doing ends before the rows count for nothing.
        std::lock_guard<std::mutex> unfiltering(rows->mUnfiltering);
        if (sink)
        {
            sink->Abandon();
        }
        image = PixelImage();
    }
    return good;
}
}

bool PngDecoder::Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image, RowSink* rows)
{
    PngRead read;
    read.mBytes = bytes;
    read.mSize = size;
    read.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, PassOverWarning);
    if (!read.mPng)
    {
        return false;
    }
    read.mInfo = png_create_info_struct(read.mPng);
    PixelImage decoded;
    const bool succeeded = read.mInfo && ReadHeader(read)
        && ((read.mPlain && DecodePlainRows(read, decoded, rows)) || DecodeRows(read, decoded, rows));
    png_destroy_read_struct(&read.mPng, read.mInfo ? &read.mInfo : nullptr, nullptr);
    if (succeeded)
    {
        image = std::move(decoded);
    }
    return succeeded;
}

}
