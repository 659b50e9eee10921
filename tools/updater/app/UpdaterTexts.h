#pragma once

#include "foundation/core/String.h"

#include <map>
#include <mutex>
#include <string>

namespace Updater
{

// Every text the updater shows, in nine languages ("en", "de", "rm", "it", "fr",
// "no", "sl", "es", "ro"), looked up by a short key. Keys and language codes match
// exactly. A language without the key falls back to "en", an unknown language is
// "en", and a key no language has comes back as the text itself. The table is made
// by the main thread; the window's thread may look texts up while the main thread
// changes the current language.
class UpdaterTexts
{
public:
    UpdaterTexts();
    virtual ~UpdaterTexts() = default;

    // The table of the process, built at first use; the application deletes it.
    static UpdaterTexts& GetInstance();
    static void DeleteInstance();

    std::u16string Get(const Wm3::String& key, const Wm3::String& language) const;
    // The text in the current language, as UTF-8.
    Wm3::String GetNarrow(const Wm3::String& key) const;

    // "en" until the application names its language.
    Wm3::String GetCurrentLanguage() const;
    void SetCurrentLanguage(const Wm3::String& language);

private:
    using Texts = std::map<std::string, std::u16string>;

    std::map<std::string, Texts> mLanguages;
    mutable std::mutex mLanguageLock;
    Wm3::String mCurrentLanguage = "en";
};

}
