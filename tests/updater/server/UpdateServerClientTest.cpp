#include "updater/server/UpdateServerClient.h"

#include "platform/Files.h"
#include "platform/RootedFiles.h"
#include "updater/files/FileHashing.h"
#include "updater/files/InstallJournal.h"
#include "updater/files/Scrambling.h"
#include "updater/network/HttpSettings.h"

#include "HttpFixtureServer.h"
#include "KillAtFileChange.h"
#include "ServedReleases.h"
#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

using Updater::UpdateServerClient;
using Updater::UpdateServerOptions;
using UpdaterTest::HttpFixtureServer;
using UpdaterTest::ServedReleases;
using Wm3::String;

namespace
{

using Files = std::map<std::string, std::string>;

// Writes the files as an installation stores them.
void Install(const std::filesystem::path& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
    {
        UpdaterTest::WriteFile(folder / name,
            Updater::ShouldScramble(String(name.c_str())) ? UpdaterTest::Scrambled(name, bytes) : bytes);
    }
}

void WriteSource(const std::filesystem::path& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
    {
        UpdaterTest::WriteFile(folder / name, bytes);
    }
}

std::string Sha256Text(const std::string& bytes)
{
    const Updater::HashRecord record = Updater::HashBufferSha256(bytes.data(), bytes.size());
    return Updater::HashToHex(&record);
}

bool IsFinal(int state)
{
    return state == 1 || state == 5 || state == 8 || state == 9;
}

// Three releases of a game: r1 starts the chain, r2 changes a.txt, r3 changes
// b.dds and adds c.txt. The installation (the current directory) is at r1.
class UpdateServerClientTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    UpdateServerClientTest()
    {
        UpdateServerClient::ResetRetries();
        ServedReleases::UseTestServerKey();
        for (const char* name : {"http_proxy", "HTTP_PROXY"})
        {
            SetEnvironment(name, nullptr);
        }
        mOptions.mGame = "g";
        mOptions.mPlatform = "pc";
        mOptions.mEdition = "e";
        mOptions.mNoHash = true;
        UpdaterTest::WriteFile("updater", mUpdaterBytes);
        Install(Directory(), mR1);
    }

    ~UpdateServerClientTest() override
    {
        Updater::HttpSettings::Get() = mSavedSettings;
        for (auto saved = mSavedEnvironment.rbegin(); saved != mSavedEnvironment.rend(); ++saved)
        {
            const auto& [name, value] = *saved;
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    }

    void SetEnvironment(const std::string& name, const char* value)
    {
        const char* old = std::getenv(name.c_str());
        mSavedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    }

    void PublishChain(const std::function<std::string(const std::string&)>& editR2 = {})
    {
        Files r2 = mR1;
        r2["a.txt"] = "alpha, second release";
        Files r3 = r2;
        r3["b.dds"] = "DDS bee, third release";
        r3["sub/c.txt"] = "new in the third release";
        WriteSource(mSources / "r1", mR1);
        WriteSource(mSources / "r2", r2);
        WriteSource(mSources / "r3", r3);
        mReleases.Publish("r1", mSources / "r1");
        mReleases.Publish("r2", mSources / "r2", editR2);
        mReleases.Publish("r3", mSources / "r3");
        mR3 = r3;
    }

    // Steps the client until it stops; fails the test after twenty seconds.
    void Run(UpdateServerClient& client)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!client.Step() || !IsFinal(client.GetState()))
        {
            if (IsFinal(client.GetState()))
            {
                return;
            }
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the client did not stop, state " << client.GetState();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::unique_ptr<UpdateServerClient> MakeClient(const std::string& address)
    {
        return std::make_unique<UpdateServerClient>(String(address.c_str()), String("updater"),
            String(mReleases.NewestPath().c_str()), mOptions);
    }

    // The installation's files (the updater, the log and the record aside).
    Files Installed() const
    {
        Files files = UpdaterTest::FileDigests(Directory());
        files.erase("updater");
        files.erase("updater.log");
        files.erase("updater.installed");
        return files;
    }

    // The record of the installed release; empty without one.
    std::string Record() const
    {
        return std::filesystem::exists("updater.installed") ? TestSupport::ReadFile("updater.installed") : "";
    }

    Files Expected(const Files& source) const
    {
        TestSupport::TempDir folder;
        Install(folder.Path(), source);
        return UpdaterTest::FileDigests(folder.Path());
    }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (std::string request : mServer.Requests())
        {
            paths.push_back(request.substr(0, request.find('?')));
        }
        return paths;
    }

