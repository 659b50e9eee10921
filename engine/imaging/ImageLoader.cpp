/*
 * Turns a scene image definition into an engine Image, either at once or as a task posted to a
 * TaskQueue. Load sends sliced definitions to LoadSlicedImage, which cuts rectangles from a source
 * image cached on its definition, and file definitions to LoadStaticImage. For a DDS name,
 * ChooseSource and SelectSource decide whether a newer JPEG or PNG (with an optional "_alpha.jpg"
 * companion) must first be converted: SaveDds runs PrepareDds then WriteDds, and LoadDds then
 * parses the DDS, with RepairLoadDDS as the fallback. Other names are decoded, scaled and given
 * halved mipmap levels. ReadAhead can read plain files into mPreread ahead of time, and
 * loadIlImageFromFile consumes them by name; mMemory and mRows are set only while PrepareDds
 * decodes.
 */
#include "imaging/ImageLoader.h"

#include "foundation/core/Allocate.h"
#include "foundation/application/Application.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "foundation/threads/TaskQueue.h"
#include "imaging/DdsReader.h"
#include "imaging/DdsWriter.h"
#include "imaging/DownscaleFilter.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLibraryLock.h"
#include "imaging/ImageSource.h"
#include "imaging/Mipmaps.h"
#include "imaging/SlicedFileImageDefinition.h"
#include "imaging/SlicedImageDefinition.h"
#include "platform/FileReplacement.h"
#include "platform/Files.h"
#include "system/ScrambleFileData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Wm3
{

namespace
{

// The name without its last four characters (the extension of a DDS, JPEG or PNG
// name).
String WithoutExtension(const String& name)
{
    // GetLength() minus 4, floored at 0, is the count of leading characters kept: "stone.dds" (9)
    // keeps 5, "stone", and a name of four characters or fewer gives an empty string.
    return String(std::max(name.GetLength() - 4, 0), name.GetText());
}

// The name's last step, after its last '/'.
String LastStep(const String& name)
{
    // With no '/' the whole name is its last step.
    const char* slash = std::strrchr(name.GetText(), '/');
    return String(slash ? slash + 1 : name.GetText());
}

// Copies bytes into a new Allocate block, the kind of buffer an Image level is set with.
unsigned char* CopyToBuffer(const std::uint8_t* bytes, std::size_t size)
{
    // At least one byte is requested, so a zero-size copy still asks for a block of its own.
    unsigned char* buffer = static_cast<unsigned char*>(Allocate(std::max<std::size_t>(size, 1)));
    std::memcpy(buffer, bytes, size);
    return buffer;
}

// Fills levels 1 and on of an image whose level 0 is set with the loader's
// halving of the level above.
void HalveLevels(Image& image, int bytesPerPixel)
{
    // Levels must be filled in rising order, since each one is computed from the level just above
    // it; with one level the loop does nothing.
    for (int level = 1; level < image.GetLevelQuantity(); ++level)
    {
        image.SetData(level, ImageLoader::HalveImage(image.GetData(level - 1), image.GetWidth(level - 1),
            image.GetHeight(level - 1), bytesPerPixel));
    }
}

// What decoding a source file holds at its peak: the file and the pixels.
std::size_t GetDecodingBytes(const ImageSourceInfo& info, std::size_t fileSize)
{
    // A 1024 x 1024 source decoded at 4 bytes per pixel from a 200000-byte file counts 200000 +
    // 4194304 bytes.
    return fileSize + std::size_t(info.mWidth) * std::size_t(info.mHeight) * std::size_t(info.mDecodeBytesPerPixel);
}

// The bytes a DDS job of an image of the pixels and channels holds at its most:
// while an alpha file's image of alphaBytes is merged, the colour image, the
// alpha image and the merged image; then the chain, a third more than its top
// level (the file goes out as it is compressed, a few blocks at a time).
std::size_t GetPeakBytes(std::size_t pixels, int channels, std::size_t alphaBytes)
{
    // For 1000000 pixels, 3 channels and a 1000000-byte alpha image: image is 3000000 and top is
    // 4000000 (merged to RGBA). The chain term is 4000000 / 3 * 4 = 5333332 and the merge term is
    // 3000000 + 1000000 + 4000000 = 8000000, so 8000000 wins. Without alpha, the result is 3000000
    // / 3 * 4 = 4000000.
    const bool merging = alphaBytes > 0;
    const std::size_t image = pixels * std::size_t(channels);
    const std::size_t top = merging ? pixels * 4 : image;
    return std::max(top / 3 * 4, merging ? image + alphaBytes + top : 0);
}

}

ImageLoader::ImageLoader(FileLocator* locator, SceneObject* definition, int mipmapsToOmit, int maximumSize,
    bool keepCompressed, bool buildMipmaps)
    : mDefinition(definition), mMipmapsToOmit(mipmapsToOmit), mMaximumSize(maximumSize),
      mKeepCompressed(keepCompressed), mBuildMipmaps(buildMipmaps), mLocator(locator)
{
}

ImageLoader::~ImageLoader() = default;

// Builds a loader and runs it at once, or posts it to taskQueue so that Load runs on a worker.
void ImageLoader::Create(SmartPointer<ImageLoader>& loader, FileLocator* locator, SceneObject* definition,
    int mipmapsToOmit, int maximumSize, bool keepCompressed, TaskQueue* taskQueue, bool buildMipmaps)
{
    // A sliced definition is cut from its source at full size, so LoadDds must drop no levels of
    // that source.
    if (DynamicCast<SlicedImageDefinition>(definition))
    {
        mipmapsToOmit = 0;
    }
    // Cleared first, so that an application which returns no loader falls back to the engine's own
    // loader below.
    loader = nullptr;
    if (System::UseApplicationImageLoader())
    {
        // An application loader is not given buildMipmaps; only the engine's own loader receives
        // it.
        loader = System::GetApplication()->CreateImageLoader(locator, definition, mipmapsToOmit, maximumSize,
            keepCompressed);
    }
    if (!loader)
    {
        loader = new ImageLoader(locator, definition, mipmapsToOmit, maximumSize, keepCompressed, buildMipmaps);
    }
    if (taskQueue)
    {
        taskQueue->Post(&ImageLoader::RunTask, loader, 0);
    }
    else
    {
        loader->Load();
    }
}

// Task entry point: the raw pointer is wrapped in a SmartPointer so the loader stays alive while
// Load runs.
bool ImageLoader::RunTask(Object* loader)
{
    SmartPointer<ImageLoader> held(static_cast<ImageLoader*>(loader));
    held->Load();
    return true;
}

// Runs at most one full load per loader; a later call returns at once. On an unknown definition
// type mResult stays null, so HasFailed becomes true.
void ImageLoader::Load()
{
    if (IsDone())
    {
        return;
    }
    if (SlicedImageDefinition* sliced = DynamicCast<SlicedImageDefinition>(mDefinition.Get()))
    {
        mResult = LoadSlicedImage(sliced);
    }
    else if (FileImageDefinition* file = DynamicCast<FileImageDefinition>(mDefinition.Get()))
    {
        mResult = LoadStaticImage(file, mBuildMipmaps);
    }
    else
    {
        GetLog().Error("could not load image, unknown image definition type");
    }
    // Release ordering publishes mResult before mDone, for a thread that sees mDone set.
    mDone.store(true, std::memory_order_release);
}

SmartPointer<Image> ImageLoader::GetImage() const
{
    // Null both while pending and after a failure; HasFailed tells the two apart.
    return IsDone() ? mResult : SmartPointer<Image>();
}

bool ImageLoader::HasFailed() const
{
    return IsDone() && !mResult;
}

// Compares the name's tail upper-cased, so the suffix must be given in upper case: "rock.dds"
// matches ".DDS".
bool ImageLoader::HasSuffix(const FileImageDefinition* definition, const char* suffix)
{
    const String& name = definition->GetFileName();
    const int length = static_cast<int>(std::strlen(suffix));
    return name.GetLength() >= length && name.GetSubstringFrom(name.GetLength() - length).ToUpper() == suffix;
}

namespace
{

// A name found through the locator.
struct FoundFile
{
    // The path the locator resolved the name to.
    String mPath;
    // The modification time in nanoseconds; -1 when the name was not found.
    std::int64_t mTime = -1;
    // Found under its own name, but perhaps for the case of its extension.
    bool mExact = false;

    bool Exists() const { return mTime >= 0; }
};

// Both the locator and the file status must succeed; otherwise mTime stays -1 and the file counts
// as absent. The scrambled flag is not used. For "tex/stone.jpg" found as ".../stone.JPG" the
// stems match and mExact is true; found as ".../Stone.jpg" they differ.
FoundFile Find(const FileLocator* locator, const String& name)
{
    FoundFile file;
    bool scrambled = false;
    Platform::FileStatus status;
    if (locator->FindFile(name, file.mPath, scrambled) && Platform::GetFileStatus(file.mPath.GetText(), status))
    {
        file.mTime = status.mModified;
        file.mExact = WithoutExtension(LastStep(file.mPath)) == WithoutExtension(LastStep(name));
    }
    return file;
}

}

// Picks the newer of "<stem>.jpg" and "<stem>.png" for a DDS name and rates the DDS beside it
// against the source and any companion. When neither source exists, the choice is returned with an
// empty source name.
ImageLoader::SourceChoice ImageLoader::ChooseSource(const FileLocator* locator, const String& ddsName)
{
    SourceChoice choice;
    const String stem = WithoutExtension(ddsName);
    const String jpegName = stem + ".jpg";
    const String pngName = stem + ".png";
    FoundFile jpeg = Find(locator, jpegName);
    FoundFile png = Find(locator, pngName);
    // A folder on a case-sensitive file system may hold "Stone.JPG" and
    // "stone.png", each with a DDS of its own: a source whose name is the DDS
    // name's but for the case of its extension rules out one that differs more.
    if (jpeg.mExact != png.mExact && jpeg.Exists() && png.Exists())
    {
        (jpeg.mExact ? png : jpeg).mTime = -1;
    }
    if (!jpeg.Exists() && !png.Exists())
    {
        return choice;
    }
    // Times as precise as the file system keeps them; a tie chooses the PNG.
    const bool useJpeg = jpeg.Exists() && (!png.Exists() || jpeg.mTime > png.mTime);
    const FoundFile& source = useJpeg ? jpeg : png;
    choice.mSourceName = useJpeg ? jpegName : pngName;
    // A JPEG takes its alpha from the companion; a PNG carries its own.
    const String companionName = stem + "_alpha.jpg";
    const FoundFile companion = useJpeg ? Find(locator, companionName) : FoundFile();
    if (companion.Exists())
    {
        choice.mCompanionName = companionName;
    }
    // The DDS that counts is the one a conversion writes: beside its source and
    // named from it, exactly.
    Platform::FileStatus dds;
    // The DDS is looked for beside the found source's path, so a DDS elsewhere on the search path
    // does not count.
    if (!Platform::GetFileStatus((WithoutExtension(source.mPath) + ".dds").GetText(), dds))
    {
        choice.mDds = DdsState::Missing;
    }
    else if (dds.mModified < source.mTime || (companion.Exists() && dds.mModified < companion.mTime))
    {
        choice.mDds = DdsState::Outdated;
    }
    else
    {
        choice.mDds = DdsState::UpToDate;
    }
    return choice;
}

// Returns true only when it has renamed the definition to the source, plus the companion as its
// alpha file. That happens when a source exists and the DDS is missing or outdated, or whenever
// force is set, as RepairLoadDDS does.
bool ImageLoader::SelectSource(FileImageDefinition* definition, bool force)
{
    const String ddsName = definition->GetFileName();
    const SourceChoice choice = ChooseSource(mLocator, ddsName);
    if (choice.mSourceName.IsEmpty() || (choice.mDds == DdsState::UpToDate && !force))
    {
        return false;
    }
    if (choice.mDds == DdsState::Outdated)
    {
        GetLog().Info("%s is outdated.", ddsName.GetText());
    }
    else if (choice.mDds == DdsState::Missing)
    {
        GetLog().Info("Could not find '%s'.", ddsName.GetText());
    }

    definition->SetFileName(choice.mSourceName);
    if (!choice.mCompanionName.IsEmpty())
    {
        definition->SetAlphaFileName(choice.mCompanionName);
        GetLog().Info("Loading '%s' and '%s' instead of '%s'.", choice.mSourceName.GetText(),
            choice.mCompanionName.GetText(), ddsName.GetText());
    }
    else
    {
        GetLog().Info("Loading '%s'instead of '%s'.", choice.mSourceName.GetText(), ddsName.GetText());
    }
    return true;
}

// Decodes one file into image. A file read ahead is taken out of mPreread, so it serves one
// decode; a file that could not be read ahead reports failure without being read again. Both kinds
// of buffer are freed with std::free below.
bool ImageLoader::loadIlImageFromFile(const String& name, PixelImage& image)
{
    LogDebug("loadIlImageFromFile: %s", name.GetText());
    char* data = nullptr;
    int size = 0;
    const auto preread = std::find_if(mPreread.begin(), mPreread.end(),
        [&name](const PrereadFile& file) { return file.mName == name; });
    const bool reserved = preread != mPreread.end();
    bool read = false;
    if (reserved)
    {
        read = preread->mData != nullptr;
        data = preread->mData.release();
        size = preread->mSize;
        mPreread.erase(preread);
    }
    else
    {
        // The lock serialises the loaders' use of the locator.
        ImageLibraryLock lock;
        read = mLocator->LoadFile(name, data, size);
    }
    if (!read)
    {
        GetLog().Error("can not read file '%s'", name.GetText());
        return false;
    }
    LogDebug("%i bytes read", size);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    ImageSourceInfo info;
    std::string error;
    // Files read ahead were already counted by ReadAhead, so only the others add their decoding
    // bytes to what the reservation holds.
    if (mMemory && !reserved && ImageSource::Inspect(bytes, std::size_t(size), info, error))
    {
        // The file and its pixels, which ReadAhead could not foresee.
        mMemory->Hold(mMemory->GetBytes() + GetDecodingBytes(info, std::size_t(size)),
            std::size_t(info.mWidth) * std::size_t(info.mHeight));
    }
    // mRows is handed to this decode and cleared, so no later decode in the same load receives it.
    const bool decoded = ImageDecoder::Decode(bytes, static_cast<std::size_t>(size), image, error,
        ImageSource::MaximumSide, std::exchange(mRows, nullptr));
    LogDebug("image loaded");
    std::free(data);
    if (!decoded)
    {
        // Extends the error when the file on disk has a plain image signature although its search
        // path is scrambled.
        if (IsPlainUnderScrambledEntry(mLocator, name))
        {
            error += " once descrambled (it is a plain image file, but files under a scrambled search path are read "
                     "as scrambled data)";
        }
        GetLog().Error("can not load image %s, il error: %s", name.GetText(), error.c_str());
        return false;
    }
    return true;
}

// Returns the pixel count from a file's header without decoding it. It returns 0 for archive
// entries, for unfound or unopened files and for unrecognised headers.
std::size_t ImageLoader::PeekPixels(const FileLocator* locator, const String& name)
{
    // A header mostly sits in the first block; a JPEG may carry up to 64 KiB of
    // metadata segments before its frame header, which are read only then.
    constexpr std::size_t FirstBytes = 4096;
    constexpr std::size_t HeaderBytes = 65536 + 1024;
    String path;
    bool scrambled = false;
    if (!FileLocator::GetArchiveName(name).IsEmpty() || !locator->FindFile(name, path, scrambled))
    {
        return 0;
    }
    std::FILE* file = System::Fopen(path.GetText(), "rb");
    if (!file)
    {
        return 0;
    }
    const auto head = std::make_unique_for_overwrite<char[]>(HeaderBytes);
    std::size_t size = 0;
    const auto peek = [&](std::size_t count)
    {
        std::rewind(file);
        size = std::fread(head.get(), 1, count, file);
        if (scrambled)
        {
            ScrambleFileData(name, head.get(), int(size));
        }
        return ImageSource::PeekPixels(reinterpret_cast<const std::uint8_t*>(head.get()), size);
    };
    std::size_t pixels = peek(FirstBytes);
    // The longer read happens only when the first block came back full, so a 3000-byte file
    // without a recognised header is not read twice.
    if (pixels == 0 && size == FirstBytes)
    {
        pixels = peek(HeaderBytes);
    }
    System::Fclose(file);
    return pixels;
}

// Reads the first 8 bytes as stored, without descrambling, and reports whether they carry an image
// signature; archive entries and files on plain paths give false.
bool ImageLoader::IsPlainUnderScrambledEntry(FileLocator* locator, const String& name)
{
    String path;
    bool scrambled = false;
    if (!FileLocator::GetArchiveName(name).IsEmpty() || !locator->FindFile(name, path, scrambled) || !scrambled)
    {
        return false;
    }
    std::uint8_t head[8] = {};
    std::FILE* file = System::Fopen(path.GetText(), "rb");
    const std::size_t size = file ? std::fread(head, 1, sizeof(head), file) : 0;
    System::Fclose(file);
    return ImageSource::HasSignature(head, size);
}

// Three cases: only an alpha file gives its luminance; only a colour file gives that image; both
// give the colour image with the alpha merged in. With both, when unmergedAlpha is passed the
// alpha is handed out unmerged for WriteDds to merge later.
bool ImageLoader::LoadFileImage(const FileImageDefinition* definition, PixelImage& image, PixelImage* unmergedAlpha)
{
    const String& fileName = definition->GetFileName();
    const String& alphaFileName = definition->GetAlphaFileName();
    GetLoadingLog().Debug("loading image file='%s', alpha='%s'", fileName.GetText(), alphaFileName.GetText());
    if (fileName.IsEmpty())
    {
        if (alphaFileName.IsEmpty())
        {
            GetLog().Error("bad FileImageDefinition! image file='%s', alpha='%s'", fileName.GetText(),
                alphaFileName.GetText());
            return false;
        }
        PixelImage alpha;
        if (!loadIlImageFromFile(alphaFileName, alpha))
        {
            return false;
        }
        image = alpha.ToLuminance();
        return true;
    }

    PixelImage colour;
    if (!loadIlImageFromFile(fileName, colour))
    {
        return false;
    }
    if (!alphaFileName.IsEmpty())
    {
        // The alpha can go only onto 3- or 4-channel colour.
        if (colour.mChannels != 3 && colour.mChannels != 4)
        {
            GetLog().Error("could not apply alpha channel to '%s', format not compatible", fileName.GetText());
            return false;
        }
        PixelImage alpha;
        if (!loadIlImageFromFile(alphaFileName, alpha))
        {
            return false;
        }
        const bool fits = alpha.mWidth == colour.mWidth && alpha.mHeight == colour.mHeight;
        if (!fits || (!unmergedAlpha && !colour.MergeAlpha(alpha)))
        {
            GetLog().Error("could not apply alpha channel to '%s', image dimensions different", fileName.GetText());
            return false;
        }
        if (unmergedAlpha)
        {
            *unmergedAlpha = std::move(alpha);
        }
    }
    image = std::move(colour);
    return true;
}

// A DDS name is loaded as a DDS unless a source must be converted first. Any other name, or a
// source left after a failed conversion, is decoded, scaled and turned into an Image.
// RepairLoadDDS's result is not needed: image stays null when it fails.
SmartPointer<Image> ImageLoader::LoadStaticImage(FileImageDefinition* definition, bool buildMipmaps)
{
    definition->NormalizeNames();
    if (HasSuffix(definition, ".DDS"))
    {
        // A failed conversion goes on with the source the definition names now.
        if (!SelectSource(definition, false) || SaveDds(definition))
        {
            SmartPointer<Image> image;
            if (!LoadDds(definition, image))
            {
                static_cast<void>(RepairLoadDDS(definition, image));
            }
            return image;
        }
    }

    PixelImage image;
    if (!LoadFileImage(definition, image))
    {
        return nullptr;
    }
    int width = image.mWidth;
    int height = image.mHeight;
    // A slice source is converted to RGBA and scaled to its target size when the sizes differ, and
    // it gets no mipmaps here; GetSlice builds the levels of each slice.
    if (SlicedFileImageDefinition* sliced = DynamicCast<SlicedFileImageDefinition>(definition))
    {
        if (width != sliced->GetTargetWidth() || height != sliced->GetTargetHeight())
        {
            image = image.ToRgba();
            width = std::max(sliced->GetTargetWidth(), 1);
            height = std::max(sliced->GetTargetHeight(), 1);
        }
        buildMipmaps = false;
    }
    else
    {
        // The clamp keeps the shift defined for an int: 1024 x 512 with 2 omitted becomes 256 x
        // 128, and 4 x 2 with 3 omitted becomes 1 x 1.
        const int omit = std::clamp(mMipmapsToOmit, 0, 31);
        width = std::max(width >> omit, 1);
        height = std::max(height >> omit, 1);
    }
    if (width != image.mWidth || height != image.mHeight)
    {
        image.mPixels = ImageBuffer(DownscaleFilter::Scale(image.mPixels.data(), image.mWidth, image.mHeight,
            image.mChannels, width, height));
        image.mWidth = width;
        image.mHeight = height;
    }
    return CreateImageFromIl(image, buildMipmaps);
}

// The source image is loaded once with mipmaps and cached on the source definition; later slices
// of it reuse the cached image.
SmartPointer<Image> ImageLoader::LoadSlicedImage(SlicedImageDefinition* definition)
{
    SlicedFileImageDefinition* source = definition->GetSource();
    if (!source)
    {
        return nullptr;
    }
    if (!source->GetCachedImage())
    {
        SmartPointer<Image> image = LoadStaticImage(source, true);
        if (!image)
        {
            return nullptr;
        }
        source->SetCachedImage(image);
    }
    return GetSlice(source->GetCachedImage(), definition);
}

// Copies a width x height rectangle at the definition's X and Y out of level 0 of an RGB888 or
// RGBA8888 image. Parts outside the image stay zero, and sizes beyond MaximumSide are refused
// before any allocation.
SmartPointer<Image> ImageLoader::GetSlice(const Image* image, const SlicedImageDefinition* definition)
{
    const int format = image->GetFormat();
    if (format != Image::RGB888 && format != Image::RGBA8888)
    {
        GetLog().Error("ImageLoader::GetSlice failed, image %s has unsupported format", image->GetName().GetText());
        return nullptr;
    }
    const int width = definition->GetWidth();
    const int height = definition->GetHeight();
    if (width <= 0 || height <= 0 || width > ImageSource::MaximumSide || height > ImageSource::MaximumSide)
    {
        GetLog().Error("ImageLoader::GetSlice failed, slice %d x %d of image %s out of range", width, height,
            image->GetName().GetText());
        return nullptr;
    }

    const std::size_t bytesPerPixel = format == Image::RGB888 ? 3 : 4;
    const std::size_t rowBytes = std::size_t(width) * bytesPerPixel;
    const std::size_t size = rowBytes * std::size_t(height);
    unsigned char* slice = static_cast<unsigned char*>(Allocate(size));
    std::memset(slice, 0, size);
    const unsigned char* source = image->GetData(0);
    const std::int64_t sourceWidth = image->GetWidth(0);
    const std::int64_t sourceHeight = image->GetHeight(0);
    // The columns of the rectangle that lie inside the image.
    const std::int64_t firstColumn = std::max<std::int64_t>(definition->GetX(), 0);
    // 64-bit sums keep X + width from overflowing. For a 100-wide image, X = -10 and width 50,
    // columns 0 to 40 are copied to slice column 10.
    const std::int64_t endColumn = std::min<std::int64_t>(std::int64_t(definition->GetX()) + width, sourceWidth);
    for (int row = 0; source && row < height && firstColumn < endColumn; ++row)
    {
        const std::int64_t sourceRow = std::int64_t(definition->GetY()) + row;
        if (sourceRow < 0 || sourceRow >= sourceHeight)
        {
            continue;
        }
        std::memcpy(slice + std::size_t(row) * rowBytes
                + std::size_t(firstColumn - definition->GetX()) * bytesPerPixel,
            source + (std::size_t(sourceRow) * std::size_t(sourceWidth) + std::size_t(firstColumn)) * bytesPerPixel,
            std::size_t(endColumn - firstColumn) * bytesPerPixel);
    }

    SmartPointer<Image> result =
        new Image(format, width, height, Mipmaps::CountLevels(width, height), nullptr, true);
    result->SetData(0, slice);
    HalveLevels(*result, int(bytesPerPixel));
    return result;
}

SmartPointer<Image> ImageLoader::CreateImageFromIl(const PixelImage& image, bool buildMipmaps)
{
    // Four channels give RGBA8888, three give RGB888, and any other count gives L8.
    const int format = image.mChannels == 4 ? Image::RGBA8888 : image.mChannels == 3 ? Image::RGB888 : Image::L8;
    // With one level, HalveLevels below does nothing.
    const int levelCount = buildMipmaps ? Mipmaps::CountLevels(image.mWidth, image.mHeight) : 1;
    SmartPointer<Image> result = new Image(format, image.mWidth, image.mHeight, levelCount, nullptr, buildMipmaps);
    result->SetData(0, CopyToBuffer(image.mPixels.data(), image.mPixels.size()));
    HalveLevels(*result, image.mChannels);
    return result;
}

unsigned char* ImageLoader::HalveImage(const unsigned char* pixels, int width, int height, int bytesPerPixel)
{
    // Mipmaps' vector is copied into an Allocate block, the same kind of buffer level 0 gets.
    const std::vector<std::uint8_t> half = Mipmaps::HalveImage(pixels, width, height, bytesPerPixel);
    return CopyToBuffer(half.data(), half.size());
}

// Returns whether the DDS was written. A DXT5 choice clears the alpha file name, whether or not
// the write succeeded, because that DDS carries the alpha itself.
bool ImageLoader::SaveDds(FileImageDefinition* definition)
{
    DdsJob job;
    if (!PrepareDds(definition, job))
    {
        return false;
    }
    const bool written = WriteDds(job);
    if (job.mFormat == DxtFormat::Dxt5)
    {
        definition->SetAlphaFileName(String());
    }
    return written;
}

// Reads the plain source files into mPreread, so that the decode later reads nothing, and grows
// the reservation by the larger of the decoding bytes and the DDS job's peak. Returns the main
// image's pixel count, 0 when its header could not be inspected.
std::size_t ImageLoader::ReadAhead(const FileImageDefinition* definition, ImageMemoryBudget::Reservation& memory)
{
    const String& fileName = definition->GetFileName();
    const String& alphaFileName = definition->GetAlphaFileName();
    // Only plain files: finding and reading one touches nothing the locator
    // keeps, so it needs no lock (an archive's entry is read under the lock, by
    // PrepareDds, as ever).
    std::size_t decoding = 0;
    ImageSourceInfo sources[2];
    for (int i = 0; i < 2; ++i)
    {
        const String& name = i == 0 ? fileName : alphaFileName;
        if (name.IsEmpty() || !FileLocator::GetArchiveName(name).IsEmpty())
        {
            continue;
        }
        // An entry is kept even when the read fails (mData stays null), so the decode reports that
        // name as unreadable.
        PrereadFile& file = mPreread.emplace_back();
        file.mName = name;
        char* data = nullptr;
        if (mLocator->LoadFile(name, data, file.mSize))
        {
            file.mData.reset(data);
        }
        std::string error;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.mData.get());
        if (file.mData && ImageSource::Inspect(bytes, std::size_t(file.mSize), sources[i], error))
        {
            decoding += GetDecodingBytes(sources[i], std::size_t(file.mSize));
        }
    }
    const bool alphaOnly = fileName.IsEmpty();
    const ImageSourceInfo& image = alphaOnly ? sources[1] : sources[0];
    const ImageSourceInfo& alpha = sources[1];
    const std::size_t pixels = std::size_t(image.mWidth) * std::size_t(image.mHeight);
    // With no colour file the alpha file is the image itself, treated as one channel with nothing
    // to merge.
    const std::size_t alphaBytes = alphaOnly ? 0 : std::size_t(alpha.mWidth) * std::size_t(alpha.mHeight)
        * std::size_t(alpha.mChannels);
    const std::size_t job = pixels == 0 ? 0
        : GetPeakBytes(pixels, alphaOnly ? 1 : image.mChannels, alphaBytes);
    memory.Grow(std::max(decoding, job), pixels);
    return pixels;
}

