/*
 * Decides which installed files are stored scrambled and writes files into the installation. A
 * process-wide switch and a locked list of configured programs feed the name rule.
 * WriteFileScrambled checks the key and target names, scrambles the buffer with the key when the
 * rule says so, and passes it to StoreFile, which replaces the file beneath the root.
 */
#include "updater/files/Scrambling.h"

#include "platform/RootedFiles.h"
#include "system/ScrambleStream.h"
#include "updater/files/InstallName.h"
#include "updater/logging/UpdaterLog.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Updater
{

namespace
{

std::atomic<bool> gsScramblingEnabled{true};

struct InstalledPrograms
{
    std::mutex mLock;
    std::vector<Wm3::String> mNames;
};

InstalledPrograms& Programs()
{
    static InstalledPrograms* sPrograms = new InstalledPrograms;
    return *sPrograms;
}

Wm3::String WithoutCurrentDirectory(const Wm3::String& name)
{
    Wm3::String normalized = name;
    normalized.ReplaceChar('\\', '/');
    // Each leading "./" goes, with ".\" counting as one: "./.\a.txt" gives "a.txt"; "./" alone
    // stays, because the loop needs more than two characters.
    while (normalized.GetLength() > 2 && normalized[0] == '.' && normalized[1] == '/')
    {
        normalized = normalized.GetSubstringFrom(2);
    }
    return normalized;
}

}

void SetScramblingEnabled(bool enabled)
{
    gsScramblingEnabled = enabled;
}

bool IsScramblingEnabled()
{
    return gsScramblingEnabled;
}

void SetInstalledPrograms(const std::vector<Wm3::String>& names)
{
    InstalledPrograms& programs = Programs();
    std::lock_guard<std::mutex> lock(programs.mLock);
    programs.mNames.clear();
    for (const Wm3::String& name : names)
    {
        programs.mNames.push_back(WithoutCurrentDirectory(name));
    }
}

bool IsInstalledProgram(const Wm3::String& name)
{
    const Wm3::String normalized = WithoutCurrentDirectory(name);
    InstalledPrograms& programs = Programs();
    std::lock_guard<std::mutex> lock(programs.mLock);
    for (const Wm3::String& program : programs.mNames)
    {
        if (program == normalized)
        {
            return true;
        }
    }
    return false;
}

bool IsScrambleEligible(const char* extension)
{
    if (!IsScramblingEnabled() || !extension)
    {
        return false;
    }
    const Wm3::String text(extension);
    for (const char* plain : {".exe", ".dll", ".so", ".icns", ".plist", ".dylib", ".qar", ".zip"})
    {
        if (text.EqualsNoCase(Wm3::String(plain)))
        {
            return false;
        }
    }
    return true;
}

bool IsScrambledByName(const Wm3::String& name)
{
    const int dot = name.FindLastChar('.');
    // The extension runs from the last '.' of the whole name, so "bin/tool.EXE" gives ".EXE"
    // (stored plain); a name without '.' passes null and is also stored plain.
    return IsScrambleEligible(dot >= 0 ? name.GetText() + dot : nullptr);
}

bool ShouldScramble(const Wm3::String& name)
{
    return IsScrambledByName(name) && !IsInstalledProgram(name);
}

bool StoreFile(const Wm3::String& root, const Wm3::String& name, const char* bytes, std::size_t length)
{
    // The last argument is true only for configured programs.
    return Platform::ReplaceFileBeneath(root.GetText(), name.GetText(), bytes, length, IsInstalledProgram(name)) == 0;
}

bool ReplaceFile(const Wm3::String& path, const char* bytes, std::size_t length)
{
    Wm3::String target = path;
    target.ReplaceChar('\\', '/');
    const int slash = target.FindLastChar('/');
    Wm3::String folder;
    if (slash >= 0)
    {
        // A leading slash keeps "/" as the folder; a path with no slash leaves the folder empty,
        // which is the current directory.
        folder = slash == 0 ? Wm3::String("/") : target.GetSubstring(0, slash - 1);
    }
    const Wm3::String leaf = target.GetSubstringFrom(slash + 1);
    // A path ending in a separator names no file, so it fails here.
    if (leaf.IsEmpty())
    {
        return false;
    }
    return Platform::ReplaceFileBeneath(folder.GetText(), leaf.GetText(), bytes, length, false) == 0;
}

bool WriteFileScrambled(char* bytes, std::size_t length, const Wm3::String& keyPath, const Wm3::String& targetPath,
    const Wm3::String& root)
{
    Wm3::String key;
    Wm3::String target;
    if (!NormalizeInstallName(keyPath, key) ||
        !NormalizeInstallName(targetPath.IsEmpty() ? keyPath : targetPath, target))
    {
        return false;
    }
    // The key decides both whether and with what the bytes are scrambled; the target only decides
    // where they go. The buffer is changed before the store, so it stays scrambled even when the
    // store fails.
    if (ShouldScramble(key))
    {
        WriteLog(std::string("scrambling file ") + key.GetText());
        Wm3::ScrambleStream(key).Apply(bytes, length);
    }
    return StoreFile(root, target, bytes, length);
}

}