    // The releases of the files, r0 on, published as the game's chain.
    ServedReleases PublishReleases(const std::string& game, const std::vector<Files>& files)
    {
        ServedReleases releases(mRoot.Path(), mServer.GetAddress(), "0 host/u", game);
        for (std::size_t release = 0; release < files.size(); ++release)
        {
            const std::string tag = "r" + std::to_string(release);
            WriteSource(mSources / game / tag, files[release]);
            releases.Publish(tag, mSources / game / tag);
        }
        return releases;
    }

    // Makes the installation hold the files and the updater, nothing else.
    void InstallOnly(const Files& files) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(Directory()))
        {
            if (entry.path().filename() != "updater")
            {
                std::filesystem::remove_all(entry.path());
            }
        }
        Install(Directory(), files);
    }

    // A history of releases from a base release: each change makes the next
    // release from the one before. The ahead names hold the next release's bytes
    // already where an installation starts.
    using Change = std::function<void(Files&)>;
    struct History
    {
        const char* mName;
        std::vector<Change> mChanges;
        std::vector<std::string> mAhead;
    };

    enum class Start
    {
        FilesOnly,
        WithRecord
    };

    // Publishes the history as a game of its own and installs each release before
    // the newest in turn, with its record or without: every run ends at the newest
    // release byte for byte, with no file more, and records its number.
    void ExpectEveryStartEndsAtTheNewest(const History& history, Start kind)
    {
        SCOPED_TRACE(history.mName);
        const std::string game = "h" + std::to_string(mGames++);
        const Files base = {{"w.txt", "w0"}, {"x.txt", "x0"}, {"y.txt", "y0"}, {"data/level.txt", "level0"}};
        std::vector<Files> files = {base};
        for (const Change& change : history.mChanges)
        {
            files.push_back(files.back());
            change(files.back());
        }
        const ServedReleases releases = PublishReleases(game, files);
        mOptions.mGame = game.c_str();
        const std::string newestRecord = releases.NewestPath() + " " + std::to_string(files.size() - 1) + "\n";
        for (std::size_t start = 0; start + 1 < files.size(); ++start)
        {
            SCOPED_TRACE(start);
            Files installed = files[start];
            for (const std::string& name : history.mAhead)
            {
                installed[name] = files[start + 1].at(name);
            }
            InstallOnly(installed);
            mOptions.mInstalledUpdateNumber = -1;
            if (kind == Start::WithRecord)
            {
                UpdaterTest::WriteFile("updater.installed", releases.NewestPath() + " " + std::to_string(start) + "\n");
                mOptions.mInstalledUpdateNumber = static_cast<int>(start);
            }
            const auto client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()),
                String("updater"), String(releases.NewestPath().c_str()), mOptions);
            Run(*client);
            EXPECT_EQ(client->GetState(), 8) << UpdaterTest::Narrow(client->GetMessage());
            EXPECT_EQ(Installed(), Expected(files.back()));
            EXPECT_EQ(Record(), newestRecord);
        }
        mOptions.mInstalledUpdateNumber = -1;
    }

    // Histories that the files alone tell apart.
    const History mHistories[4] = {
        {"changed and changed back",
            {[](Files& f) { f["x.txt"] = "x1", f["y.txt"] = "y1"; }, [](Files& f) { f["x.txt"] = "x0"; },
                [](Files& f) { f["w.txt"] = "w3"; }},
            {}},
        {"added and removed",
            {[](Files& f) { f["data/z/z.txt"] = "z1", f["w.txt"] = "w1"; },
                [](Files& f) { f.erase("data/z/z.txt"), f["x.txt"] = "x2"; }},
            {}},
        {"removed and added again",
            {[](Files& f) { f.erase("y.txt"), f["w.txt"] = "w1"; }, [](Files& f) { f["y.txt"] = "y0"; },
                [](Files& f) { f.erase("data/level.txt"); }, [](Files& f) { f["data/level.txt"] = "level4"; }},
            {}},
        {"renamed in case only",
            {[](Files& f) { f["X.txt"] = f["x.txt"], f.erase("x.txt"); },
                [](Files& f) { f["Data/level.txt"] = f["data/level.txt"], f.erase("data/level.txt"); },
                [](Files& f) { f["w.txt"] = "w3"; }},
            {}},
    };
    int mGames = 0;
    const std::string mUpdaterBytes = "updater program, release 1";
    const Files mR1 = {{"a.txt", "alpha"}, {"b.dds", "DDS bee"}, {"game", "\x7f" "ELF game"}};
    Files mR3;
    TestSupport::TempDir mRoot;
    TestSupport::TempDir mSources;
    HttpFixtureServer mServer{mRoot.Path()};
    ServedReleases mReleases{mRoot.Path(), mServer.GetAddress(),
        Sha256Text(mUpdaterBytes) + " " + mServer.GetAddress() + "/g/updater"};
    UpdateServerOptions mOptions;
    Updater::HttpSettings mSavedSettings = Updater::HttpSettings::Get();
    std::vector<std::pair<std::string, std::optional<std::string>>> mSavedEnvironment;
};

}

