// Reads each input as the content service's reply, cut at its first NUL as the
// update job cuts it. Besides memory errors it traps an accepted name that leaves
// the content folder, an address of another scheme, and a name that is neither the
// banner nor its hash text with an extension.
#include "updater/content/ContentHashList.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* end = size > 0 && text[0] != '\0' ? std::memchr(text, '\0', size) : nullptr;
    const int length = end ? static_cast<int>(static_cast<const char*>(end) - text) : static_cast<int>(size);
    Updater::ContentHashList list(Wm3::String(FuzzDirectory().c_str()), Wm3::String());
    list.Parse(Wm3::String(length, text));
    for (const Updater::ContentEntry* entry : list.GetEntries())
    {
        const Wm3::String& name = entry->mName;
        const int dot = name.FindLastChar('.');
        // A backslash in the listed name is a folder step, written as '/'.
        Wm3::String hashAsName = entry->mHash;
        hashAsName.ReplaceChar('\\', '/');
        const bool named = name == Wm3::String(Updater::ContentHashList::BannerName) ||
            (dot > 0 && name.GetSubstring(0, dot - 1).EqualsNoCase(hashAsName));
        const bool http = entry->mUrl.StartsWithNoCase("http://") || entry->mUrl.StartsWithNoCase("https://");
        if (!StaysInside(name.GetText()) || !named || !http || list.Find(name) != entry)
        {
            std::abort();
        }
    }
    // Every refused line went to the updater log in the current directory; the run
    // keeps it from growing.
    std::remove("updater.log");
    return 0;
}