// Decodes the source for conversion into job and renames the definition to the DDS target. It
// returns false when decoding fails or when no folder was found to write into. mMemory and mRows
// point into this call only for the duration of LoadFileImage.
bool ImageLoader::PrepareDds(FileImageDefinition* definition, DdsJob& job, ImageMemoryBudget::Reservation* memory)
{
    const String sourceName = definition->GetFileName();
    job.mTargetName = WithoutExtension(sourceName) + ".dds";
    String sourcePath;
    // A source read from an archive has no folder to write the DDS into.
    const bool found = mLocator->FindFile(sourceName, sourcePath, job.mScrambled);
    if (found)
    {
        job.mFinalPath = WithoutExtension(sourcePath) + ".dds";
        job.mFile = std::make_unique<DdsFile>(job.mFinalPath, job.mTargetName, job.mScrambled);
    }
    mMemory = memory;
    // The DdsFile is handed to the decoder only for a source of one file; with an alpha file, the
    // rows are not ready until the merge.
    mRows = definition->GetAlphaFileName().IsEmpty() ? job.mFile.get() : nullptr;
    const bool loaded = LoadFileImage(definition, job.mImage, &job.mAlpha);
    mMemory = nullptr;
    mRows = nullptr;
    if (!loaded)
    {
        job.mFile.reset();
        return false;
    }
    // Renamed before the found check, so even an unsavable source leaves the definition naming the
    // DDS.
    definition->SetFileName(job.mTargetName);
    if (!found)
    {
        GetLog().Error("ImageLoader: Could not save '%s'.", job.mTargetName.GetText());
        return false;
    }

    if (memory)
    {
        const PixelImage& image = job.mImage;
        memory->Hold(GetPeakBytes(image.GetPixelCount(), image.mChannels, job.mAlpha.mPixels.size()),
            image.GetPixelCount());
    }
    return true;
}

