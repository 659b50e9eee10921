#pragma once

#include "foundation/core/String.h"
#include "updater/content/ContentHashList.h"
#include "updater/content/FileTransfer.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace Updater
{

// Brings a directory of advertising content up to the content service's list, one
// step at a time: posts the request (game, edition and the players' nicknames),
// reads the scrambled reply into the list, compares the local files with it,
// downloads what differs into "new/" below the content directory (files that an
// interrupted run left there correct are kept), checks them and moves them into
// place. Content files are stored scrambled by their path in the content
// directory; the reply and downloaded ".xml" files come scrambled by the key text.
//
// Content directory: the content path + "/" + the edition in upper case + "/".
// The service's reply may bring at most MaxReplySize bytes and list at most
// ContentHashList::MaxEntries files, each of at most MaxFileSize bytes, and a run
// may download at most its limit of bytes in all; a larger reply or file brings no
// data, and once the limit is spent no file is asked for. Nothing stays in "new/"
// but files of the current list that match it: one that does not is removed.
// Names and addresses from the list reach the error text escaped (EscapeControls).
// The files move into place one by one, each replaced whole, the banner
// description last and only once every other file has moved: a failure leaves
// the old description, which names none of the new files.
class VuroUpdateJob
{
public:
    enum State
    {
        Starting = 0,
        WaitingForReply = 1,
        ReplyRead = 2,
        Comparing = 3,
        Downloading = 4,
        Moving = 5,
        Done = 6,
        Failed = 7
    };

    // The profile file whose nicknames the request names, in the current directory.
    static constexpr const char* ProfileFileName = "ProfileConfig.xml";
    static constexpr const char* StagingFolder = "new/";
    static constexpr std::int64_t MaxReplySize = 1 << 20;
    static constexpr std::int64_t MaxFileSize = 64 << 20;

    VuroUpdateJob(const Wm3::String& serviceAddress, const Wm3::String& contentPath, const Wm3::String& game,
        const Wm3::String& edition, const Wm3::String& keyText, std::int64_t runLimit);
    virtual ~VuroUpdateJob();
    VuroUpdateJob(const VuroUpdateJob&) = delete;
    VuroUpdateJob& operator=(const VuroUpdateJob&) = delete;

    // One step, in which a transfer may wait for data and read while it comes until
    // the given time (by default it reads what has arrived); true once the job has
    // finished (Done or Failed).
    bool Step(std::chrono::steady_clock::time_point until = {});
    // "VURO ERROR: update failed!\n\n" and the error lines, or empty without error.
    Wm3::String ShowError() const;

    int GetState() const { return mState; }
    int GetToDownload() const { return mToDownload; }
    int GetDone() const { return mDone; }
    int GetFailures() const { return mFailures; }
    const Wm3::String& GetContentDirectory() const { return mContentDirectory; }
    const Wm3::String& GetStagingDirectory() const { return mStagingDirectory; }
    const Wm3::String& GetErrorText() const { return mErrorText; }

private:
    void PostRequest();
    bool ReadReply(std::chrono::steady_clock::time_point until);
    bool CompareHashes();
    bool DownloadFiles(std::chrono::steady_clock::time_point until);
    bool MoveFiles();
    // Writes a downloaded file into the staging directory, stored as the content
    // directory will hold it.
    void StageFile(const ContentEntry& entry, char* bytes, int length);
    // Removes from "new/" every file the staging list does not name, and those it
    // found wrong in its last check.
    void CleanStagingDirectory();
    // Moves the staged file into place; false with the error text's line.
    bool MoveFile(const ContentEntry& entry);
    // Every addition after the first follows "\n\r".
    void AddError(const Wm3::String& text);
    void Fail(const Wm3::String& text);

    FileTransfer mTransfer;
    int mState = Starting;
    Wm3::String mServiceAddress;
    int mToDownload = 0;
    int mLastStarted = -1;
    int mDone = 0;
    int mFailures = 0;
    std::int64_t mRunLimit;
    std::int64_t mDownloaded = 0;
    std::vector<ContentEntry> mDownloadList;
    Wm3::String mContentDirectory;
    Wm3::String mStagingDirectory;
    ContentHashList mCurrentList;
    ContentHashList mStagingList;
    Wm3::String mGame;
    Wm3::String mEdition;
    Wm3::String mKeyText;
    Wm3::String mErrorText;
};

}