TEST_F(UpdateServerClientTest, TheChainIsWalkedBackAndOnlyThePacketsInBetweenAreFetched)
{
    PublishChain();
    const auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 8) << UpdaterTest::Narrow(client->GetMessage());
    EXPECT_EQ(client->GetVersionText(), "g.2");
    EXPECT_EQ(client->GetPaketCount(), 2);
    EXPECT_EQ(Installed(), Expected(mR3));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /g/pc/live/e/_main.txt.bin", "GET /g/pc/live/e/r2.txt.bin",
                           "GET /g/pc/live/e/r1.txt.bin", "GET /g/files/r2_patch_pc.qar",
                           "GET /g/files/r3_patch_pc.qar"}));
    // Each release recorded its number as it committed.
    EXPECT_EQ(Record(), "/g/pc/live/e/_main.txt.bin 2\n");
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_LT(std::find(log.begin(), log.end(), "installed update 1"), std::find(log.begin(), log.end(),
        "download " + mServer.GetAddress() + "/g/files/r3_patch_pc.qar"));
    EXPECT_NE(std::find(log.begin(), log.end(), "installed update 2"), log.end());
}

TEST_F(UpdateServerClientTest, AFullPacketThatDiffersIsTheOneQueued)
{
    // r2's changed files arrive in a packet marked full: the packet that brings
    // them is queued, not one of r2's packets that already match.
    PublishChain([](const std::string& text) {
        std::string edited = text;
        const std::size_t kind = edited.find(" patch\r\n");
        return edited.replace(kind, 8, " install\r\n");
    });
    const auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 8) << UpdaterTest::Narrow(client->GetMessage());
    EXPECT_EQ(Installed(), Expected(mR3));
}

// A version file, the newest or an older one, may bring MaxServerDataSize bytes
// and a packet the size its version file lists; a reply without end is cut off
// there and not asked for again.
TEST_F(UpdateServerClientTest, RepliesAboveTheirCapAreCutOffOnce)
{
    PublishChain();
    const std::filesystem::path patch = mReleases.ArchiveFolder() / "r2_patch_pc.qar";
    const std::string listed = std::to_string(std::filesystem::file_size(patch));
    struct Case
    {
        std::filesystem::path mServed;
        std::string mCap;
    };
    const Case cases[] = {
        {mRoot.Path() / mReleases.NewestPath().substr(1), "17079040"},
        {mReleases.VersionFilePath("r2"), "17079040"},
        {patch, listed},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mServed);
        const std::string served = TestSupport::ReadFile(test.mServed);
        const std::size_t asked = mServer.Requests().size();
        std::filesystem::remove(test.mServed);
        UpdaterTest::WriteFile(test.mServed.string() + ".redirect", "/_endless/x");
        const auto client = MakeClient(mServer.GetAddress());
        Run(*client);
        EXPECT_EQ(client->GetState(), 9);
        const std::string url = mServer.GetAddress() +
            std::filesystem::relative(test.mServed, mRoot.Path()).generic_string().insert(0, "/");
        EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()),
            "Couldn't download URL: the reply is larger than its " + test.mCap + " bytes or than memory holds.\n" +
                url);
        const std::vector<std::string> paths = Paths();
        EXPECT_EQ(std::count(paths.begin() + static_cast<std::ptrdiff_t>(asked), paths.end(), "GET /_endless/x"), 1);
        EXPECT_EQ(Installed(), Expected(mR1));
        std::filesystem::remove(test.mServed.string() + ".redirect");
        UpdaterTest::WriteFile(test.mServed, served);
        UpdateServerClient::ResetRetries();
    }
}

TEST_F(UpdateServerClientTest, TamperedDataChangesNothingOnDisk)
{
    PublishChain();
    const Files before = Installed();
    const std::filesystem::path patch = mReleases.ArchiveFolder() / "r2_patch_pc.qar";
    std::string archive = TestSupport::ReadFile(patch);
    archive[archive.size() / 2] ^= 0x20;
    TestSupport::WriteFile(patch, archive);
    auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_NE(UpdaterTest::Narrow(client->GetMessage()).find("\nArchive: r2_patch_pc.qar"), std::string::npos);
    EXPECT_EQ(Installed(), before);

    // A version file with one bit changed decodes to nothing readable.
    const std::filesystem::path newest = mRoot.Path() / mReleases.NewestPath().substr(1);
    std::string served = TestSupport::ReadFile(newest);
    served[200] ^= 0x01;
    TestSupport::WriteFile(newest, served);
    client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(Installed(), before);
    EXPECT_EQ(Paths().back(), "GET /g/pc/live/e/_main.txt.bin");
}

