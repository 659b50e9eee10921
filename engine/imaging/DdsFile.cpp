/*
 * Writes a converted DDS into a replacement file through a DdsStream, which can start compressing
 * a large top level while its rows are still being decoded. Begin starts the stream for large
 * images, RowsDecoded passes it the rows decoded so far, Write finishes it with the whole chain,
 * and Commit renames the file into place. Write restarts the stream when the chain is not what it
 * was begun for. Each byte passes through the scrambler first when the entry is scrambled, and
 * mTaken records whether the replacement accepted the last write.
 */
#include "imaging/DdsFile.h"

#include "imaging/Mipmaps.h"
#include "imaging/PixelImage.h"

namespace Wm3
{

DdsFile::DdsFile(const String& finalPath, const String& targetName, bool scrambled)
    : mFinalPath(finalPath.GetText()), mTargetName(targetName), mScrambled(scrambled)
{
}

DdsFile::~DdsFile() = default;

void DdsFile::Start(int width, int height, int levelCount, DxtFormat format)
{
    // The old stream goes first: its destructor waits for pieces that still write into the old
    // replacement.
    mStream.reset();
    mReplacement = std::make_unique<Platform::FileReplacement>(mFinalPath);
    mScrambler.reset();
    if (mScrambled)
    {
        // Each start gets a fresh scrambler keyed by the target name.
        mScrambler.emplace(mTargetName);
    }
    // A new replacement starts with nothing refused; the sink below overwrites this with each
    // write's result.
    mTaken = true;
    mLevelCount = levelCount;
    mFormat = format;
    mStream = std::make_unique<DdsStream>(width, height, levelCount, format,
        [this](std::uint8_t* bytes, std::size_t size) {
            if (mScrambler)
            {
                mScrambler->Apply(reinterpret_cast<char*>(bytes), size);
            }
            mTaken = mReplacement->Write(bytes, size);
            return mTaken;
        });
}

void DdsFile::Begin(const PixelImage& image)
{
    // Small images get no stream here; Write compresses them after the decode.
    if (!DdsStream::CompressesTopInBands(image.mWidth, image.mHeight))
    {
        return;
    }
    // The stream reads the top level straight from this buffer as rows arrive, so the image must
    // stay alive and unmoved until Write.
    mTopPixels = image.mPixels.data();
    mTopChannels = image.mChannels;
    Start(image.mWidth, image.mHeight, Mipmaps::CountLevels(image.mWidth, image.mHeight),
        DdsWriter::ChooseFormat(image));
}

void DdsFile::RowsDecoded(int rowCount)
{
    // Without a stream (a small image, or after Abandon), decoded rows are ignored.
    if (mStream)
    {
        mStream->TopRowsReady(mTopPixels, mTopChannels, rowCount);
    }
}

void DdsFile::Abandon()
{
    // The stream is destroyed before the replacement it writes into; with no commit, the old file
    // stays whole.
    mStream.reset();
    mReplacement.reset();
    mTopPixels = nullptr;
}

bool DdsFile::Write(const std::vector<PixelImage>& chain, DxtFormat format, std::string& error)
{
    std::size_t size = 0;
    if (!DdsWriter::LayOut(chain, format, size, error))
    {
        return false;
    }
    // A stream begun for other rows than the chain's top, or for another
    // format, starts afresh.
    const PixelImage& top = chain[0];
    if (!mStream || mTopPixels != top.mPixels.data() || mTopChannels != top.mChannels
        || mLevelCount != int(chain.size()) || mFormat != format)
    {
        Start(top.mWidth, top.mHeight, int(chain.size()), format);
    }
    // Finish compresses the pieces the rows did not already bring and waits for all of them.
    return mStream->Finish(chain, error);
}

bool DdsFile::Commit()
{
    mStream.reset();
    // Also false when no file was ever started.
    return mReplacement && mReplacement->Commit();
}

}
