#pragma once

#include "foundation/core/String.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"
#include "imaging/DdsFile.h"
#include "imaging/DdsWriter.h"
#include "imaging/Image.h"
#include "imaging/ImageMemoryBudget.h"
#include "imaging/PixelImage.h"
#include "system/FileLocator.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Wm3
{

class FileImageDefinition;
class LogChannel;
class SlicedImageDefinition;
class TaskQueue;

// Turns one image definition into an Image. A loader does one job: it is made
// for a definition, runs once (at once or as a task of the system's task queue)
// and then holds the result until the texture manager takes it.
//
// Source files are JPEG or PNG; a DDS name stands for the newer of the files of
// the same name ending in ".jpg" and ".png", converted into the DDS when the DDS
// is missing or older than the source or its alpha companion (the name minus
// ".dds" followed by "_alpha.jpg"). Files are read through the locator under the
// image-library lock, which serialises the loaders' use of the locator (it takes
// no lock of its own), and decoded by ImageDecoder, which takes the lock only
// for what it leaves to the image library; decoding, scaling, mipmaps and
// compression work on the loader's own pixels, so loaders on several threads
// overlap there.
//
// Messages go to the "imageloader" channel unless a step says otherwise.
class ImageLoader : public Object
{
public:
    ImageLoader(FileLocator* locator, SceneObject* definition, int mipmapsToOmit, int maximumSize,
        bool keepCompressed, bool buildMipmaps);
    ~ImageLoader() override;

    // Makes a loader and starts it: posted to queue 0 of the task queue when one is
    // given, else run at once. A sliced definition never omits mipmaps. When the
    // application asks to make image loaders itself, its loader is used unless it
    // answers null.
    static void Create(SmartPointer<ImageLoader>& loader, FileLocator* locator, SceneObject* definition,
        int mipmapsToOmit, int maximumSize, bool keepCompressed, TaskQueue* taskQueue, bool buildMipmaps);
    // The task queue's callback: runs the loader, holding a reference meanwhile.
    static bool RunTask(Object* loader);

    // The job: a slice, or a file definition loaded at the loader's settings; any
    // other definition fails. Sets the done flag after the result; runs once.
    virtual void Load();
    // Loading from an object stream stays Object's.
    using Object::Load;
    bool IsDone() const { return mDone.load(std::memory_order_acquire); }
    // The result once done; null before and when the job failed.
    SmartPointer<Image> GetImage() const;
    bool HasFailed() const;

    SceneObject* GetDefinition() const { return mDefinition; }
    FileLocator* GetLocator() const { return mLocator; }
    int GetMipmapsToOmit() const { return mMipmapsToOmit; }
    // 0 for no limit; used when reading DDS files.
    int GetMaximumSize() const { return mMaximumSize; }
    // For DDS files: keep the DXT data rather than expanding it.
    bool GetKeepCompressed() const { return mKeepCompressed; }
    bool GetBuildMipmaps() const { return mBuildMipmaps; }

    // ---- loading steps ----
    // Whether the file name ends in the suffix, compared upper-cased (the suffix is
    // given in upper case).
    static bool HasSuffix(const FileImageDefinition* definition, const char* suffix);
    enum class DdsState
    {
        Missing,
        Outdated,
        UpToDate
    };
    // The source a DDS name stands for and the state of its DDS.
    struct SourceChoice
    {
        // Empty when neither a ".jpg" nor a ".png" of the name exists.
        String mSourceName;
        // The companion of a JPEG source; empty when there is none.
        String mCompanionName;
        DdsState mDds = DdsState::Missing;
    };
    // SelectSource's choice, without a word: it may run on any thread.
    static SourceChoice ChooseSource(const FileLocator* locator, const String& ddsName);
    // For a DDS name: true when the definition now names a source to convert (file
    // name, and alpha file name for a JPEG with a companion, replaced). The DDS is
    // the one beside the source, named from its spelling; when it is not older than
    // the newer source, nor than the companion of a JPEG, it is kept (false) unless
    // force is set. Times are compared to the nanosecond; equal source times choose
    // the PNG. A source named as the DDS but for the case of its extension rules
    // out one whose name differs more.
    bool SelectSource(FileImageDefinition* definition, bool force);
    // Reads one file through the locator and decodes it; false with one error line
    // naming the file when it cannot be read or is no acceptable PNG or JPEG.
    [[nodiscard]] bool loadIlImageFromFile(const String& name, PixelImage& image);
    // The pixels the header of the source file of the name declares, read
    // quietly from the file's start; 0 when that does not show them.
    static std::size_t PeekPixels(const FileLocator* locator, const String& name);
    // Whether the file of the name is stored as a plain PNG or JPEG although it is
    // found under a scrambled search path entry, which reads it descrambled: such
    // a file never decodes.
    static bool IsPlainUnderScrambledEntry(FileLocator* locator, const String& name);
    // The file with the alpha file's luminance merged into its alpha (RGBA), or the
    // alpha file alone as luminance when there is no file name; false with one
    // error line. Given unmergedAlpha, the alpha file's image is left there for
    // the caller to merge (PixelImage::MergeAlpha), checked to fit.
    [[nodiscard]] bool LoadFileImage(const FileImageDefinition* definition, PixelImage& image,
        PixelImage* unmergedAlpha = nullptr);
    // A file definition's image: a sliced file is brought to its target size (RGBA,
    // no mipmaps); any other file is scaled down by the mipmaps to omit, with the
    // engine's filter 0x260A. A DDS name is first brought up to date from its
    // source, then read with LoadDds, and repaired with RepairLoadDDS when that
    // fails; when the conversion fails, the source is loaded as it stands. Null
    // on failure.
    SmartPointer<Image> LoadStaticImage(FileImageDefinition* definition, bool buildMipmaps);
    // The slice of the source's cached image, loading and caching it first; null
    // without a source or when it cannot be loaded.
    SmartPointer<Image> LoadSlicedImage(SlicedImageDefinition* definition);
    // Cuts the definition's rectangle out of level 0 of an RGB or RGBA image;
    // pixels outside the image are zero (alpha included). The slice gets a full
    // chain of halved levels. Null, with a line, for another format or a rectangle
    // without pixels or larger than a source may be.
    static SmartPointer<Image> GetSlice(const Image* image, const SlicedImageDefinition* definition);
    // An Image of format RGB888, RGBA8888 or L8 from decoded pixels: level 0 a copy,
    // with buildMipmaps a full chain of halved levels (and the power-of-two check),
    // else one level.
    static SmartPointer<Image> CreateImageFromIl(const PixelImage& image, bool buildMipmaps);
    // A new buffer from Allocate, of (w >> 1) x (h >> 1) pixels with sides at least
    // 1, each the truncated mean of the 2 x 2 source pixels inside the image; an
    // odd last row or column is ignored. The caller owns the buffer.
    static unsigned char* HalveImage(const unsigned char* pixels, int width, int height, int bytesPerPixel);
    // Converts the source the definition names (after SelectSource) into the DDS
    // beside it: full mipmap chain, DXT5 when the image has alpha, else DXT1,
    // scrambled with the key of the DDS's relative name when the source's search
    // path entry is scrambled. The new file replaces the old one by a rename, so a
    // failure leaves an existing DDS whole. Afterwards the file name is the DDS
    // name again, unless the source could not be read. False with one error line.
    [[nodiscard]] bool SaveDds(FileImageDefinition* definition);
    // SaveDds in two halves, so that the second may run on another thread while
    // this one goes on. PrepareDds reads and decodes the source (given a
    // reservation, it holds what the job will hold at its most, never waiting
    // for room: ReadAhead made it) and leaves the rest to the job; a large
    // source without an alpha file has its top level compressed into the DDS
    // file while it is decoded. WriteDds removes the target's abandoned
    // temporary files, merges the alpha file, chooses the format, builds the
    // chain and compresses the rest of it into the file. The lines are
    // SaveDds's, each written by the half that meets it.
    struct DdsJob
    {
        PixelImage mImage;
        // The alpha file's image, empty without one.
        PixelImage mAlpha;
        // Chosen by WriteDds.
        DxtFormat mFormat = DxtFormat::Dxt1;
        // The DDS's relative name, the scramble key, and the file to write.
        String mTargetName;
        String mFinalPath;
        bool mScrambled = false;
        std::unique_ptr<DdsFile> mFile;
    };
    [[nodiscard]] bool PrepareDds(FileImageDefinition* definition, DdsJob& job,
        ImageMemoryBudget::Reservation* memory = nullptr);
    // Reads the files a PrepareDds of the definition will decode, without a
    // word (PrepareDds says what went wrong), and reserves in memory what the
    // conversion will hold at its most, from their headers; PrepareDds then only
    // gives back what the decoded images leave unused. Called on another thread
    // than PrepareDds, before it. Answers the pixels of the image to convert; 0
    // when its header does not tell.
    std::size_t ReadAhead(const FileImageDefinition* definition, ImageMemoryBudget::Reservation& memory);
    // Given the reservation PrepareDds held, WriteDds gives back what the merge
    // held beyond the chain as soon as it is done.
    [[nodiscard]] static bool WriteDds(DdsJob& job, ImageMemoryBudget::Reservation* memory = nullptr);

    // Reads the DDS file the definition names (any case of ".dds") through the
    // locator with ParseDdsImage at the loader's settings; the image takes the
    // definition's name. False, with no image, when the name is no DDS name, the
    // file cannot be read or the parser refuses it; true without an image when
    // there is nothing a repair could mend. Every load without an image logs
    // "could not load dds".
    [[nodiscard]] bool LoadDds(FileImageDefinition* definition, SmartPointer<Image>& image);
    // Mends a DDS that LoadDds refused: converts its source again (even when the
    // DDS is not older), which replaces the file only with a complete new one,
    // then reads it anew; without a source it reads the old file once more.
    [[nodiscard]] bool RepairLoadDDS(FileImageDefinition* definition, SmartPointer<Image>& image);

    // The "imageloader" channel (threshold 0) and the "loading" channel (2).
    static LogChannel& GetLog();
    static LogChannel& GetLoadingLog();

private:

    SmartPointer<SceneObject> mDefinition;
    int mMipmapsToOmit;
    int mMaximumSize;
    bool mKeepCompressed;
    bool mBuildMipmaps;
    std::atomic<bool> mDone{false};
    SmartPointer<Image> mResult;
    SmartPointer<FileLocator> mLocator;
    // Where PrepareDds holds what its decodes hold; null otherwise.
    ImageMemoryBudget::Reservation* mMemory = nullptr;
    // What takes the rows of the next file decoded; null when nothing does.
    RowSink* mRows = nullptr;
    // Files ReadAhead read, taken by the reads of PrepareDds; no data when the
    // file could not be read.
    struct PrereadFile
    {
        String mName;
        std::unique_ptr<char, decltype(&std::free)> mData{nullptr, &std::free};
        int mSize = 0;
    };
    std::vector<PrereadFile> mPreread;
};

}
