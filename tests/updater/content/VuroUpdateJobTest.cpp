#include "updater/content/VuroUpdateJob.h"

#include "updater/content/FileTransfer.h"

#include "HttpFixtureServer.h"
#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

using Updater::VuroUpdateJob;
using UpdaterTest::HttpFixtureServer;
using Wm3::String;

namespace
{

using UpdaterTest::Md5Text;

using UpdaterTest::ContentKeyText;

// A content service on loopback: the reply at the service's path and the files
// below "cdn/", both as the service sends them (the reply and ".xml" files
// scrambled by the key text). The content path is "vuro", the edition "eu1".
class VuroUpdateJobTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    VuroUpdateJobTest()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY"})
        {
            unsetenv(name);
        }
        Serve("scene.xml", UpdaterTest::Scrambled(ContentKeyText, mBanner));
        Serve(mPixelsName, "pixels");
        Serve(mGlowName, "glow");
    }

    void Serve(const std::string& name, const std::string& bytes)
    {
        UpdaterTest::WriteFile(Directory() / "root/cdn" / name, bytes);
    }
    std::string Url(const std::string& name) const { return "http://" + mServer.GetAddress() + "/cdn/" + name; }
    std::string Line(const std::string& hash, const std::string& name) const { return hash + " " + Url(name) + "\r\n"; }
    // The usual list: the banner and two textures.
    std::string Reply() const
    {
        return Line(Md5Text(mBanner), "scene.xml") + Line(Md5Text("pixels"), mPixelsName) +
            Line(Md5Text("glow"), mGlowName);
    }

    void WriteReply(const std::string& reply)
    {
        UpdaterTest::WriteFile(Directory() / "root/Service/update.asmx/GetUpdateFile",
            UpdaterTest::Scrambled(ContentKeyText, reply));
    }
    // Runs a job until it finishes; fails the test after 20 seconds.
    std::unique_ptr<VuroUpdateJob> Run(const std::string& query = "", std::int64_t runLimit = 1 << 30)
    {
        const std::string address = "http://" + mServer.GetAddress() + "/Service/update.asmx/GetUpdateFile" + query;
        auto job = std::make_unique<VuroUpdateJob>(
            String(address.c_str()), "vuro", "g", "eu1", ContentKeyText.c_str(), runLimit);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!job->Step())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the job did not finish";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return job;
    }

    // The file as the content directory stores it: scrambled by its path there.
    std::string Stored(const std::string& name, const std::string& bytes) const
    {
        return UpdaterTest::Scrambled("vuro/EU1/" + name, bytes);
    }
    std::map<std::string, std::string> ContentFiles() const
    {
        const std::filesystem::path folder = Directory() / "vuro/EU1";
        return std::filesystem::exists(folder) ? UpdaterTest::FileDigests(folder)
                                               : std::map<std::string, std::string>();
    }
    std::map<std::string, std::string> StoredFiles(const std::map<std::string, std::string>& plain) const
    {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : plain)
        {
            files[name] = UpdaterTest::ShortDigest(Stored(name.substr(name.rfind('/') + 1), bytes));
        }
        return files;
    }

    HttpFixtureServer mServer{Directory() / "root"};
    const std::string mBanner = "<banners><banner name=\"a\"/></banners>";
    const std::string mPixelsName = Md5Text("pixels") + ".dds";
    const std::string mGlowName = Md5Text("glow") + ".tga";
};

}

