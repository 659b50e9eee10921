#include "updater/files/InstallJournal.h"

#include "platform/Files.h"
#include "updater/files/InstallName.h"
#include "updater/logging/UpdaterLog.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Updater
{

namespace
{

constexpr char Magic[] = "UPJ1";
constexpr std::size_t MagicSize = sizeof(Magic) - 1;

void AppendUInt32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

void AppendText(std::string& bytes, const std::string& text)
{
    AppendUInt32(bytes, static_cast<std::uint32_t>(text.size()));
    bytes += text;
}

bool ReadUInt32(const std::string& bytes, std::size_t& at, std::uint32_t& value)
{
    if (bytes.size() - at < 4)
    {
        return false;
    }
    value = 0;
    for (int i = 3; i >= 0; --i)
    {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    at += 4;
    return true;
}

bool ReadText(const std::string& bytes, std::size_t& at, std::string& text)
{
    std::uint32_t length = 0;
    if (!ReadUInt32(bytes, at, length) || bytes.size() - at < length)
    {
        return false;
    }
    text = bytes.substr(at, length);
    at += length;
    return true;
}

// Puts the files of a journal left in the root in place and removes it.
void CompleteJournal(const Wm3::String& root)
{
    const std::string path = JoinPath(root, Wm3::String(InstallJournal::FileName)).GetText();
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::vector<Platform::StagedFile> files;
    if (!InstallJournal::Parse(bytes, root, files))
    {
        WriteLog(std::string("install journal not followed: ") + path + " is malformed");
        InstallJournal::Remove(root);
        return;
    }
    std::size_t placed = 0;
    std::size_t failed = 0;
    for (const Platform::StagedFile& staged : files)
    {
        // A temporary that is gone had taken its place before the stop.
        const int error = Platform::CommitStagedFile(staged);
        placed += error == 0 ? 1 : 0;
        failed += error != 0 && error != ENOENT ? 1 : 0;
    }
    WriteLog("install journal: an interrupted install of " + std::to_string(files.size()) + " files completed, " +
        std::to_string(placed) + " put in place now, " + std::to_string(failed) + " could not be");
    InstallJournal::Remove(root);
}

void RemoveStaleTemporaries(const Wm3::String& root)
{
    namespace fs = std::filesystem;
    const fs::path top = root.IsEmpty() ? fs::path(".") : fs::path(root.GetText());
    std::size_t removed = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        std::error_code ignored;
        if (Platform::IsStagingName(it->path().filename().string()) &&
            !fs::is_directory(it->symlink_status(ignored)) && fs::remove(it->path(), ignored))
        {
            ++removed;
        }
    }
    if (removed > 0)
    {
        WriteLog("removed " + std::to_string(removed) + " temporary files of a stopped update");
    }
}

}

bool InstallJournal::Write(const Wm3::String& root, const std::vector<Platform::StagedFile>& files)
{
    const std::string bytes = Format(files);
    return Platform::ReplaceFileBeneath(root.GetText(), FileName, bytes.data(), bytes.size(), false) == 0;
}

void InstallJournal::Remove(const Wm3::String& root)
{
    static_cast<void>(Platform::RemoveFile(JoinPath(root, Wm3::String(FileName)).GetText()));
}

void InstallJournal::Recover(const Wm3::String& root)
{
    CompleteJournal(root);
    RemoveStaleTemporaries(root);
}

std::string InstallJournal::Format(const std::vector<Platform::StagedFile>& files)
{
    std::string bytes(Magic, MagicSize);
    AppendUInt32(bytes, static_cast<std::uint32_t>(files.size()));
    for (const Platform::StagedFile& file : files)
    {
        AppendText(bytes, file.mName);
        AppendText(bytes, file.mTemporary);
    }
    return bytes;
}

bool InstallJournal::Parse(const std::string& bytes, const Wm3::String& root, std::vector<Platform::StagedFile>& files)
{
    files.clear();
    std::size_t at = MagicSize;
    std::uint32_t count = 0;
    if (bytes.compare(0, MagicSize, Magic) != 0 || !ReadUInt32(bytes, at, count))
    {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Platform::StagedFile file;
        Wm3::String normalized;
        if (!ReadText(bytes, at, file.mName) || !ReadText(bytes, at, file.mTemporary) ||
            !NormalizeInstallName(Wm3::String(file.mName.c_str()), normalized) || file.mName != normalized.GetText() ||
            !Platform::IsStagingName(file.mTemporary))
        {
            files.clear();
            return false;
        }
        file.mRoot = root.GetText();
        files.push_back(std::move(file));
    }
    if (at != bytes.size())
    {
        files.clear();
        return false;
    }
    return true;
}

}
