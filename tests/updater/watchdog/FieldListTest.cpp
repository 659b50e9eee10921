/*
 * Tests the field escaping used for semicolon-separated lists. ';', '=', newline, '&' and
 * backslash become a backslash followed by their decimal character code, and unescaping rejects
 * any other code while leaving the text decoded so far in its output.
 */
#include "updater/watchdog/FieldList.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Wm3::String;

TEST(FieldListTest, EscapingRoundTripsTheFiveCharacters)
{
    EXPECT_STREQ(Updater::EscapeField("a;b=c").GetText(), "a\\59b\\61c");
    EXPECT_STREQ(Updater::EscapeField("\n&\\x").GetText(), "\\10\\38\\92x");
    String field;
    ASSERT_TRUE(Updater::UnescapeField(field, "a\\59b\\61c\\10\\38\\92"));
    EXPECT_STREQ(field.GetText(), "a;b=c\n&\\");
}

TEST(FieldListTest, UnescapingRefusesUnknownOrCutCodes)
{
    struct Case
    {
        const char* mText;
        const char* mDecodedBefore;
    };
    // Each case fails at a backslash, either because the text ends inside the code or because the
    // code (12, 5) is not one of the five; the second text is what was decoded before it.
    const Case cases[] = {{"ab\\1", "ab"}, {"x\\12y", "x"}, {"\\", ""}, {"q\\5a", "q"}};
    for (const Case& test : cases)
    {
        String field;
        EXPECT_FALSE(Updater::UnescapeField(field, test.mText)) << test.mText;
        EXPECT_STREQ(field.GetText(), test.mDecodedBefore) << test.mText;
    }
}

TEST(FieldListTest, SplitAndJoinKeepEmptyFields)
{
    std::vector<String> fields;
    ASSERT_TRUE(Updater::SplitFields(fields, "a;;b"));
    EXPECT_EQ(UpdaterTest::Texts(fields), (std::vector<std::string>{"a", "", "b"}));
    // Empty text splits into no fields at all, while a trailing separator, as in the joined "x;",
    // yields a final empty field.
    ASSERT_TRUE(Updater::SplitFields(fields, ""));
    EXPECT_TRUE(fields.empty());

    const String joined = Updater::JoinFields({"x", ""});
    EXPECT_STREQ(joined.GetText(), "x;");
    ASSERT_TRUE(Updater::SplitFields(fields, joined));
    EXPECT_EQ(UpdaterTest::Texts(fields), (std::vector<std::string>{"x", ""}));

    EXPECT_STREQ(Updater::JoinFields({"v;1", "w"}).GetText(), "v\\591;w");
    // One bad escape in any field makes the whole split fail.
    EXPECT_FALSE(Updater::SplitFields(fields, "ok;bad\\99"));
    EXPECT_STREQ(Updater::JoinFields({}).GetText(), "");
}
