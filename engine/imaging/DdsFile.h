#pragma once

#include "foundation/core/String.h"
#include "imaging/DdsStream.h"
#include "imaging/RowSink.h"
#include "platform/FileReplacement.h"
#include "system/ScrambleStream.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Wm3
{

// The DDS file a conversion writes: compressed straight into a replacement of
// the final path (Platform::FileReplacement), scrambled as it goes with the key
// of its name relative to the search path when the source's entry is scrambled,
// and renamed over the old file only once whole. As the sink of the decode's
// rows, it compresses the bands of a large image's top level while the rest is
// still being decoded; the bytes are those of a compression after the decode.
class DdsFile : public RowSink
{
public:
    DdsFile(const String& finalPath, const String& targetName, bool scrambled);
    DdsFile(const DdsFile&) = delete;
    DdsFile& operator=(const DdsFile&) = delete;
    // Without a commit, waits for the bands being compressed and leaves the old
    // file whole.
    ~DdsFile() override;

    // An image whose top level is compressed in bands begins the file, in the
    // format its channels call for.
    void Begin(const PixelImage& image) override;
    void RowsDecoded(int rowCount) override;
    void Abandon() override;

    // Compresses the chain into the file (what the rows did not bring yet):
    // false with the reason in error.
    [[nodiscard]] bool Write(const std::vector<PixelImage>& chain, DxtFormat format, std::string& error);
    // Whether every byte offered was written.
    bool WasTaken() const { return mTaken; }
    // Renames the file over the final path; false when that or a write failed.
    [[nodiscard]] bool Commit();

private:
    // Opens the replacement and begins the stream for a chain of the size.
    void Start(int width, int height, int levelCount, DxtFormat format);

    std::string mFinalPath;
    String mTargetName;
    bool mScrambled;
    bool mTaken = true;
    std::unique_ptr<Platform::FileReplacement> mReplacement;
    std::optional<ScrambleStream> mScrambler;
    // Declared last: destroyed first, since its pieces write into the file.
    std::unique_ptr<DdsStream> mStream;
    // What the stream was begun for: the top level the rows are decoded into,
    // the levels and the format.
    const std::uint8_t* mTopPixels = nullptr;
    int mTopChannels = 0;
    int mLevelCount = 0;
    DxtFormat mFormat = DxtFormat::Dxt1;
};

}
