#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace Updater
{
struct ReleaseOptions;
}

namespace UpdaterTest
{

// Releases published below a folder as the update server holds them, made by the
// release build from source folders: archives in <root>/<game>/files, each version
// file served (compressed and RSA-encoded with the test key) as
// <root>/<game>/pc/<channel>/e/<tag>.txt.bin, the newest also as NewestPath().
// The channels of a game share its archive folder: their tags differ. Call
// UseTestServerKey before a client reads them.
class ServedReleases
{
public:
    // The address is the server's "host:port"; the updater line (line 1 of every
    // version file) names its hash and address. The channel is "live" or "test".
    ServedReleases(const std::filesystem::path& root, const std::string& address, const std::string& updaterLine,
        const std::string& game = "g", const std::string& channel = "live");

    // Builds the release of the source folder after the previous one (the first
    // starts the chain with update number 0). Edit, when given, changes the version
    // text before it is served.
    void Publish(const std::string& tag, const std::filesystem::path& source,
        const std::function<std::string(const std::string&)>& edit = {});

    // The next release follows the release of the tag instead of the last one.
    void Follow(const std::string& tag) { mPrevious = tag; }

    // What builds the next releases from their options instead of the release build
    // of the library (none: the library's); it answers whether it succeeded.
    using Builder = std::function<bool(const Updater::ReleaseOptions&)>;
    void SetBuilder(Builder builder) { mBuilder = std::move(builder); }

    // "/g/pc/live/e/_main.txt.bin": where the client asks for the newest version.
    std::string NewestPath() const { return "/" + mGame + "/pc/" + mChannel + "/e/_main.txt.bin"; }
    const std::string& GetGame() const { return mGame; }
    std::filesystem::path VersionFilePath(const std::string& tag) const;
    // The version file of the release as the release build wrote it (after Edit).
    std::filesystem::path PlainVersionFilePath(const std::string& tag) const { return mWork / tag; }
    std::filesystem::path ArchiveFolder() const { return mRoot / mGame / "files"; }

    // The text served as the update server serves it, written by the fixture writer.
    static void Encode(const std::filesystem::path& plain, const std::filesystem::path& served);
    // Makes the test key the update server's key of the process.
    static void UseTestServerKey();
    // Edits for Publish. The version text without the binding: the update number
    // alone on line 2, as release tools before the binding wrote it.
    static std::string WithoutBinding(const std::string& text);
    // The version text as an older release tool wrote it: without the binding, and
    // line 4 empty.
    static std::string OlderReleaseTool(const std::string& text);

private:
    std::filesystem::path mRoot;
    std::string mAddress;
    std::string mGame;
    std::string mChannel;
    std::filesystem::path mWork;
    std::string mPrevious;
    Builder mBuilder;
};

}
