/*
 * Runs the content update as a state machine that Step advances one state at a time: posting the
 * request, reading the reply into mCurrentList, comparing, downloading, then moving. mTransfer is
 * shared by the service request and every file download, one at a time. DownloadFiles and
 * ReadReply may each need many Steps, and they signal completion by returning true; a Fail during
 * them has already set Failed, and Step keeps it. mStagingList mirrors the wrong entries of
 * mCurrentList against "new/", and CleanStagingDirectory prunes that folder after each of its
 * checks.
 */
#include "updater/content/VuroUpdateJob.h"

#include "foundation/application/System.h"
#include "platform/Files.h"
#include "system/ScrambleStream.h"
#include "updater/content/ActiveProfile.h"
#include "updater/files/Scrambling.h"
#include "updater/foundation/UrlEncode.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/text/EscapedText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace Updater
{

namespace
{

Wm3::String ContentDirectoryOf(const Wm3::String& contentPath, const Wm3::String& edition)
{
    Wm3::String directory = contentPath;
    // "data" and edition "eu" give "data/EU/"; "data/" keeps its single slash.
    if (directory.IsEmpty() || directory[directory.GetLength() - 1] != '/')
    {
        directory += "/";
    }
    return directory + edition.ToUpper() + "/";
}

// A name or address from the service as a message may carry it.
Wm3::String Escaped(const Wm3::String& text)
{
    return Wm3::String(EscapeControls(text.GetText()).c_str());
}

// Scrambles or descrambles (the same operation) the bytes in place.
void ApplyScrambler(const Wm3::String& key, char* bytes, int length)
{
    Wm3::ScrambleStream(key).Apply(bytes, static_cast<std::size_t>(length));
}

}

VuroUpdateJob::VuroUpdateJob(const Wm3::String& serviceAddress, const Wm3::String& contentPath,
    const Wm3::String& game, const Wm3::String& edition, const Wm3::String& keyText, std::int64_t runLimit)
    : mServiceAddress(serviceAddress), mRunLimit(runLimit),
      mContentDirectory(ContentDirectoryOf(contentPath, edition)),
      mStagingDirectory(mContentDirectory + StagingFolder), mCurrentList(mContentDirectory, mContentDirectory),
      mStagingList(mStagingDirectory, mContentDirectory), mGame(game), mEdition(edition), mKeyText(keyText)
{
}

VuroUpdateJob::~VuroUpdateJob() = default;

bool VuroUpdateJob::Step(std::chrono::steady_clock::time_point until)
{
    switch (mState)
    {
    case Starting:
        PostRequest();
        mState = WaitingForReply;
        break;
    case WaitingForReply:
        // ReadReply may have called Fail, which must not be overwritten by ReplyRead.
        if (ReadReply(until) && mState != Failed)
        {
            mState = ReplyRead;
        }
        break;
    // ReplyRead only passes to Comparing, so parsing and the hash comparison happen in separate
    // Steps.
    case ReplyRead:
        mState = Comparing;
        break;
    case Comparing:
        // CompareHashes answers false when every local file matches, which ends the job as Done
        // with nothing downloaded.
        mState = CompareHashes() ? Downloading : Done;
        break;
    case Downloading:
        if (DownloadFiles(until) && mState != Failed)
        {
            mState = Moving;
        }
        break;
    case Moving:
        mState = MoveFiles() ? Done : Failed;
        break;
    default:
        return true;
    }
    return false;
}

Wm3::String VuroUpdateJob::ShowError() const
{
    return mErrorText.IsEmpty() ? Wm3::String() : Wm3::String("VURO ERROR: update failed!\n\n") + mErrorText;
}

void VuroUpdateJob::PostRequest()
{
    // The nicknames are joined with commas after URL encoding, so a nickname's own commas cannot
    // split it.
    Wm3::String body = "game=" + Wm3::UrlEncode(mGame) + "&edition=" + Wm3::UrlEncode(mEdition) + "&profiles=";
    std::vector<Wm3::String> nicknames;
    ReadActiveProfile(ProfileFileName, nicknames);
    for (std::size_t i = 0; i < nicknames.size(); ++i)
    {
        body += (i > 0 ? "," : "") + Wm3::UrlEncode(nicknames[i]);
    }
    const int query = mServiceAddress.FindChar('?');
    if (query >= 0 && query + 1 < mServiceAddress.GetLength())
    {
        body += "&" + mServiceAddress.GetSubstringFrom(query + 1);
    }
    WriteLog(std::string("download file: ") + mServiceAddress.GetText());
    mTransfer.SetMaxReplySize(MaxReplySize);
    // A bad address leaves the transfer with no attempts, so the first Poll finishes without data
    // and ReadReply fails the job.
    static_cast<void>(mTransfer.Start(mServiceAddress, body));
}

bool VuroUpdateJob::ReadReply(std::chrono::steady_clock::time_point until)
{
    bool ok = false;
    char* data = nullptr;
    int length = 0;
    if (!mTransfer.Poll(ok, data, length, until))
    {
        return false;
    }
    if (!ok)
    {
        Fail("Could not get VURO update info.");
        return true;
    }
    ApplyScrambler(mKeyText, data, length);
    // The text ends at the first NUL byte; when the first byte is NUL, or no NUL occurs, all
    // length bytes are parsed.
    const void* end = data[0] != '\0' ? std::memchr(data, '\0', length) : nullptr;
    const int textLength = end ? static_cast<int>(static_cast<const char*>(end) - data) : length;
    mCurrentList.Parse(Wm3::String(textLength, data));
    return true;
}

bool VuroUpdateJob::CompareHashes()
{
    // Verify fills the wrong entries that the staging list is then given, so it must run first.
    const bool matching = mCurrentList.Verify();
    mStagingList.SetEntries(mCurrentList.GetWrongEntries());
    mDownloadList.clear();
    // This check finds which of the wanted files an earlier run already left correct in "new/".
    const bool staged = mStagingList.Verify();
    CleanStagingDirectory();
    if (matching)
    {
        return false;
    }
    // When every wanted file is already staged, the download list stays empty and DownloadFiles
    // goes straight to its final check.
    if (!staged)
    {
        for (const ContentEntry* entry : mStagingList.GetWrongEntries())
        {
            mDownloadList.push_back(*entry);
        }
    }
    // Counters restart here so a second comparison on the same object starts from the first
    // download entry.
    mToDownload = static_cast<int>(mDownloadList.size());
    mLastStarted = -1;
    mDone = 0;
    mFailures = 0;
    return true;
}

bool VuroUpdateJob::DownloadFiles(std::chrono::steady_clock::time_point until)
{
    // With a 100-byte limit and 100 bytes downloaded, left is 0 and every file not yet fetched
    // counts as a failure.
    const std::int64_t left = mRunLimit - mDownloaded;
    if (mDone < mToDownload && left <= 0)
    {
        const std::string line = "download limit of " + std::to_string(mRunLimit) + " bytes reached: " +
            std::to_string(mToDownload - mDone) + " files not downloaded";
        AddError(line.c_str());
        WriteLog(line);
        mFailures += mToDownload - mDone;
        mDone = mToDownload;
    }
    if (mDone < mToDownload)
    {
        const ContentEntry& entry = mDownloadList[mDone];
        // mLastStarted lags mDone only before a file's first Poll, so Start runs once per file
        // however many Steps its transfer takes.
        if (mLastStarted < mDone)
        {
            ++mLastStarted;
            WriteLog(std::string("download file: ") + entry.mUrl.GetText());
            // A file's attempts may bring what is left of the run's limit.
            mTransfer.SetMaxReplySize(std::min(MaxFileSize, left));
            static_cast<void>(mTransfer.Start(entry.mUrl, Wm3::String()));
        }
        bool ok = false;
        char* data = nullptr;
        int length = 0;
        if (!mTransfer.Poll(ok, data, length, until))
        {
            return false;
        }
        // Every attempt's bytes count, those of refused replies too.
        mDownloaded += mTransfer.GetReceivedCount();
        if (ok)
        {
            StageFile(entry, data, length);
        }
        else
        {
            AddError("download error: " + Escaped(entry.mUrl));
            WriteLog(std::string("download error: ") + entry.mUrl.GetText());
            ++mFailures;
        }
        // Each file ends its Step unless it was the last; then the check below runs in the same
        // call.
        if (++mDone != mToDownload)
        {
            return false;
        }
    }
    // This runs both after the last download and when nothing needed downloading.
    const bool staged = mStagingList.Verify();
    // What failed its check goes: it would stay in "new/" for good.
    CleanStagingDirectory();
    if (mFailures > 0)
    {
        Fail("Could not download all files.");
    }
    else if (!staged)
    {
        Wm3::String text = "Wrong hashes or missing files:";
        for (int i = 0; i < mStagingList.GetWrongNames().GetQuantity(); ++i)
        {
            text += "\n\r" + Escaped(mStagingList.GetWrongNames()[i]);
        }
        Fail(text);
    }
    return true;
}

void VuroUpdateJob::StageFile(const ContentEntry& entry, char* bytes, int length)
{
    // The ".xml" files arrive scrambled by the key text and are opened first; the path scrambling
    // below applies to every file that ShouldScramble selects.
    if (entry.mName.EndsWithNoCase(".xml"))
    {
        ApplyScrambler(mKeyText, bytes, length);
    }
    const Wm3::String contentPath = mContentDirectory + entry.mName;
    // Scrambling uses the final path in the content directory, not the staging path, so the file
    // can be moved without change.
    if (ShouldScramble(contentPath))
    {
        WriteLog(std::string("scrambling file ") + contentPath.GetText());
        ApplyScrambler(contentPath, bytes, length);
    }
    // The content directory is the operator's; names below it are the service's and
    // never leave it.
    std::error_code ignored;
    std::filesystem::create_directories(mContentDirectory.GetText(), ignored);
    // A file that cannot be written is found missing by the check that follows.
    static_cast<void>(StoreFile(mContentDirectory, StagingFolder + entry.mName, bytes, static_cast<std::size_t>(length)));
}

void VuroUpdateJob::CleanStagingDirectory()
{
    // The names are collected first because the staging list's wrong names are looked up once per
    // directory entry.
    std::set<std::string> wrong;
    for (int i = 0; i < mStagingList.GetWrongNames().GetQuantity(); ++i)
    {
        wrong.insert(mStagingList.GetWrongNames()[i].GetText());
    }
    std::error_code error;
    std::vector<std::string> gone;
    // Removal waits for the loop because std::filesystem leaves unspecified whether changes made
    // during iteration are seen; a missing directory yields an empty loop.
    for (const auto& item : std::filesystem::directory_iterator(mStagingDirectory.GetText(), error))
    {
        const std::string name = item.path().filename().string();
        // Subdirectories are kept; a plain file goes when it is unlisted or failed the last check.
        if (!item.is_directory(error) && (wrong.count(name) > 0 || !mStagingList.Find(name.c_str())))
        {
            gone.push_back(item.path().string());
        }
    }
    for (const std::string& path : gone)
    {
        static_cast<void>(Platform::RemoveFile(path));
    }
}

bool VuroUpdateJob::MoveFiles()
{
    // The banner description names the other files: it moves last, and only when
    // they all did.
    std::vector<const ContentEntry*> entries = mCurrentList.GetWrongEntries();
    // stable_partition keeps the other files in list order and puts the banner description after
    // them.
    std::stable_partition(entries.begin(), entries.end(),
        [](const ContentEntry* entry) { return entry->mName != ContentHashList::BannerName; });
    bool moved = true;
    for (const ContentEntry* entry : entries)
    {
        // Reached only when the banner is next and an earlier move failed.
        if (entry->mName == ContentHashList::BannerName && !moved)
        {
            AddError("Not moved while other files failed: " + entry->mName);
            break;
        }
        // MoveFile is called before the && so every other file is still tried after a failure.
        moved = MoveFile(*entry) && moved;
    }
    return moved;
}

bool VuroUpdateJob::MoveFile(const ContentEntry& entry)
{
    const Wm3::String source = mStagingDirectory + entry.mName;
    const Wm3::String destination = mContentDirectory + entry.mName;
    char* bytes = nullptr;
    int size = 0;
    // The copy goes through memory and a whole-file store, and the buffer from Load is released
    // with std::free.
    bool copied = Wm3::System::Load(source.GetText(), bytes, size);
    if (copied)
    {
        copied = StoreFile(mContentDirectory, entry.mName, bytes, static_cast<std::size_t>(size));
        std::free(bytes);
    }
    // The staged copy is removed only after the store succeeded; otherwise it stays for a later
    // run.
    if (copied)
    {
        static_cast<void>(Platform::RemoveFile(source.GetText()));
        return true;
    }
    const Wm3::String line = "Could not move file: " + source + " to " + destination;
    AddError(Escaped(line));
    WriteLog(line.GetText());
    return false;
}

void VuroUpdateJob::AddError(const Wm3::String& text)
{
    // An empty error text gets no separator, so ShowError can test for emptiness.
    if (!mErrorText.IsEmpty())
    {
        mErrorText += "\n\r";
    }
    mErrorText += text;
}

void VuroUpdateJob::Fail(const Wm3::String& text)
{
    AddError(text);
    mState = Failed;
}

}