TEST_F(VuroUpdateJobTest, PostsDownloadsChecksAndMovesTheListedFiles)
{
    UpdaterTest::WriteFile("ProfileConfig.xml", "<profiles><profile><player nickname=\"Ana B\" password=\"p\"/></profile>"
                                                "<profile><player nickname=\"cy\" password=\"\"/></profile>"
                                                "<profile><player nickname=\"d&amp;e\" password=\"q\"/></profile>"
                                                "</profiles>");
    // A name that would leave the content directory is refused; the rest goes on.
    const std::string reply = Reply() + ". " + Url("..") + "\r..\\..\\evil " + Url("..\\..\\evil.dds") + "\r";
    WriteReply(reply);
    std::unique_ptr<VuroUpdateJob> job = Run("?site=7");
    EXPECT_EQ(job->GetState(), VuroUpdateJob::Done) << job->GetErrorText().GetText();
    EXPECT_STREQ(job->ShowError().GetText(), "");
    EXPECT_EQ(job->GetToDownload(), 3);
    EXPECT_EQ(job->GetDone(), 3);

    EXPECT_EQ(mServer.PostBodies(), std::vector<std::string>{"game=g&edition=eu1&profiles=Ana%20B,d%26e&site=7"});
    std::vector<std::string> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "POST /Service/update.asmx/GetUpdateFile?site=7");
    std::vector<std::string> downloads = {"GET /cdn/" + mPixelsName, "GET /cdn/" + mGlowName, "GET /cdn/scene.xml"};
    std::sort(requests.begin() + 1, requests.end());
    std::sort(downloads.begin(), downloads.end());
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()), downloads);

    // In place, stored scrambled by their final path; "new/" left empty.
    EXPECT_EQ(ContentFiles(), StoredFiles({{"banners.xml", mBanner}, {mPixelsName, "pixels"}, {mGlowName, "glow"}}));
    EXPECT_TRUE(std::filesystem::is_empty(Directory() / "vuro/EU1/new"));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "evil.dds"));
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_NE(std::find(log.begin(), log.end(), "Parsing Error: . " + Url("..")), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Parsing Error: ..\\..\\evil " + Url("..\\..\\evil.dds")), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "download file: " + Url(mPixelsName)), log.end());

    // Up to date: the next run asks and downloads nothing.
    job = Run();
    EXPECT_EQ(job->GetState(), VuroUpdateJob::Done);
    EXPECT_EQ(job->GetToDownload(), 0);
    EXPECT_EQ(mServer.Requests().size(), 5u);
}

TEST_F(VuroUpdateJobTest, FilesAnInterruptedRunStagedCorrectlyAreMovedWithoutADownload)
{
    UpdaterTest::WriteFile("vuro/EU1/new/" + mPixelsName, Stored(mPixelsName, "pixels"));
    UpdaterTest::WriteFile("vuro/EU1/new/" + mGlowName, Stored(mGlowName, "glow"));
    UpdaterTest::WriteFile("vuro/EU1/banners.xml", Stored("banners.xml", mBanner));
    WriteReply(Reply());
    std::unique_ptr<VuroUpdateJob> job = Run();
    EXPECT_EQ(job->GetState(), VuroUpdateJob::Done);
    EXPECT_EQ(job->GetToDownload(), 0);
    EXPECT_EQ(mServer.Requests().size(), 1u);
    EXPECT_EQ(ContentFiles(), StoredFiles({{"banners.xml", mBanner}, {mPixelsName, "pixels"}, {mGlowName, "glow"}}));

    // One staged file right, one not there: only the missing one is fetched.
    std::filesystem::remove_all(Directory() / "vuro");
    UpdaterTest::WriteFile("vuro/EU1/new/" + mPixelsName, Stored(mPixelsName, "pixels"));
    UpdaterTest::WriteFile("vuro/EU1/banners.xml", Stored("banners.xml", mBanner));
    job = Run();
    EXPECT_EQ(job->GetState(), VuroUpdateJob::Done);
    EXPECT_EQ(job->GetToDownload(), 1);
    const std::vector<std::string> requests = mServer.Requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()),
        (std::vector<std::string>{"POST /Service/update.asmx/GetUpdateFile", "GET /cdn/" + mGlowName}));
    EXPECT_EQ(ContentFiles(), StoredFiles({{"banners.xml", mBanner}, {mPixelsName, "pixels"}, {mGlowName, "glow"}}));
}

TEST_F(VuroUpdateJobTest, RepliesAndListsAreCapped)
{
    // A list past 4096 entries is cut there.
    std::string reply = Reply();
    for (int i = 0; i < 4096; ++i)
    {
        const std::string hash = Md5Text("extra " + std::to_string(i));
        reply += Line(hash, hash + ".dds");
    }
    Updater::ContentHashList list("vuro", "");
    list.Parse(String(reply.c_str()));
    EXPECT_EQ(list.GetQuantity(), 4096);
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        std::vector<std::string>{"Parsing Error: more than 4096 files listed, the rest is ignored"});

    // A reply above 1 MiB, or a file above 64 MiB, brings nothing. The file is
    // sparse, so it costs no disk, but the test server reads it whole for each of
    // the transfer's three attempts: about a second.
    WriteReply(Reply() + std::string(1 << 20, '\r'));
    EXPECT_EQ(std::string(Run()->ShowError().GetText()), "VURO ERROR: update failed!\n\nCould not get VURO update info.");
    WriteReply(Reply());
    std::filesystem::resize_file(Directory() / "root/cdn" / mGlowName, (64 << 20) + 1);
    EXPECT_EQ(std::string(Run()->ShowError().GetText()),
        "VURO ERROR: update failed!\n\ndownload error: " + Url(mGlowName) + "\n\rCould not download all files.");
}

