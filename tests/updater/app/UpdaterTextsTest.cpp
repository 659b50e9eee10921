#include "updater/app/UpdaterTexts.h"

#include <gtest/gtest.h>

using Updater::UpdaterTexts;

TEST(UpdaterTextsTest, LooksUpWithTheEnglishFallbackAndTheKeyLast)
{
    struct Case
    {
        const char* mKey;
        const char* mLanguage;
        const char16_t* mText;
    };
    const Case cases[] = {
        {"skip updater", "sl", u"Skip Update"},
        {"cancel", "es", u"Cancel"},
        {"play", "xx", u"Play"},
        {"play", "EN", u"Play"},
        {"no such key", "de", u"no such key"},
        {"skip", "de", u"\u00DCberspringen"},
        {"packets", "it", u"Attendere per favore la fine dell'aggiornamento...\n Packets"},
        {"skip updater", "rm", u"Sursiglir l\u2019update"},
        {"write error", "rm",
            u"Sbagl da scriver! Probabel n'avais vus betg ils dretgs necessaris per quest ordinatur. Mida ils dretgs "
            u"da l'ordinatur u copiescha il gieu en in auter ordinatur. "},
        {"fail down updater", "sl", u"Naložitev programa za posodabljanje ni bila  mogoca."},
        {"remain", "ro", u"Au ramas"},
        {"wrong paket hash", "no", u"Feilmellding"},
        {"error", "fr", u"Une erreur est survenue."},
        {"packets", "es", u"Please wait, the update is progressing...\nPaquetes"},
    };
    const UpdaterTexts texts;
    for (const Case& test : cases)
    {
        EXPECT_EQ(texts.Get(test.mKey, test.mLanguage), test.mText) << test.mKey << " / " << test.mLanguage;
    }
}

TEST(UpdaterTextsTest, NarrowTextsFollowTheCurrentLanguage)
{
    UpdaterTexts texts;
    EXPECT_STREQ(texts.GetNarrow("checking version...").GetText(), "Checking Version");
    texts.SetCurrentLanguage("de");
    EXPECT_STREQ(texts.GetNarrow("checking version...").GetText(), "\xC3\x9C" "berpr\xC3\xBC" "fe Version");

    UpdaterTexts& instance = UpdaterTexts::GetInstance();
    EXPECT_EQ(&instance, &UpdaterTexts::GetInstance());
    UpdaterTexts::DeleteInstance();
}
