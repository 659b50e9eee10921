/*
 * Runs the singleton's own thread, which walks the DDS names in order, reads the source and
 * companion of each DDS that needs converting, and decodes them into mDecoded while the converting
 * thread calls Take for each name. One mutex guards all shared state, and one condition variable
 * signals every change. mDone and mReached mark where the thread and the conversion are, and
 * mClaimed and mWaitingFor mark places the conversion decodes itself or waits on. The byte
 * counters bound how much the thread may hold. Start always calls Stop first, which joins the
 * thread and resets the shared state.
 */
#include "imaging/DecodeAhead.h"

#include "foundation/services/System.h"
#include "foundation/services/WorkerPool.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/ImageSource.h"
#include "system/FileLocator.h"
#include "system/ScrambleFileData.h"

#include <algorithm>
#include <cstdio>

namespace Wm3
{

namespace
{

// Bytes per pixel of the largest image met that the images held may take.
constexpr std::size_t BytesPerPixel = 8;

// The whole file, read without a word; false when it cannot be read whole.
bool ReadQuietly(const String& path, std::size_t size, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = System::Fopen(path.GetText(), "rb");
    if (!file)
    {
        return false;
    }
    bytes.resize(size);
    // Exactly size bytes must be read, then end of file, so a file that grew after its status was
    // taken fails.
    const bool read = std::fread(bytes.data(), 1, size, file) == size && std::fgetc(file) == EOF;
    System::Fclose(file);
    return read;
}

}

void DecodeAhead::Start(const FileLocator* locator, const std::vector<String>& ddsNames)
{
    Stop();
    // With at most one pool thread no thread starts and mLocator stays null, so Take answers false
    // and SetInFlight does nothing.
    if (WorkerPool::Get().GetThreadCount() <= 1)
    {
        return;
    }
    DecodeAhead& self = Get();
    // The lock is held while the thread starts; Run locks mLock first, so it cannot see the
    // locator or names before they are set.
    std::lock_guard<std::mutex> guard(self.mLock);
    self.mLocator = locator;
    self.mDdsNames = ddsNames;
    self.mThread = std::thread(&DecodeAhead::Run, &self);
}

void DecodeAhead::Stop()
{
    DecodeAhead& self = Get();
    {
        std::lock_guard<std::mutex> guard(self.mLock);
        // Setting mStopping under the lock makes Run's loop checks and its wait predicate see it
        // once notified.
        self.mStopping = true;
    }
    self.mChanged.notify_all();
    if (self.mThread.joinable())
    {
        self.mThread.join();
    }
    std::lock_guard<std::mutex> guard(self.mLock);
    self.mLocator = nullptr;
    self.mDdsNames.clear();
    self.mStopping = false;
    self.mDone = 0;
    self.mReached = 0;
    self.mClaimed = NoOrder;
    self.mDecoded.clear();
    self.mBytesDecoded = 0;
    self.mBytesInFlight = 0;
    self.mLargestPixels = 0;
    self.mConversionDecoding = false;
}

bool DecodeAhead::Take(const FileLocator* locator, const String& ddsName, const String& name, PixelImage& image,
    int& size)
{
    DecodeAhead& self = Get();
    std::unique_lock<std::mutex> lock(self.mLock);
    // Only the locator the walk started with gets images.
    if (!self.mLocator || self.mLocator != locator)
    {
        return false;
    }
    if (self.mClaimed != NoOrder && self.mDdsNames[self.mClaimed] == ddsName)
    {
        // A companion of a DDS name the conversion decodes itself.
        self.mConversionDecoding = true;
        return false;
    }
    // The search starts at mReached, so names already passed over are never matched again; a
    // repeated DDS name matches its first place at or after mReached.
    const auto place = std::find(self.mDdsNames.begin() + std::ptrdiff_t(self.mReached), self.mDdsNames.end(), ddsName);
    if (place != self.mDdsNames.end())
    {
        // The names before are done with; what was decoded for them is dropped.
        self.mReached = std::size_t(place - self.mDdsNames.begin());
        for (auto earlier = self.mDecoded.begin(); earlier != self.mDecoded.end();)
        {
            // Drop erases and answers the next entry, keeping mBytesDecoded in step.
            earlier = earlier->mOrder < self.mReached ? self.Drop(earlier) : earlier + 1;
        }
        if (self.mDone < self.mReached)
        {
            // The thread is still on names before this one: rather than wait for
            // it to come and decode, the conversion decodes it itself, and the
            // thread goes on after it.
            self.mClaimed = self.mReached++;
            // Example: the thread is on place 3 (mDone 3) and the conversion reaches place 5.
            // mClaimed becomes 5 and mReached 6. Then passed() is true for place 3, and Run's next
            // order is lifted to 6.
            self.mConversionDecoding = true;
            self.mChanged.notify_all();
            return false;
        }
        // Here mDone is at least mReached. Waiting until mDone exceeds it means the thread has
        // finished this place, and mWaitingFor lets the thread decode it without waiting for room.
        self.mWaitingFor = self.mReached;
        self.mChanged.notify_all();
        self.mChanged.wait(lock, [&self] { return self.mStopping || self.mDone > self.mWaitingFor; });
        self.mWaitingFor = NoOrder;
    }
    const auto decoded = std::find_if(self.mDecoded.begin(), self.mDecoded.end(),
        [&](const Decoded& entry) { return entry.mOrder == self.mReached && entry.mName == name; });
    // No match means the name is not in the walk, or no image was decoded for this source (too
    // small, unreadable, or failed).
    if (place == self.mDdsNames.end() || decoded == self.mDecoded.end())
    {
        self.mConversionDecoding = true;
        return false;
    }
    String path;
    bool scrambled = false;
    Platform::FileStatus status;
    // The path and file status must equal those recorded when the file was read.
    if (!locator->FindFile(name, path, scrambled) || path != decoded->mPath
        || !Platform::GetFileStatus(path.GetText(), status) || !(status == decoded->mStatus))
    {
        // The file changed since it was read.
        self.Drop(decoded);
        self.mConversionDecoding = true;
        return false;
    }
    image = std::move(decoded->mImage);
    size = int(decoded->mStatus.mSize);
    self.mBytesDecoded -= image.mPixels.size();
    // The taken image's bytes move from the decoded count to the in-flight count, so HasRoom still
    // counts them until SetInFlight replaces the figure.
    self.mBytesInFlight += image.mPixels.size();
    self.mDecoded.erase(decoded);
    self.mChanged.notify_all();
    return true;
}

void DecodeAhead::SetInFlight(std::size_t bytes, std::size_t pixels)
{
    DecodeAhead& self = Get();
    {
        std::lock_guard<std::mutex> guard(self.mLock);
        if (!self.mLocator)
        {
            return;
        }
        // This replaces the in-flight figure rather than adding to it, while mLargestPixels only
        // grows; clearing mConversionDecoding lets HasRoom answer again.
        self.mBytesInFlight = bytes;
        self.mLargestPixels = std::max(self.mLargestPixels, pixels);
        self.mConversionDecoding = false;
    }
    self.mChanged.notify_all();
}

DecodeAhead& DecodeAhead::Get()
{
    // Never destroyed: its thread is joined by Stop, which every walk calls.
    static DecodeAhead* decodeAhead = new DecodeAhead;
    return *decodeAhead;
}

void DecodeAhead::Run()
{
    std::unique_lock<std::mutex> lock(mLock);
    for (std::size_t order = 0;; ++order)
    {
        // The names the conversion has gone past are done with.
        order = std::max(order, mReached);
        if (mStopping || order >= mDdsNames.size())
        {
            break;
        }
        mDone = order;
        const String ddsName = mDdsNames[order];
        // ChooseSource runs unlocked so Take can proceed meanwhile; ddsName was copied under the
        // lock first.
        lock.unlock();
        const ImageLoader::SourceChoice choice = ImageLoader::ChooseSource(mLocator, ddsName);
        lock.lock();
        std::vector<String> names;
        // Only a DDS with a source and not UpToDate is decoded ahead, and its companion only
        // together with that source.
        if (!choice.mSourceName.IsEmpty() && choice.mDds != ImageLoader::DdsState::UpToDate)
        {
            names.push_back(choice.mSourceName);
        }
        if (!names.empty() && !choice.mCompanionName.IsEmpty())
        {
            names.push_back(choice.mCompanionName);
        }
        auto passed = [&] { return mStopping || order < mReached; };
        for (const String& name : names)
        {
            if (passed())
            {
                break;
            }
            lock.unlock();
            Source source;
            const bool readable = Read(name, source);
            lock.lock();
            // An unreadable or small source ends this DDS name's work, so its companion is not
            // decoded either.
            if (!readable || source.mPixels < MinimumPixels)
            {
                break;
            }
            mChanged.wait(lock,
                [&] { return passed() || mWaitingFor == order || HasRoom(source.mHeld, source.mPixels); });
            if (passed())
            {
                break;
            }
            lock.unlock();
            Decoded decoded;
            std::string error;
            const bool done = ImageDecoder::Decode(source.mBytes.data(), source.mBytes.size(), decoded.mImage, error);
            // The file bytes are released before relocking; they counted only in the room check
            // through mHeld.
            source.mBytes = std::vector<std::uint8_t>();
            lock.lock();
            if (!done)
            {
                // The conversion reads this DDS's sources itself.
                break;
            }
            decoded.mOrder = order;
            decoded.mName = name;
            decoded.mPath = source.mPath;
            decoded.mStatus = source.mStatus;
            mBytesDecoded += decoded.mImage.mPixels.size();
            // Each decoded image can raise the largest pixel count, which widens the bound HasRoom
            // allows.
            mLargestPixels = std::max(mLargestPixels, decoded.mImage.GetPixelCount());
            mDecoded.push_back(std::move(decoded));
        }
        // Raising mDone past this place wakes a Take waiting for it.
        mDone = order + 1;
        mChanged.notify_all();
    }
    // Once the loop ends, mDone covers every place, so any Take still waiting wakes.
    mDone = mDdsNames.size();
    mChanged.notify_all();
}

bool DecodeAhead::Read(const String& name, Source& source) const
{
    bool scrambled = false;
    ImageSourceInfo info;
    std::string error;
    // A name that has an archive name is left to the conversion, as is any file that cannot be
    // found, have its status taken, or be read whole.
    if (!FileLocator::GetArchiveName(name).IsEmpty() || !mLocator->FindFile(name, source.mPath, scrambled)
        || !Platform::GetFileStatus(source.mPath.GetText(), source.mStatus)
        || !ReadQuietly(source.mPath, std::size_t(source.mStatus.mSize), source.mBytes))
    {
        return false;
    }
    if (scrambled)
    {
        ScrambleFileData(name, reinterpret_cast<char*>(source.mBytes.data()), int(source.mBytes.size()));
    }
    if (!ImageSource::Inspect(source.mBytes.data(), source.mBytes.size(), info, error))
    {
        return false;
    }
    source.mPixels = std::size_t(info.mWidth) * std::size_t(info.mHeight);
    // mHeld is the file bytes plus the decoded bytes: a 100000-byte file of 256 x 256 at 4 bytes a
    // pixel gives 100000 + 262144.
    source.mHeld = source.mBytes.size() + source.mPixels * std::size_t(info.mDecodeBytesPerPixel);
    return true;
}

bool DecodeAhead::HasRoom(std::size_t bytes, std::size_t pixels) const
{
    // What the conversion decodes itself is not known until it says.
    if (mConversionDecoding)
    {
        return false;
    }
    const std::size_t held = mBytesInFlight + mBytesDecoded;
    // With nothing held any decode fits, so the first image passes however large. Otherwise, with
    // a largest image of 1000000 pixels the bound is 8000000 bytes: 5000000 held plus 4000000 more
    // waits.
    return held == 0 || held + bytes <= BytesPerPixel * std::max(mLargestPixels, pixels);
}

std::vector<DecodeAhead::Decoded>::iterator DecodeAhead::Drop(std::vector<Decoded>::iterator decoded)
{
    mBytesDecoded -= decoded->mImage.mPixels.size();
    return mDecoded.erase(decoded);
}

}