TEST_F(VuroUpdateJobTest, FailuresLeaveTheContentDirectoryAndSayWhy)
{
    struct Case
    {
        const char* mWhat;
        std::function<void()> mBreak;
        std::string mError;
    };
    const Case cases[] = {
        {"a missing file", [this] { std::filesystem::remove(Directory() / "root/cdn" / mGlowName); },
            "download error: " + Url(mGlowName) + "\n\rCould not download all files."},
        {"a file that differs from its hash", [this] { Serve(mGlowName, "gloom"); },
            "Wrong hashes or missing files:\n\r" + mGlowName},
        {"no reply", [this] { std::filesystem::remove_all(Directory() / "root/Service"); },
            "Could not get VURO update info."},
    };
    for (const Case& item : cases)
    {
        std::filesystem::remove_all(Directory() / "vuro");
        Serve(mGlowName, "glow");
        WriteReply(Reply());
        item.mBreak();
        std::unique_ptr<VuroUpdateJob> job = Run();
        EXPECT_EQ(job->GetState(), VuroUpdateJob::Failed) << item.mWhat;
        EXPECT_EQ(std::string(job->ShowError().GetText()), "VURO ERROR: update failed!\n\n" + item.mError)
            << item.mWhat;
        // What arrived whole waits in "new/" for the next run.
        for (const auto& [name, digest] : ContentFiles())
        {
            EXPECT_EQ(name.rfind("new/", 0), 0u) << item.mWhat << ": " << name;
        }
    }
}

// Nothing stays in "new/" that failed its check or that the list no longer names,
// run after run: only files of the list that match it wait there.
TEST_F(VuroUpdateJobTest, WhatFailsItsCheckNeverStaysInTheStagingFolder)
{
    const std::string unlisted = Md5Text("unlisted") + ".dds";
    // Left by earlier runs: a file of the list that is wrong, one no list names.
    UpdaterTest::WriteFile("vuro/EU1/new/" + mPixelsName, "wrong pixels");
    UpdaterTest::WriteFile("vuro/EU1/new/" + unlisted, Stored(unlisted, "unlisted"));
    Serve(mGlowName, "gloom");
    WriteReply(Reply());
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const std::unique_ptr<VuroUpdateJob> job = Run();
        EXPECT_EQ(job->GetState(), VuroUpdateJob::Failed);
        EXPECT_EQ(std::string(job->GetErrorText().GetText()), "Wrong hashes or missing files:\n\r" + mGlowName);
        // The two that matched wait for the next run; the one that did not is gone.
        EXPECT_EQ(ContentFiles(),
            StoredFiles({{"new/banners.xml", mBanner}, {"new/" + mPixelsName, "pixels"}}));
    }
    // Once everything is in place, nothing is left waiting.
    Serve(mGlowName, "glow");
    UpdaterTest::WriteFile("vuro/EU1/new/" + unlisted, Stored(unlisted, "unlisted"));
    EXPECT_EQ(Run()->GetState(), VuroUpdateJob::Done);
    EXPECT_EQ(Run()->GetState(), VuroUpdateJob::Done);
    EXPECT_EQ(ContentFiles(), StoredFiles({{"banners.xml", mBanner}, {mPixelsName, "pixels"}, {mGlowName, "glow"}}));
}

// A run downloads at most its limit of bytes, every attempt counted: a file that
// would pass what is left is refused as its length is announced, and once nothing
// is left no file is asked for.
TEST_F(VuroUpdateJobTest, ARunDownloadsNoMoreThanItsLimit)
{
    std::string reply;
    for (int i = 0; i < 3; ++i)
    {
        const std::string bytes(1000, static_cast<char>('a' + i));
        const std::string name = Md5Text(bytes) + ".dds";
        Serve(name, bytes);
        reply += Line(Md5Text(bytes), name);
    }
    WriteReply(reply);
    // A limit of exactly one file's reply, headers included, leaves nothing for the
    // other two: they are not asked for.
    Updater::FileTransfer probe;
    char* data = nullptr;
    int length = 0;
    ASSERT_TRUE(probe.Fetch(String(Url(Md5Text(std::string(1000, 'a')) + ".dds").c_str()), String(), data, length));
    const std::int64_t oneFile = probe.GetReceivedCount();
    struct Case
    {
        std::int64_t mLimit;
        std::size_t mRequests;
        std::string mError;
    };
    const Case cases[] = {
        {1000, 1, "download limit of 1000 bytes reached: 2 files not downloaded"},
        {1500, 3, "download error: "},
        {oneFile, 1, "download limit of " + std::to_string(oneFile) + " bytes reached: 2 files not downloaded"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mLimit);
        std::filesystem::remove_all(Directory() / "vuro");
        const std::size_t asked = mServer.Requests().size();
        const std::unique_ptr<VuroUpdateJob> job = Run("", test.mLimit);
        EXPECT_EQ(job->GetState(), VuroUpdateJob::Failed);
        EXPECT_NE(std::string(job->GetErrorText().GetText()).find(test.mError), std::string::npos)
            << job->GetErrorText().GetText();
        EXPECT_EQ(mServer.Requests().size() - asked, 1 + test.mRequests);
        EXPECT_EQ(ContentFiles().size(), 1u);
    }
}

