#include "imaging/DdsStream.h"

#include "foundation/threads/WorkerPool.h"

#include <nvtt/nvtt.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace Wm3
{

namespace
{

// Header flags, capabilities and pixel-format flag of the DDS layout.
constexpr std::uint32_t DdsMagic = 0x20534444;
constexpr std::uint32_t DdsHeaderLength = 124;
constexpr std::uint32_t DdsPixelFormatLength = 32;
constexpr std::uint32_t FlagCaps = 0x1;
constexpr std::uint32_t FlagHeight = 0x2;
constexpr std::uint32_t FlagWidth = 0x4;
constexpr std::uint32_t FlagPixelFormat = 0x1000;
constexpr std::uint32_t FlagMipmapCount = 0x20000;
constexpr std::uint32_t FlagLinearSize = 0x80000;
constexpr std::uint32_t PixelFormatFourCc = 0x4;
constexpr std::uint32_t CapsComplex = 0x8;
constexpr std::uint32_t CapsTexture = 0x1000;
constexpr std::uint32_t CapsMipmap = 0x400000;

void PutLittleEndian32(std::uint8_t* target, std::uint32_t value)
{
    target[0] = std::uint8_t(value);
    target[1] = std::uint8_t(value >> 8);
    target[2] = std::uint8_t(value >> 16);
    target[3] = std::uint8_t(value >> 24);
}

std::uint32_t FourCc(const char* code)
{
    return std::uint32_t(std::uint8_t(code[0])) | (std::uint32_t(std::uint8_t(code[1])) << 8)
        | (std::uint32_t(std::uint8_t(code[2])) << 16) | (std::uint32_t(std::uint8_t(code[3])) << 24);
}

void WriteHeader(std::uint8_t* header, int width, int height, int levelCount, DxtFormat format)
{
    std::fill(header, header + DdsWriter::HeaderSize, std::uint8_t(0));
    PutLittleEndian32(header + 0, DdsMagic);
    PutLittleEndian32(header + 4, DdsHeaderLength);
    PutLittleEndian32(header + 8,
        FlagCaps | FlagHeight | FlagWidth | FlagPixelFormat | FlagMipmapCount | FlagLinearSize);
    PutLittleEndian32(header + 12, std::uint32_t(height));
    PutLittleEndian32(header + 16, std::uint32_t(width));
    PutLittleEndian32(header + 20, std::uint32_t(DdsWriter::GetLevelSize(width, height, format)));
    PutLittleEndian32(header + 28, std::uint32_t(levelCount));
    PutLittleEndian32(header + 76, DdsPixelFormatLength);
    PutLittleEndian32(header + 80, PixelFormatFourCc);
    PutLittleEndian32(header + 84, FourCc(format == DxtFormat::Dxt1 ? "DXT1" : "DXT5"));
    PutLittleEndian32(header + 108, CapsTexture | (levelCount > 1 ? CapsComplex | CapsMipmap : 0));
}

// Takes the compressor's blocks into the bytes of their piece.
class BlockCollector : public nvtt::OutputHandler, public nvtt::ErrorHandler
{
public:
    BlockCollector(std::uint8_t* target, std::size_t size) : mTarget(target), mSize(size) {}

    void beginImage(int, int, int, int, int, int) override {}

    bool writeData(const void* data, int size) override
    {
        const std::size_t count = std::size_t(std::max(size, 0));
        if (count > mSize - mWritten)
        {
            mOverflow = true;
            return false;
        }
        std::memcpy(mTarget + mWritten, data, count);
        mWritten += count;
        return true;
    }

    void error(nvtt::Error error) override
    {
        if (mError.empty())
        {
            const char* text = nvtt::errorString(error);
            mError = text ? text : "unknown compressor error";
        }
    }

    // Empty when every byte of the place was written and nothing more.
    std::string Check() const
    {
        if (!mError.empty())
        {
            return mError;
        }
        if (mOverflow || mWritten != mSize)
        {
            return "compressor wrote " + std::string(mOverflow ? "more" : std::to_string(mWritten))
                + " bytes instead of " + std::to_string(mSize);
        }
        return std::string();
    }

private:
    std::uint8_t* mTarget;
    std::size_t mSize;
    std::size_t mWritten = 0;
    bool mOverflow = false;
    std::string mError;
};

// A DXT1 block whose end points are equal decodes in the three-colour mode; all
// of its texels have that one colour (index 3 too under the four-colour rule the
// engine's reader uses). Rewritten with color0 > color1 and every texel on the
// exact colour.
void MakeSolidBlocksFourColour(std::uint8_t* blocks, std::size_t size)
{
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8)
    {
        std::uint8_t* block = blocks + offset;
        std::uint32_t color0 = std::uint32_t(block[0]) | (std::uint32_t(block[1]) << 8);
        std::uint32_t color1 = std::uint32_t(block[2]) | (std::uint32_t(block[3]) << 8);
        if (color0 != color1)
        {
            continue;
        }
        std::uint32_t indices = 0;
        if (color0 == 0)
        {
            // Black is the smaller end point, index 1, under a barely blue color0.
            color0 = 1;
            indices = 0x55555555;
        }
        else
        {
            color1 = color0 - 1;
        }
        PutLittleEndian32(block, color0 | (color1 << 16));
        PutLittleEndian32(block + 4, indices);
    }
}

// Blocks that one piece of work compresses at most, unless a level's row alone is
// longer: a few milliseconds' work.
constexpr std::size_t BlocksPerPiece = 2048;

constexpr const char* SinkRefused = "the file was not taken";

// One piece of the compression: rows of blocks of one level, or whole levels (the
// small ones at the end of the chain, compressed as one chain); the pieces
// follow one another in the file in their order. The compressor treats every
// 4 x 4 block on its own (a block that reaches past the image repeats the pixels
// it has), so a band of block rows compressed as an image of its own gives the
// very bytes the whole level gives there.
struct Piece
{
    int mLevel = 0;
    // Whole levels mLevel to mLevel + mLevelCount - 1 ...
    int mLevelCount = 1;
    // ... or, for one level, these pixel rows (a multiple of 4 but at its end).
    int mFirstRow = 0;
    int mRowCount = 0;
    std::size_t mSize = 0;
};

int BlocksAcross(int side)
{
    return std::max(1, (side + 3) / 4);
}

// Bands of block rows of every level larger than a piece, then the remaining
// levels as one piece, largest first.
std::vector<Piece> CutIntoPieces(int width, int height, int levelCount, DxtFormat format)
{
    const std::size_t blockSize = format == DxtFormat::Dxt1 ? 8 : 16;
    std::vector<Piece> pieces;
    int level = 0;
    for (; level < levelCount; ++level)
    {
        const int levelWidth = std::max(1, width >> level);
        const int levelHeight = std::max(1, height >> level);
        const std::size_t blocksPerRow = std::size_t(BlocksAcross(levelWidth));
        const int blockRows = BlocksAcross(levelHeight);
        if (blocksPerRow * std::size_t(blockRows) <= BlocksPerPiece)
        {
            break;
        }
        const int bandBlockRows = int(std::max<std::size_t>(1, BlocksPerPiece / blocksPerRow));
        for (int first = 0; first < blockRows; first += bandBlockRows)
        {
            Piece piece;
            piece.mLevel = level;
            piece.mFirstRow = first * 4;
            piece.mRowCount = std::min(levelHeight, (first + bandBlockRows) * 4) - piece.mFirstRow;
            piece.mSize = std::size_t(std::min(bandBlockRows, blockRows - first)) * blocksPerRow * blockSize;
            pieces.push_back(piece);
        }
    }
    if (level < levelCount)
    {
        Piece tail;
        tail.mLevel = level;
        tail.mLevelCount = levelCount - level;
        for (int i = level; i < levelCount; ++i)
        {
            tail.mSize += DdsWriter::GetLevelSize(std::max(1, width >> i), std::max(1, height >> i), format);
        }
        pieces.push_back(tail);
    }
    return pieces;
}

// The pixels of one level of the chain.
struct LevelView
{
    const std::uint8_t* mPixels = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    int mChannels = 0;
};

// Compresses one piece into its bytes; the reason when it fails.
std::string Compress(const std::vector<LevelView>& levels, DxtFormat format, const Piece& piece, std::uint8_t* target)
{
    const LevelView& top = levels[std::size_t(piece.mLevel)];
    const bool band = piece.mRowCount > 0;
    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, top.mWidth, band ? piece.mRowCount : top.mHeight);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    // The levels are ours; the compressor only takes them as they are.
    input.setMipmapGeneration(piece.mLevelCount > 1, piece.mLevelCount - 1);
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < piece.mLevelCount; ++i)
    {
        const LevelView& level = levels[std::size_t(piece.mLevel + i)];
        const int firstRow = band ? piece.mFirstRow : 0;
        const int rowCount = band ? piece.mRowCount : level.mHeight;
        bgra.resize(std::size_t(level.mWidth) * std::size_t(rowCount) * 4);
        PixelImage::CopyRowsAsBgra(level.mPixels, level.mWidth, level.mChannels, firstRow, rowCount, bgra.data());
        if (!input.setMipmapData(bgra.data(), level.mWidth, rowCount, 1, 0, i))
        {
            return "compressor refused mipmap level " + std::to_string(piece.mLevel + i);
        }
    }
    nvtt::CompressionOptions compression;
    compression.setFormat(format == DxtFormat::Dxt1 ? nvtt::Format_DXT1 : nvtt::Format_DXT5);
    compression.setQuality(nvtt::Quality_Fastest);

    BlockCollector collector(target, piece.mSize);
    nvtt::OutputOptions output;
    output.setOutputHeader(false);
    output.setOutputHandler(&collector);
    output.setErrorHandler(&collector);
    nvtt::Compressor compressor;
    compressor.enableCudaAcceleration(false);
    if (!compressor.process(input, compression, output))
    {
        const std::string reason = collector.Check();
        return reason.empty() ? "compressor failed" : reason;
    }
    const std::string reason = collector.Check();
    if (reason.empty() && format == DxtFormat::Dxt1)
    {
        MakeSolidBlocksFourColour(target, piece.mSize);
    }
    return reason;
}