TEST_F(UpdateServerClientTest, OnlyTheUpdaterTheVersionFileNamesIsSaved)
{
    mOptions.mNoHash = false;
    const std::string newUpdater = "updater program, release 2";
    mReleases = ServedReleases(mRoot.Path(), mServer.GetAddress(),
        Sha256Text(newUpdater) + " " + mServer.GetAddress() + "/g/updater.bin");
    PublishChain();
    TestSupport::WriteFile(mRoot.Path() / "g/updater.bin", "updater program, tampered");
    auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "fail down updater");
    EXPECT_EQ(UpdaterTest::FileDigests(Directory()).size(), Installed().size() + 2);

    TestSupport::WriteFile(mRoot.Path() / "g/updater.bin", newUpdater);
    client = MakeClient(mServer.GetAddress());
    Run(*client);
    ASSERT_EQ(client->GetState(), 5) << UpdaterTest::Narrow(client->GetMessage());
    const std::string saved = client->GetUpdaterFileName().GetText();
    // A program: stored as it came, ready to run, beside the installed one and named
    // after it, whatever the version file calls it.
    EXPECT_TRUE(saved.ends_with("_updater")) << saved;
    EXPECT_EQ(saved.find_first_not_of("0123456789abcdef"), saved.find('_')) << saved;
    EXPECT_EQ(TestSupport::ReadFile(Directory() / saved), newUpdater);
    EXPECT_TRUE(Platform::IsExecutableFile(saved));
    EXPECT_EQ(Installed().count("a.txt"), 1u);
}

// A new updater goes to disk as it arrives, within the options' cap: one that
// passes it is cut off once; one of another hash is removed. Neither leaves a file,
// a temporary included.
TEST_F(UpdateServerClientTest, ANewUpdaterIsCappedAndAWrongOneLeavesNothing)
{
    mOptions.mNoHash = false;
    mOptions.mMaxUpdaterSize = 4096;
    mReleases = ServedReleases(mRoot.Path(), mServer.GetAddress(),
        Sha256Text("updater program, release 2") + " " + mServer.GetAddress() + "/g/updater.bin");
    PublishChain();
    struct Case
    {
        const char* mWhat;
        std::string mServed;
        const char* mRedirect;
        std::string mMessage;
    };
    const Case cases[] = {
        {"no end", "", "/_endless/x",
            "Couldn't download URL: the reply is larger than its 4096 bytes or than memory holds.\n" +
                mServer.GetAddress() + "/g/updater.bin"},
        {"one byte above the cap", std::string(4097, 'u'), nullptr,
            "Couldn't download URL: the reply is larger than its 4096 bytes or than memory holds.\n" +
                mServer.GetAddress() + "/g/updater.bin"},
        {"another hash", "updater program, tampered", nullptr, "fail down updater"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        std::filesystem::remove(mRoot.Path() / "g/updater.bin");
        std::filesystem::remove(mRoot.Path() / "g/updater.bin.redirect");
        if (test.mRedirect)
        {
            UpdaterTest::WriteFile(mRoot.Path() / "g/updater.bin.redirect", test.mRedirect);
        }
        else
        {
            UpdaterTest::WriteFile(mRoot.Path() / "g/updater.bin", test.mServed);
        }
        const std::size_t asked = mServer.Requests().size();
        auto client = MakeClient(mServer.GetAddress());
        Run(*client);
        EXPECT_EQ(client->GetState(), 9);
        EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), test.mMessage);
        // The version file, and the updater once (and where it redirects).
        EXPECT_EQ(mServer.Requests().size() - asked, test.mRedirect ? 3u : 2u);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Directory()))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.dds", "game", "updater", "updater.log"}));
        UpdateServerClient::ResetRetries();
    }
}

TEST_F(UpdateServerClientTest, TheRetryBudgetIsSixThreeOfThemThroughTheProxy)
{
    // The server is its own proxy: proxied requests carry the absolute form.
    SetEnvironment("http_proxy", mServer.GetAddress().c_str());
    SetEnvironment("no_proxy", nullptr);
    const auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "no data");
    const std::string proxied = "GET http://" + mServer.GetAddress() + "/g/pc/live/e/_main.txt.bin";
    const std::string direct = "GET /g/pc/live/e/_main.txt.bin";
    EXPECT_EQ(Paths(), (std::vector<std::string>{proxied, proxied, proxied, proxied, direct, direct, direct}));
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_EQ(std::count(log.begin(), log.end(), "retry with proxy"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "retry without proxy"), 3);

    // The budget is the process's: the next client's first failure is one too many.
    SetEnvironment("http_proxy", nullptr);
    const auto next = MakeClient("127.0.0.1:" + std::to_string(HttpFixtureServer::ClosedPort()));
    Run(*next);
    EXPECT_EQ(next->GetState(), 1);
    EXPECT_EQ(UpdaterTest::Narrow(next->GetMessage()), "no connection");
}