// Addresses and names from the list reach the error text, and with it a message
// box, escaped as the log escapes them.
TEST_F(VuroUpdateJobTest, NamesFromTheListReachTheErrorTextEscaped)
{
    const std::string hash = Md5Text("listed");
    // The updater asks for the name percent-encoded; the server has a file so named.
    Serve(hash + ".d%1B[2Jds", "not what was listed");
    const std::string missing = "http://" + mServer.GetAddress() + "/cdn\x1b]0;owned\x07/" + hash + ".dds";
    WriteReply(hash + " " + Url(hash + ".d\x1b[2Jds") + "\r\n" + hash + " " + missing + "\r\n");
    std::unique_ptr<VuroUpdateJob> job = Run();
    EXPECT_EQ(std::string(job->GetErrorText().GetText()),
        "download error: http://" + mServer.GetAddress() + "/cdn\\x1b]0;owned\\x07/" + hash +
            ".dds\n\rCould not download all files.");

    WriteReply(hash + " " + Url(hash + ".d\x1b[2Jds") + "\r\n");
    job = Run();
    EXPECT_EQ(std::string(job->GetErrorText().GetText()), "Wrong hashes or missing files:\n\r" + hash + ".d\\x1b[2Jds");

    // The genuine file, which cannot take its place: a folder has its name.
    Serve(hash + ".d%1B[2Jds", "listed");
    std::filesystem::create_directories(Directory() / "vuro/EU1" / (hash + ".d\x1b[2Jds"));
    job = Run();
    const std::string escaped = hash + ".d\\x1b[2Jds";
    EXPECT_EQ(std::string(job->GetErrorText().GetText()),
        "Could not move file: vuro/EU1/new/" + escaped + " to vuro/EU1/" + escaped);
}

// The banner description names the other files: it takes its place last, and not
// at all when another file could not, so the old description stays whole.
TEST_F(VuroUpdateJobTest, TheBannerDescriptionMovesLastAndOnlyWhenTheRestDid)
{
    const std::string oldBanner = "<banners><banner name=\"old\"/></banners>";
    UpdaterTest::WriteFile("vuro/EU1/banners.xml", Stored("banners.xml", oldBanner));
    // A folder where a texture is to go: that file cannot take its place.
    std::filesystem::create_directories(Directory() / "vuro/EU1" / mPixelsName);
    WriteReply(Reply());
    const std::unique_ptr<VuroUpdateJob> job = Run();
    EXPECT_EQ(job->GetState(), VuroUpdateJob::Failed);
    EXPECT_EQ(std::string(job->GetErrorText().GetText()),
        "Could not move file: vuro/EU1/new/" + mPixelsName + " to vuro/EU1/" + mPixelsName +
            "\n\rNot moved while other files failed: banners.xml");
    EXPECT_EQ(ContentFiles(), StoredFiles({{"banners.xml", oldBanner}, {mGlowName, "glow"},
                                  {"new/banners.xml", mBanner}, {"new/" + mPixelsName, "pixels"}}));
}