enum class PieceState
{
    Waiting,
    Compressing,
    Done
};

}

struct DdsStream::State
{
    int mWidth = 0;
    int mHeight = 0;
    DxtFormat mFormat = DxtFormat::Dxt1;
    DdsWriter::Sink mSink;
    std::vector<Piece> mPieces;
    std::vector<LevelView> mLevels;

    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<PieceState> mStates;
    // Pieces compressed ahead of the next one the sink takes.
    std::vector<ImageBuffer> mCompressed;
    std::vector<std::string> mErrors;
    std::string mHeaderError;
    // The pieces before it may be compressed: their rows are there.
    std::size_t mReady = 0;
    // The next piece the sink takes.
    std::size_t mNext = 0;
    int mCompressing = 0;
    // After an error, or without a Finish: nothing more is compressed or sunk.
    bool mStopped = false;

    // Compresses one piece that is ready and that no thread has taken, if
    // there is one, and hands what it can to the sink.
    void CompressOne();
};

void DdsStream::State::CompressOne()
{
    std::unique_lock<std::mutex> lock(mLock);
    std::size_t index = 0;
    while (index < mReady && mStates[index] != PieceState::Waiting)
    {
        ++index;
    }
    if (mStopped || index >= mReady)
    {
        return;
    }
    mStates[index] = PieceState::Compressing;
    ++mCompressing;
    lock.unlock();

    const Piece& piece = mPieces[index];
    ImageBuffer blocks(piece.mSize);
    std::string error = Compress(mLevels, mFormat, piece, blocks.data());

    lock.lock();
    --mCompressing;
    mStates[index] = PieceState::Done;
    if (!error.empty())
    {
        mErrors[index] = std::move(error);
        mStopped = true;
    }
    else
    {
        mCompressed[index] = std::move(blocks);
        for (; !mStopped && mNext < mPieces.size() && mStates[mNext] == PieceState::Done; ++mNext)
        {
            if (!mSink(mCompressed[mNext].data(), mCompressed[mNext].size()))
            {
                mErrors[mNext] = SinkRefused;
                mStopped = true;
            }
            mCompressed[mNext] = ImageBuffer();
        }
    }
    lock.unlock();
    mChanged.notify_all();
}