TEST_F(UpdateServerClientTest, RepliesThatAreNoVersionFileStopTheClient)
{
    TestSupport::WriteFile(mRoot.Path() / "page/_main.txt.bin", "<!DOCTYPE html><html></html>");
    auto client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()), String("updater"),
        String("/_doctype/x"), mOptions);
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "no data");

    TestSupport::WriteFile(mRoot.Path() / "plain.bin", "not RSA-encoded");
    client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()), String("updater"),
        String("/plain.bin"), mOptions);
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "no data decrypted");
}

TEST_F(UpdateServerClientTest, QueriesCarryTheEncodedIdAndStayOutOfTheLog)
{
    PublishChain();
    mOptions.mInstallation = "id with&and=";
    const auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    const std::vector<std::string> requests = mServer.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_NE(requests[0].find("?r="), std::string::npos);
    EXPECT_TRUE(requests[0].ends_with("&i=id%20with%26and%3D")) << requests[0];
    for (const std::string& entry : UpdaterTest::UpdaterLogEntries())
    {
        EXPECT_EQ(entry.find('?'), std::string::npos) << entry;
    }
}

TEST_F(UpdateServerClientTest, RollBacksAreRefused)
{
    PublishChain();
    mOptions.mInstalledUpdateNumber = 3;
    auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "refused update 2: the installation is at update 3");
    EXPECT_EQ(Paths().size(), 1u);

    // A version file that names itself as its predecessor: a ring.
    mOptions.mInstalledUpdateNumber = -1;
    const std::string text = "MagicVersionFile\r\n0 host/u\r\n4\r\nring.txt.bin\r\n\r\n" + std::string(64, '1') +
                             " host/p.qar 10 patch\r\nmissing.txt\r\n\r\n";
    TestSupport::WriteFile(mRoot.Path() / "ring.txt", text);
    ServedReleases::Encode(mRoot.Path() / "ring.txt", mRoot.Path() / "g/pc/live/e/ring.txt.bin");
    client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()), String("updater"),
        String("/g/pc/live/e/ring.txt.bin"), mOptions);
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "refused update 4: it does not precede update 4");
    EXPECT_EQ(Installed(), Expected(mR1));
}

TEST_F(UpdateServerClientTest, ALocalVersionFileIsReadWithoutDownloads)
{
    PublishChain();
    const std::string text = "MagicVersionFile\r\n0 host/u\r\n4\r\nolder.txt.bin\r\n\r\n" + std::string(64, '1') +
                             " host/p.qar 10 patch\r\nmissing.txt\r\n\r\n";
    UpdaterTest::WriteFile("local.txt", text);
    mOptions.mLocalFile = "local.txt";
    auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 8);
    EXPECT_EQ(client->GetVersionText(), "g.4");
    EXPECT_TRUE(mServer.Requests().empty());
    // A local version file is no release of the server's: nothing is recorded.
    EXPECT_EQ(Record(), "");

    mOptions.mLocalFile = "absent.txt";
    client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "local file not found: absent.txt");
}

TEST_F(UpdateServerClientTest, BadPacketAddressesAreRefused)
{
    const std::string text = "MagicVersionFile\r\n0 host/u\r\n1 /bad.txt.bin " + UpdaterTest::ZeroHash +
                             "\r\n\r\nPaketSha256 " + UpdaterTest::ZeroHash + "\r\n" + std::string(64, '1') +
                             " nohostorpath 10 patch\r\nmissing.txt\r\n\r\n";
    TestSupport::WriteFile(mRoot.Path() / "bad.txt", text);
    ServedReleases::Encode(mRoot.Path() / "bad.txt", mRoot.Path() / "bad.txt.bin");
    const auto client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()),
        String("updater"), String("/bad.txt.bin"), mOptions);
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "Couldn't download URL: bad format.\nnohostorpath");
}

