/*
 * Builds a chain of releases into a folder laid out as the update server holds them. Each Publish
 * runs the release build, or a builder that was set, from the previous release's version and hash
 * lists to the new tag's. It may then edit the plain version text, encodes it with the fixture
 * script into the served path and copies it over the newest path. Plain version files and hash
 * lists stay in a work folder below the root, keyed by tag, and mPrevious links each release to
 * the one before. The static helpers rewrite version text into older formats and install the test
 * key.
 */
#include "ServedReleases.h"

#include "UpdaterTestFiles.h"
#include "foundation/application/CommandLine.h"
#include "updater/crypto/RsaPublicKey.h"
#include "updater/release/Release.h"
#include "updater/settings/DeploymentSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace UpdaterTest
{

namespace
{

Wm3::String Text(const std::filesystem::path& path)
{
    return Wm3::String(path.string().c_str());
}

}

ServedReleases::ServedReleases(const std::filesystem::path& root, const std::string& address,
    const std::string& updaterLine, const std::string& game, const std::string& channel)
    : mRoot(std::filesystem::absolute(root)),
      mAddress(address),
      mGame(game),
      mChannel(channel),
      mWork(mRoot / ".work" / game / channel)
{
    std::filesystem::create_directories(mWork);
    std::filesystem::create_directories(ArchiveFolder());
    // The first Publish starts from this template: a header line, the updater line and the update
    // number 0, each ending in CRLF.
    TestSupport::WriteFile(mWork / "template", "MagicVersionFile\r\n" + updaterLine + "\r\n0\r\n");
}

std::filesystem::path ServedReleases::VersionFilePath(const std::string& tag) const
{
    return mRoot / mGame / "pc" / mChannel / "e" / (tag + ".txt.bin");
}

void ServedReleases::Publish(const std::string& tag, const std::filesystem::path& source,
    const std::function<std::string(const std::string&)>& edit)
{
    Updater::ReleaseOptions options;
    // With no previous release the template is the old version, and the old hash list is left as a
    // default Wm3::String.
    options.mOldVersion = Text(mWork / (mPrevious.empty() ? std::string("template") : mPrevious));
    options.mOldHashes = mPrevious.empty() ? Wm3::String() : Text(mWork / (mPrevious + ".hashes"));
    options.mNewVersion = Text(mWork / tag);
    options.mNewHashes = Text(mWork / (tag + ".hashes"));
    options.mSource = Text(std::filesystem::absolute(source));
    options.mTarget = Text(ArchiveFolder());
    options.mTag = Wm3::String(tag.c_str());
    // Archives are addressed below <address>/<game>/files, the folder that ArchiveFolder fills.
    options.mUrl = Wm3::String((mAddress + "/" + mGame + "/files").c_str());
    options.mPlatform = "pc";
    options.mVersionFilePath = Wm3::String(NewestPath().c_str());
    if (mBuilder)
    {
        // ASSERT_TRUE in a void function returns from Publish on failure, so nothing is encoded or
        // served and mPrevious keeps the last good tag.
        ASSERT_TRUE(mBuilder(options)) << tag;
    }
    else
    {
        Updater::Release release(options);
        ASSERT_TRUE(release.WriteHashLists()) << Narrow(release.GetErrorText());
    }
    if (edit)
    {
        // The edit rewrites the plain file in place, so PlainVersionFilePath shows the edited
        // text.
        TestSupport::WriteFile(mWork / tag, edit(TestSupport::ReadFile(mWork / tag)));
    }
    Encode(mWork / tag, VersionFilePath(tag));
    // NewestPath begins with '/'. substr(1) drops it, so the copy lands below the root and not at
    // the filesystem root.
    std::filesystem::copy_file(VersionFilePath(tag), mRoot / NewestPath().substr(1),
        std::filesystem::copy_options::overwrite_existing);
    mPrevious = tag;
}

void ServedReleases::Encode(const std::filesystem::path& plain, const std::filesystem::path& served)
{
    const std::string command = PythonProgram() + " '" + DataPath("make_fixtures.py").string() + "' encode '" + plain.string() +
                                "' '" + served.string() + "'";
    // A non-zero exit status from the script fails the test and shows the command.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string ServedReleases::WithoutBinding(const std::string& text)
{
    std::string older = text;
    const std::size_t line2 = older.find("\r\n", older.find("\r\n") + 2) + 2;
    const std::size_t line2End = older.find("\r\n", line2);
    const std::size_t binding = older.find(' ', line2);
    if (binding < line2End)
    {
        older.erase(binding, line2End - binding);
    }
    return older;
}

std::string ServedReleases::OlderReleaseTool(const std::string& text)
{
    std::string older = WithoutBinding(text);
    std::size_t line4 = 0;
    for (int line = 0; line < 4; ++line)
    {
        line4 = older.find("\r\n", line4) + 2;
    }
    older.erase(line4, older.find("\r\n", line4) - line4);
    return older;
}

void ServedReleases::UseTestServerKey()
{
    // The key goes through the same -serverkey override a command line gives, and the server key
    // is initialised once that override is in place.
    Wm3::CommandLine options(("prog -serverkey " + TestKeyText()).c_str());
    Updater::DeploymentSettings::Get().ReadOverrides(options);
    Updater::RsaPublicKey::GetServerKey().Initialize();
}

}
