#include "imaging/DecodeAhead.h"

#include "foundation/services/System.h"
#include "foundation/services/WorkerPool.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/ImageSource.h"
#include "platform/Files.h"
#include "system/FileLocator.h"
#include "system/ScrambleFileData.h"

#include <algorithm>
#include <cstdio>

namespace Wm3
{

namespace
{

// Bytes per pixel of the larger image that the images in flight may hold.
constexpr std::size_t BytesPerPixel = 8;

// A smaller image is compressed before a decode ahead would have got going.
constexpr std::size_t SmallestPixelsInFlight = std::size_t(1) << 16;

// The whole file, read without a word; false when it cannot be read whole.
bool ReadQuietly(const String& path, std::size_t size, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = System::Fopen(path.GetText(), "rb");
    if (!file)
    {
        return false;
    }
    bytes.resize(size);
    const bool read = std::fread(bytes.data(), 1, size, file) == size && std::fgetc(file) == EOF;
    System::Fclose(file);
    return read;
}

}

void DecodeAhead::Start(const FileLocator* locator, const String& ddsName, std::size_t bytesInFlight,
    std::size_t pixelsInFlight)
{
    Wait();
    DecodeAhead& self = Get();
    {
        std::lock_guard<std::mutex> guard(self.mLock);
        self.mDecoded.clear();
        self.mLocator = locator;
    }
    if (WorkerPool::Get().GetThreadCount() > 1 && pixelsInFlight >= SmallestPixelsInFlight)
    {
        self.mThread = std::thread(&DecodeAhead::Run, &self, locator, ddsName, bytesInFlight, pixelsInFlight);
    }
}

void DecodeAhead::Wait()
{
    DecodeAhead& self = Get();
    if (self.mThread.joinable())
    {
        self.mThread.join();
    }
}

void DecodeAhead::Stop()
{
    Wait();
    DecodeAhead& self = Get();
    std::lock_guard<std::mutex> guard(self.mLock);
    self.mDecoded.clear();
}

bool DecodeAhead::Take(const FileLocator* locator, const String& name, PixelImage& image, int& size)
{
    DecodeAhead& self = Get();
    std::lock_guard<std::mutex> guard(self.mLock);
    for (auto decoded = self.mDecoded.begin(); decoded != self.mDecoded.end(); ++decoded)
    {
        if (self.mLocator != locator || decoded->mName != name)
        {
            continue;
        }
        String path;
        bool scrambled = false;
        Platform::FileStatus status;
        const bool unchanged = locator->FindFile(name, path, scrambled) && path == decoded->mPath
            && Platform::GetFileStatus(path.GetText(), status) && status == decoded->mStatus;
        if (unchanged)
        {
            image = std::move(decoded->mImage);
            size = int(decoded->mStatus.mSize);
        }
        self.mDecoded.erase(decoded);
        return unchanged;
    }
    return false;
}

DecodeAhead& DecodeAhead::Get()
{
    // Never destroyed: its thread is always joined by the conversion that waits
    // for it.
    static DecodeAhead* decodeAhead = new DecodeAhead;
    return *decodeAhead;
}

void DecodeAhead::Run(const FileLocator* locator, String ddsName, std::size_t bytesInFlight,
    std::size_t pixelsInFlight)
{
    const ImageLoader::SourceChoice choice = ImageLoader::ChooseSource(locator, ddsName);
    if (choice.mSourceName.IsEmpty() || choice.mDds == ImageLoader::DdsState::UpToDate)
    {
        return;
    }
    std::vector<String> names = {choice.mSourceName};
    if (!choice.mCompanionName.IsEmpty())
    {
        names.push_back(choice.mCompanionName);
    }

    std::vector<Decoded> decoded(names.size());
    std::vector<std::vector<std::uint8_t>> files(names.size());
    std::size_t needed = 0;
    std::size_t largest = pixelsInFlight;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        Decoded& entry = decoded[i];
        entry.mName = names[i];
        bool scrambled = false;
        ImageSourceInfo info;
        std::string error;
        if (!FileLocator::GetArchiveName(names[i]).IsEmpty() || !locator->FindFile(names[i], entry.mPath, scrambled)
            || !Platform::GetFileStatus(entry.mPath.GetText(), entry.mStatus)
            || !ReadQuietly(entry.mPath, std::size_t(entry.mStatus.mSize), files[i]))
        {
            return;
        }
        if (scrambled)
        {
            ScrambleFileData(names[i], reinterpret_cast<char*>(files[i].data()), int(files[i].size()));
        }
        if (!ImageSource::Inspect(files[i].data(), files[i].size(), info, error))
        {
            return;
        }
        const std::size_t pixels = std::size_t(info.mWidth) * std::size_t(info.mHeight);
        needed += files[i].size() + pixels * std::size_t(info.mDecodeBytesPerPixel);
        largest = std::max(largest, pixels);
    }
    if (bytesInFlight + needed > BytesPerPixel * largest)
    {
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        std::string error;
        if (!ImageDecoder::Decode(files[i].data(), files[i].size(), decoded[i].mImage, error))
        {
            return;
        }
        files[i] = std::vector<std::uint8_t>();
    }
    std::lock_guard<std::mutex> guard(mLock);
    mDecoded = std::move(decoded);
}

}