DdsStream::DdsStream(int width, int height, int levelCount, DxtFormat format, DdsWriter::Sink sink)
    : mState(std::make_shared<State>())
{
    State& state = *mState;
    state.mWidth = width;
    state.mHeight = height;
    state.mFormat = format;
    state.mSink = std::move(sink);
    state.mPieces = CutIntoPieces(width, height, levelCount, format);
    state.mLevels.resize(std::size_t(levelCount));
    state.mStates.assign(state.mPieces.size(), PieceState::Waiting);
    state.mCompressed.resize(state.mPieces.size());
    state.mErrors.resize(state.mPieces.size());
    std::uint8_t header[DdsWriter::HeaderSize];
    WriteHeader(header, width, height, levelCount, format);
    if (!state.mSink(header, DdsWriter::HeaderSize))
    {
        state.mHeaderError = SinkRefused;
        state.mStopped = true;
    }
}

DdsStream::~DdsStream()
{
    std::unique_lock<std::mutex> lock(mState->mLock);
    mState->mStopped = true;
    mState->mChanged.wait(lock, [this] { return mState->mCompressing == 0; });
}

bool DdsStream::CompressesTopInBands(int width, int height)
{
    return std::size_t(BlocksAcross(width)) * std::size_t(BlocksAcross(height)) > BlocksPerPiece;
}