// Merges any alpha, picks the compression format and writes the mip chain to a temporary file,
// which Commit puts in place. False when the compression or the commit fails.
bool ImageLoader::WriteDds(DdsJob& job, ImageMemoryBudget::Reservation* memory)
{
    // A temporary file of an earlier converter that never reached its rename; left
    // alone when it is the DDS of a source named like a temporary file.
    const String temporaryStem = WithoutExtension(job.mFinalPath) + "_tmp";
    // A size of 0 or more means the temporary DDS exists.
    if (System::GetFileSize((temporaryStem + ".dds").GetText()) >= 0
        && System::GetFileTime((temporaryStem + ".jpg").GetText()) < 0
        && System::GetFileTime((temporaryStem + ".png").GetText()) < 0)
    {
        static_cast<void>(System::RemoveFile((temporaryStem + ".dds").GetText()));
    }
    // Temporary files of a conversion of this target that was killed.
    Platform::FileReplacement::RemoveAbandoned(job.mFinalPath.GetText());

    if (!job.mAlpha.mPixels.empty())
    {
        // LoadFileImage checked that it fits.
        static_cast<void>(job.mImage.MergeAlpha(job.mAlpha));
        job.mAlpha = PixelImage();
        if (memory)
        {
            // The merge held the most; the chain holds less.
            memory->Hold(GetPeakBytes(job.mImage.GetPixelCount(), job.mImage.mChannels, 0),
                job.mImage.GetPixelCount());
        }
    }
    job.mFormat = DdsWriter::ChooseFormat(job.mImage);
    // Written beside the target as it is compressed and renamed over it, under
    // the target's own name even where another spelling of it exists.
    if (!job.mFile)
    {
        job.mFile = std::make_unique<DdsFile>(job.mFinalPath, job.mTargetName, job.mScrambled);
    }
    std::string error;
    // The image is moved into the chain, so job.mImage is empty afterwards.
    const bool compressed = job.mFile->Write(Mipmaps::BuildChain(std::move(job.mImage)), job.mFormat, error);
    if (compressed || !job.mFile->WasTaken())
    {
        GetLog().Info("Saving '%s'", job.mFinalPath.GetText());
    }
    if (!compressed || !job.mFile->Commit())
    {
        GetLog().Error("ImageLoader: Could not save '%s'.", job.mFinalPath.GetText());
        return false;
    }
    return true;
}

