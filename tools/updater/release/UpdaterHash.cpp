/*
 * Hashes one file through the hash cache and prints the hex text with a line feed to the output.
 * It then writes the same text, without the line feed, to "updater.hash" in the folder. An empty
 * file name does nothing.
 */
#include "updater/release/UpdaterHash.h"

#include "updater/files/FileHashCache.h"
#include "updater/files/InstallName.h"
#include "updater/files/Scrambling.h"
#include "updater/text/TextConversions.h"

namespace Updater
{

bool WriteUpdaterHash(const Wm3::String& hashFile, std::u16string& errorText, std::FILE* output,
    const Wm3::String& folder)
{
    if (hashFile.IsEmpty())
    {
        return true;
    }
    const std::optional<HashRecord> record = CachedFileHash(hashFile);
    if (!record)
    {
        errorText = Utf8ToWideString((std::string("File Error: could not read from file '") + hashFile.GetText() +
            "'").c_str());
        return false;
    }
    const std::string hash = HashToHex(&*record);
    std::fprintf(output, "%s\n", hash.c_str());
    if (!ReplaceFile(JoinPath(folder, Wm3::String("updater.hash")), hash.data(), hash.size()))
    {
        errorText = u"File Error: could not write hash file\n";
        return false;
    }
    return true;
}

}