// Whoever serves the packets can solve for the XOR hash: with 300 listed files an
// archive that replaces one of them and picks the others' contents passes it. The
// strong hash of line 4 refuses that archive before a file is written. A version
// file of an older release tool, without the binding and the strong hashes, is
// refused unless the options allow an older release tool; then its packets are
// taken on the XOR hash alone, and the log says so.
TEST_F(UpdateServerClientTest, AnArchiveForgedToTheXorHashIsRefusedByTheStrongHash)
{
    Files release;
    for (int i = 0; i < 299; ++i)
    {
        release["data/f" + std::to_string(i) + ".dds"] = "file " + std::to_string(i);
    }
    release["bin/tool.exe"] = "the released tool";
    WriteSource(mSources / "r1", release);
    mReleases.Publish("r1", mSources / "r1");
    UpdaterTest::WriteFile("chosen", "the attacker's tool");
    const std::filesystem::path archive = mReleases.ArchiveFolder() / "r1_install_pc_01.qar";
    const std::string command = UpdaterTest::PythonProgram() + " '" +
        UpdaterTest::DataPath("forge_packet.py").string() + "' '" + mReleases.PlainVersionFilePath("r1").string() +
        "' r1_install_pc_01.qar bin/tool.exe chosen '" + archive.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove("chosen");
    const Files before = Installed();

    auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), "wrong paket hash\nArchive: r1_install_pc_01.qar");
    EXPECT_EQ(Installed(), before);

    // The same release from an older tool.
    const std::filesystem::path older = mRoot.Path() / "older.txt";
    UpdaterTest::WriteFile(older,
        ServedReleases::OlderReleaseTool(TestSupport::ReadFile(mReleases.PlainVersionFilePath("r1"))));
    ServedReleases::Encode(older, mRoot.Path() / mReleases.NewestPath().substr(1));
    client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()),
        "refused update 0: it comes from an older release tool, which this installation does not allow");
    EXPECT_EQ(Installed(), before);

    mOptions.mAllowOldReleaseTool = true;
    client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 8) << UpdaterTest::Narrow(client->GetMessage());
    EXPECT_EQ(TestSupport::ReadFile("bin/tool.exe"), "the attacker's tool");
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_NE(std::find(log.begin(), log.end(),
                  "version 0 comes from an older release tool: its packets are checked by the XOR hash only, so "
                  "such releases should be served over https"),
        log.end());
}

// A link of the chain installs when its version file is bound (the newest) or named
// by a bound file (an older one) and has the strong hashes. Otherwise it installs
// only where no newer file is bound and the options allow an older release tool;
// below a bound newest file the walk ends there and the newest release's packets
// install whole, whatever the options say. The releases come from three tools:
// "older" (neither binding nor strong hashes), "strong" (strong hashes, no binding)
// and "bound" (this release mode). The installation is at the first release.
TEST_F(UpdateServerClientTest, ALinkInstallsOnlyWhenItIsKnownAndStrongOrAllowed)
{
    using Edit = std::function<std::string(const std::string&)>;
    const Edit older = ServedReleases::OlderReleaseTool;
    const Edit strongOnly = ServedReleases::WithoutBinding;
    const Edit bound;
    enum class Outcome
    {
        Chain,
        NewestWhole,
        Refused
    };
    struct Case
    {
        std::vector<Edit> tools;
        bool allowed;
        Outcome outcome;
        const char* refusal;
    };
    const Case cases[] = {
        // A strong link that a bound file names.
        {{older, strongOnly, bound}, false, Outcome::Chain, nullptr},
        // A strong link whose newer neighbour is not bound, below a bound file.
        {{older, strongOnly, strongOnly, bound}, false, Outcome::NewestWhole, nullptr},
        // An older tool's link below a bound file, whatever the options say.
        {{older, older, bound}, true, Outcome::NewestWhole, nullptr},
        {{older, older, older, bound}, false, Outcome::NewestWhole, nullptr},
        // The same below a bound file, but the newest file is an older tool's: there
        // is no bound release to take whole.
        {{older, older, bound, older}, true, Outcome::Refused,
            "refused update 1: it comes from an older release tool, but update 2 does not"},
        // A chain of older tools.
        {{older, older, strongOnly}, false, Outcome::Refused,
            "refused update 2: it comes from an older release tool, which this installation does not allow"},
        {{older, older, strongOnly}, true, Outcome::Chain, nullptr},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& test = cases[index];
        SCOPED_TRACE(index);
        const std::string game = "c" + std::to_string(index);
        ServedReleases releases(mRoot.Path(), mServer.GetAddress(), "0 host/u", game);
        Files files = mR1;
        for (std::size_t release = 0; release < test.tools.size(); ++release)
        {
            files["data/r" + std::to_string(release) + ".txt"] = "release " + std::to_string(release);
            const std::string tag = "r" + std::to_string(release);
            WriteSource(mSources / game / tag, files);
            releases.Publish(tag, mSources / game / tag, test.tools[release]);
        }
        std::filesystem::remove_all("data");
        Files first = mR1;
        first["data/r0.txt"] = "release 0";
        Install(Directory(), first);
        const Files before = Installed();
        mOptions.mGame = game.c_str();
        mOptions.mAllowOldReleaseTool = test.allowed;
        const std::size_t asked = mServer.Requests().size();
        const auto client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()),
            String("updater"), String(releases.NewestPath().c_str()), mOptions);
        Run(*client);
        if (test.outcome == Outcome::Refused)
        {
            EXPECT_EQ(client->GetState(), 9);
            EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()), test.refusal);
            EXPECT_EQ(Installed(), before);
            continue;
        }
        EXPECT_EQ(client->GetState(), 8) << UpdaterTest::Narrow(client->GetMessage());
        EXPECT_EQ(Installed(), Expected(files));
        // Taken whole, the newest release brings every file it does not share with
        // the installation; no older release's packet is fetched.
        const std::string newest = "r" + std::to_string(test.tools.size() - 1) + "_";
        std::vector<std::string> archives;
        const std::vector<std::string> paths = Paths();
        for (auto path = paths.begin() + static_cast<std::ptrdiff_t>(asked); path != paths.end(); ++path)
        {
            if (path->ends_with(".qar"))
            {
                archives.push_back(path->substr(path->rfind('/') + 1));
            }
        }
        const bool onlyNewest = std::all_of(archives.begin(), archives.end(),
            [&](const std::string& archive) { return archive.starts_with(newest); });
        EXPECT_EQ(onlyNewest, test.outcome == Outcome::NewestWhole) << testing::PrintToString(archives);
    }
}

