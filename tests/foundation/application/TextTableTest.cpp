/*
 * Checks how TextTable turns a key into text. It searches its tables in the order they were added,
 * and replaces each bracketed name in the found text with that name's own text, recursively.
 * Unknown references, empty or unmatched brackets, and references that would loop are left as
 * written. A missing key returns the key itself and makes GetText report false. The last test
 * wires the table into a TestSystem to show when the application's filter hook runs.
 */
#include "foundation/application/TextTable.h"

#include "TestSystem.h"

#include <gtest/gtest.h>

using TestClasses::TestApplication;
using TestClasses::TestSystem;
using Wm3::String;
using Wm3::TextTable;

namespace
{

// Returns whatever GetText wrote, even when the key was not found, so callers can check the
// fallback text too.
std::u16string Text(const TextTable& table, const char* key, bool expectFound = true)
{
    std::u16string text;
    EXPECT_EQ(table.GetText(text, String(key)), expectFound) << key;
    return text;
}

}

TEST(TextTableTest, ReferencesInBracketsAreReplacedByTheirTexts)
{
    TextTable table;
    TextTable::Table& first = table.AddTable();
    // "ok" exists in both tables and the first table's text wins. References still resolve across
    // tables: [last] exists only in the second, and [name] expands through two levels.
    first.Insert(String("greeting"), u"Say [ok] to [name]!");
    first.Insert(String("ok"), u"OK");
    first.Insert(String("name"), u"[first] [last]");
    first.Insert(String("first"), u"J\u00FCrgen");
    TextTable::Table& second = table.AddTable();
    second.Insert(String("last"), u"Gr\u00E4f");
    second.Insert(String("ok"), u"not this one");

    EXPECT_EQ(Text(table, "greeting"), u"Say OK to J\u00FCrgen Gr\u00E4f!");
    EXPECT_EQ(Text(table, "last"), u"Gr\u00E4f");
}

TEST(TextTableTest, UnknownKeysComeBackAsThemselves)
{
    TextTable table;
    // Only known names inside brackets are replaced; everything else is copied character for
    // character.
    table.AddTable().Insert(String("open"), u"[missing] and [] and ] [ [ok");
    EXPECT_EQ(Text(table, "open"), u"[missing] and [] and ] [ [ok");
    EXPECT_EQ(Text(table, "nothing", false), u"nothing");

    const TextTable empty;
    // The narrow key is widened byte by byte for the fallback, so 0xE4 comes back as U+00E4.
    EXPECT_EQ(Text(empty, "k\xE4y", false), u"k\u00E4y");
}

TEST(TextTableTest, SelfReferencingTextsStopExpanding)
{
    TextTable table;
    TextTable::Table& texts = table.AddTable();
    // A reference to a key already being expanded stays as written. "ping" expands [pong] to
    // "([ping])" and stops at the inner [ping]. Each of the two references in "twice" expands
    // fully on its own.
    texts.Insert(String("self"), u"a[self]b");
    texts.Insert(String("ping"), u"<[pong]>");
    texts.Insert(String("pong"), u"([ping])");
    texts.Insert(String("twice"), u"[ping][ping]");

    EXPECT_EQ(Text(table, "self"), u"a[self]b");
    EXPECT_EQ(Text(table, "ping"), u"<([ping])>");
    EXPECT_EQ(Text(table, "pong"), u"(<[pong]>)");
    EXPECT_EQ(Text(table, "twice"), u"<([ping])><([ping])>");
}

TEST(TextTableTest, TheApplicationsHookSeesTextsWithReferences)
{
    TestApplication application;
    TextTable* table = new TextTable;
    TextTable::Table& texts = table->AddTable();
    texts.Insert(String("plain"), u"no references");
    texts.Insert(String("hooked"), u"[$user] logged in");
    int calls = 0;
    // The filter swaps the seven-character token "[$user]" and counts its calls. The count stays 0
    // for "plain", which holds no brackets.
    application.mFilter = [&calls](std::u16string& text)
    {
        ++calls;
        const std::size_t at = text.find(u"[$user]");
        if (at != std::u16string::npos)
        {
            text.replace(at, 7, u"Ann");
        }
    };
    TestSystem system(&application, table);
    EXPECT_EQ(system.GetTextTable(), table);
    EXPECT_EQ(Text(*table, "plain"), u"no references");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Text(*table, "hooked"), u"Ann logged in");
    EXPECT_EQ(calls, 1);
}