// Reads a DDS under the lock and parses it with the loader's compression, size and omission
// settings; non-DDS names return false with image unchanged. The read buffer is freed after
// parsing.
bool ImageLoader::LoadDds(FileImageDefinition* definition, SmartPointer<Image>& image)
{
    if (!HasSuffix(definition, ".DDS"))
    {
        return false;
    }
    image = nullptr;
    const String& fileName = definition->GetFileName();
    GetLoadingLog().Debug("loading dds image file='%s', alpha='%s'", fileName.GetText(),
        definition->GetAlphaFileName().GetText());
    char* data = nullptr;
    int size = 0;
    bool read = false;
    {
        // The lock serialises the loaders' use of the locator.
        ImageLibraryLock lock;
        read = mLocator->LoadFile(fileName, data, size);
    }
    if (!read)
    {
        GetLog().Error("could not load file %s", fileName.GetText());
        return false;
    }
    const bool parsed = ParseDdsImage(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
        image, mKeepCompressed, mMaximumSize, mMipmapsToOmit);
    if (parsed && image)
    {
        image->SetName(definition->GetName());
    }
    else
    {
        GetLog().Error("could not load dds %s", fileName.GetText());
    }
    std::free(data);
    return parsed;
}

// A second attempt after LoadDds failed: it forces a conversion when a source exists, and
// otherwise retries the same DDS; image stays null when the attempt fails.
bool ImageLoader::RepairLoadDDS(FileImageDefinition* definition, SmartPointer<Image>& image)
{
    image = nullptr;
    GetLog().Info("ImageLoader::RepairLoadDDS: %s", definition->GetFileName().GetText());
    if (!HasSuffix(definition, ".DDS"))
    {
        return false;
    }
    if (SelectSource(definition, true))
    {
        GetLog().Info("ImageLoader::RepairLoadDDS: reconvert");
        if (!SaveDds(definition))
        {
            return false;
        }
    }
    else
    {
        GetLog().Info("ImageLoader::RepairLoadDDS: retry loading old corrupt dds");
    }
    return LoadDds(definition, image);
}

LogChannel& ImageLoader::GetLog()
{
    // Made on first use and never freed, so no static destructor can run while another thread
    // still logs.
    static LogChannel* sChannel = new LogChannel("imageloader", 0);
    return *sChannel;
}

LogChannel& ImageLoader::GetLoadingLog()
{
    static LogChannel* sChannel = new LogChannel("loading", 2);
    return *sChannel;
}

}