// The updater that a version file names is fetched only from a bound version file,
// or where the options allow an older release tool.
TEST_F(UpdateServerClientTest, OnlyABoundVersionFileRenewsTheUpdater)
{
    mOptions.mNoHash = false;
    mReleases = ServedReleases(mRoot.Path(), mServer.GetAddress(),
        Sha256Text("updater program, release 2") + " " + mServer.GetAddress() + "/g/updater.bin");
    WriteSource(mSources / "r1", mR1);
    mReleases.Publish("r1", mSources / "r1", ServedReleases::OlderReleaseTool);
    TestSupport::WriteFile(mRoot.Path() / "g/updater.bin", "updater program, release 2");
    auto client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 9);
    EXPECT_EQ(UpdaterTest::Narrow(client->GetMessage()),
        "refused update 0: it comes from an older release tool, which this installation does not allow");
    EXPECT_EQ(Paths(), std::vector<std::string>{"GET /g/pc/live/e/_main.txt.bin"});

    mOptions.mAllowOldReleaseTool = true;
    client = MakeClient(mServer.GetAddress());
    Run(*client);
    EXPECT_EQ(client->GetState(), 5) << UpdaterTest::Narrow(client->GetMessage());
}

// Recorded at the newest release, the installation fetches no packet while its
// files match it; where they differ, that release is taken again.
TEST_F(UpdateServerClientTest, AnInstallationRecordedAtTheNewestReleaseIsMendedOnlyWhereItDiffers)
{
    PublishChain();
    const std::string record = mReleases.NewestPath() + " 2\n";
    mOptions.mInstalledUpdateNumber = 2;
    struct Case
    {
        const char* mWhat;
        Files mDamage;
        bool mFetches;
    };
    const Case cases[] = {
        {"in place", {}, false},
        {"a file changed", {{"b.dds", "DDS bee, damaged"}}, true},
        {"a file missing", {{"sub/c.txt", ""}}, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        Install(Directory(), mR3);
        for (const auto& [name, bytes] : test.mDamage)
        {
            bytes.empty() ? static_cast<void>(std::filesystem::remove(name)) : Install(Directory(), {{name, bytes}});
        }
        UpdaterTest::WriteFile("updater.installed", record);
        const std::size_t asked = mServer.Requests().size();
        const auto client = MakeClient(mServer.GetAddress());
        Run(*client);
        EXPECT_EQ(client->GetState(), 8) << UpdaterTest::Narrow(client->GetMessage());
        EXPECT_EQ(Installed(), Expected(mR3));
        EXPECT_EQ(Record(), record);
        const std::vector<std::string> paths = Paths();
        const std::vector<std::string> asks(paths.begin() + static_cast<std::ptrdiff_t>(asked), paths.end());
        EXPECT_EQ(asks.size() > 1, test.mFetches) << testing::PrintToString(asks);
        EXPECT_EQ(asks.front(), "GET /g/pc/live/e/_main.txt.bin");
    }
}

// Release histories, each installed from every release before the newest: the
// installation ends as the newest release byte for byte, with no file more, and
// records its number. Which packets a release needs is decided against the files
// as the releases before it left them, so a file changed back by a later release
// takes that release's bytes; a file a release no longer lists goes with it.
TEST_F(UpdateServerClientTest, EveryHistoryEndsExactlyAtTheNewestRelease)
{
    for (const History& history : mHistories)
    {
        ExpectEveryStartEndsAtTheNewest(history, Start::FilesOnly);
    }
}

// With its record the installation is where the record says, whatever its files
// match: the walk goes back to that release and every release after it commits,
// those that only remove files or whose changes are already in place too.
TEST_F(UpdateServerClientTest, FromItsRecordEveryHistoryEndsExactlyAtTheNewestRelease)
{
    const History more[] = {
        {"a release that only removes", {[](Files& f) { f.erase("y.txt"); }, [](Files& f) { f["w.txt"] = "w2"; }}, {}},
        {"a release whose changes are already in place",
            {[](Files& f) { f["x.txt"] = "x1", f.erase("data/level.txt"); }, [](Files& f) { f["w.txt"] = "w2"; }},
            {"x.txt"}},
        {"a removal, then a re-add", {[](Files& f) { f.erase("y.txt"); }, [](Files& f) { f["y.txt"] = "y2"; }}, {}},
        {"the second release restores the first's files",
            {[](Files& f) { f["x.txt"] = "x1", f.erase("w.txt"); }, [](Files& f) { f["x.txt"] = "x0"; }}, {}},
    };
    for (const History& history : more)
    {
        ExpectEveryStartEndsAtTheNewest(history, Start::WithRecord);
    }
    for (const History& history : mHistories)
    {
        ExpectEveryStartEndsAtTheNewest(history, Start::WithRecord);
    }
}

// The client is stopped (SIGKILL) at every call that changes a file, then the
// installation starts again (the journal's recovery): its record names the release
// whose files it holds, or stays as it was with the files it was written for,
// whatever the moment. A release that only removes a file commits too, and so
// does the record of a release whose files are found in place.
TEST_F(UpdateServerClientTest, AStopAnywhereLeavesTheRecordNamingTheReleaseInPlace)
{
    std::vector<Files> files(3);
    files[0] = {{"w.txt", "w0"}, {"y.txt", "y0"}, {"data/level.txt", "level0"}};
    files[1] = files[0];
    files[1].erase("y.txt");
    files[2] = files[1];
    files[2]["w.txt"] = "w2";
    const ServedReleases releases = PublishReleases("k", files);
    mOptions.mGame = "k";
    const auto record = [&](int number) { return releases.NewestPath() + " " + std::to_string(number) + "\n"; };
    using State = std::pair<Files, std::string>;
    const auto at = [&](int release, const std::string& written) { return State(Expected(files[release]), written); };

    struct Case
    {
        const char* mName;
        int mStart;
        std::string mRecord;
        std::vector<State> mAllowed;
    };
    const Case cases[] = {
        {"from its record, a removal and a change", 0, record(0), {at(0, record(0)), at(1, record(1)), at(2, record(2))}},
        {"at the newest release without a record", 2, "", {at(2, ""), at(2, record(2))}},
        {"at the newest release with a damaged record", 2, "damaged\n", {at(2, "damaged\n"), at(2, record(2))}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        mOptions.mInstalledUpdateNumber = test.mRecord == record(test.mStart) ? test.mStart : -1;
        mOptions.mInstalledRecordDamaged = test.mRecord == "damaged\n";
        std::set<State> seen;
        bool killed = true;
        for (int n = 1; killed && n < 200; ++n)
        {
            InstallOnly(files[test.mStart]);
            if (!test.mRecord.empty())
            {
                UpdaterTest::WriteFile("updater.installed", test.mRecord);
            }
            UpdateServerClient::ResetRetries();
            const UpdaterTest::KillOutcome outcome = UpdaterTest::RunKilledAtFileChange(
                [&] {
                    const auto client = std::make_unique<UpdateServerClient>(String(mServer.GetAddress().c_str()),
                        String("updater"), String(releases.NewestPath().c_str()), mOptions);
                    Run(*client);
                    _exit(client->GetState() == 8 ? 0 : 1);
                },
                n);
            if (outcome == UpdaterTest::KillOutcome::Untraced)
            {
                GTEST_SKIP() << "this system does not let a test trace its child";
            }
            killed = outcome == UpdaterTest::KillOutcome::Killed;
            Updater::InstallJournal::Recover(String());
            const State state(Installed(), Record());
            EXPECT_NE(std::find(test.mAllowed.begin(), test.mAllowed.end(), state), test.mAllowed.end())
                << "stopped at change " << n << ": " << testing::PrintToString(state);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(Directory()))
            {
                EXPECT_FALSE(Platform::IsStagingName(entry.path().filename().string())) << entry.path();
            }
            EXPECT_FALSE(std::filesystem::exists(Updater::InstallJournal::FileName));
            seen.insert(state);
            if (!killed)
            {
                EXPECT_EQ(state, test.mAllowed.back());
            }
        }
        EXPECT_EQ(seen, std::set<State>(test.mAllowed.begin(), test.mAllowed.end()));
    }
}