// Wherever the list puts the banner description, and whichever other file cannot
// take its place, the description stays the old one. The texture's and the
// picture's names (extensions of three and four letters) lie on either side of
// the banner's in the list's table order.
TEST_F(VuroUpdateJobTest, TheBannerDescriptionWaitsForEveryOtherFileWhereverItIsListed)
{
    const std::string oldBanner = "<banners><banner name=\"old\"/></banners>";
    const std::string photoName = Md5Text("photo") + ".jpeg";
    Serve(photoName, "photo");
    const std::string banner = Line(Md5Text(mBanner), "scene.xml");
    const std::string texture = Line(Md5Text("pixels"), mPixelsName);
    const std::string picture = Line(Md5Text("photo"), photoName);
    struct Case
    {
        const char* mWhere;
        std::string mReply;
        std::string mFailing;
    };
    const Case cases[] = {
        {"first, the texture failing", banner + texture + picture, mPixelsName},
        {"in the middle, the texture failing", texture + banner + picture, mPixelsName},
        {"last, the texture failing", texture + picture + banner, mPixelsName},
        {"first, the picture failing", banner + texture + picture, photoName},
        {"in the middle, the picture failing", texture + banner + picture, photoName},
        {"last, the picture failing", texture + picture + banner, photoName},
    };
    const std::map<std::string, std::string> files = {{mPixelsName, "pixels"}, {photoName, "photo"}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhere);
        std::filesystem::remove_all(Directory() / "vuro");
        UpdaterTest::WriteFile("vuro/EU1/banners.xml", Stored("banners.xml", oldBanner));
        // A folder where the file is to go: it cannot take its place.
        std::filesystem::create_directories(Directory() / "vuro/EU1" / test.mFailing);
        WriteReply(test.mReply);
        const std::unique_ptr<VuroUpdateJob> job = Run();
        EXPECT_EQ(job->GetState(), VuroUpdateJob::Failed);
        EXPECT_EQ(std::string(job->GetErrorText().GetText()),
            "Could not move file: vuro/EU1/new/" + test.mFailing + " to vuro/EU1/" + test.mFailing +
                "\n\rNot moved while other files failed: banners.xml");
        std::map<std::string, std::string> expected = {{"banners.xml", oldBanner}, {"new/banners.xml", mBanner}};
        for (const auto& [name, bytes] : files)
        {
            expected[name == test.mFailing ? "new/" + name : name] = bytes;
        }
        EXPECT_EQ(ContentFiles(), StoredFiles(expected));
    }
}

// The bytes of replies cut short count toward the run's limit like those of files
// that arrived: what a failing file's attempts took is not there for the files
// after it, and once they took it all, no other file is asked for.
TEST_F(VuroUpdateJobTest, TheAttemptsOfAFailingFileCountTowardTheLimit)
{
    const std::string later(1000, 'l');
    const std::string laterName = Md5Text(later) + ".dds";
    Serve(laterName, later);
    struct Case
    {
        const char* mWhat;
        std::size_t mCutLength;
        std::int64_t mLimit;
        // How many times the later file is asked for, and whether it arrives.
        std::size_t mLaterRequests;
        bool mLaterArrives;
    };
    // A cut attempt brings its header (about 110 bytes) and half the file: three at
    // 1000 bytes leave about 650 of 2500, two at 60 bytes pass 250.
    const Case cases[] = {
        {"they leave enough", 1000, 4000, 1, true},
        {"they leave too little for the later file", 1000, 2500, 1, false},
        {"they take it all", 60, 250, 0, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        std::filesystem::remove_all(Directory() / "vuro");
        const std::string cut(test.mCutLength, 'c');
        const std::string cutName = Md5Text(cut) + ".dds";
        Serve(cutName, cut);
        // Every reply to the file is cut short.
        const std::string cutUrl = "http://" + mServer.GetAddress() + "/_truncate/cdn/" + cutName;
        WriteReply(Md5Text(cut) + " " + cutUrl + "\r\n" + Line(Md5Text(later), laterName));
        const std::size_t asked = mServer.Requests().size();
        const std::unique_ptr<VuroUpdateJob> job = Run("", test.mLimit);
        EXPECT_EQ(job->GetState(), VuroUpdateJob::Failed);

        std::vector<std::string> requests(3, "GET /_truncate/cdn/" + cutName);
        requests.insert(requests.begin(), "POST /Service/update.asmx/GetUpdateFile");
        requests.insert(requests.end(), test.mLaterRequests, "GET /cdn/" + laterName);
        const std::vector<std::string> all = mServer.Requests();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(asked), all.end()), requests);
        std::string error = "download error: " + cutUrl + "\n\r";
        if (test.mLaterRequests == 0)
        {
            error += "download limit of " + std::to_string(test.mLimit) + " bytes reached: 1 files not downloaded\n\r";
        }
        else if (!test.mLaterArrives)
        {
            error += "download error: " + Url(laterName) + "\n\r";
        }
        EXPECT_EQ(std::string(job->GetErrorText().GetText()), error + "Could not download all files.");
        EXPECT_EQ(std::filesystem::exists(Directory() / "vuro/EU1/new" / laterName), test.mLaterArrives);
    }
}