void DdsStream::TopRowsReady(const std::uint8_t* pixels, int channels, int rowCount)
{
    std::size_t newlyReady = 0;
    {
        std::lock_guard<std::mutex> guard(mState->mLock);
        State& state = *mState;
        state.mLevels[0] = {pixels, state.mWidth, state.mHeight, channels};
        while (state.mReady < state.mPieces.size() && state.mPieces[state.mReady].mLevel == 0
            && state.mPieces[state.mReady].mRowCount > 0
            && state.mPieces[state.mReady].mFirstRow + state.mPieces[state.mReady].mRowCount <= rowCount)
        {
            ++state.mReady;
            ++newlyReady;
        }
    }
    for (std::size_t i = 0; i < newlyReady; ++i)
    {
        WorkerPool::Get().Post([state = mState] { state->CompressOne(); });
    }
}

bool DdsStream::Finish(const std::vector<PixelImage>& chain, std::string& error)
{
    State& state = *mState;
    std::size_t size = 0;
    if (!DdsWriter::LayOut(chain, state.mFormat, size, error))
    {
        return false;
    }
    if (chain[0].mWidth != state.mWidth || chain[0].mHeight != state.mHeight
        || chain.size() != state.mLevels.size())
    {
        error = "the chain is not the one the file was begun for";
        return false;
    }
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> guard(state.mLock);
        for (std::size_t i = 0; i < chain.size(); ++i)
        {
            const PixelImage& level = chain[i];
            state.mLevels[i] = {level.mPixels.data(), level.mWidth, level.mHeight, level.mChannels};
        }
        state.mReady = state.mPieces.size();
        waiting = std::size_t(std::count(state.mStates.begin(), state.mStates.end(), PieceState::Waiting));
    }
    WorkerPool::Get().Run(int(waiting), [&state](int) { state.CompressOne(); });
    std::unique_lock<std::mutex> lock(state.mLock);
    state.mChanged.wait(lock, [&state] { return state.mCompressing == 0; });
    if (!state.mHeaderError.empty())
    {
        error = state.mHeaderError;
        return false;
    }
    for (const std::string& pieceError : state.mErrors)
    {
        if (!pieceError.empty())
        {
            error = pieceError;
            return false;
        }
    }
    return true;
}

}
