#include "updater/text/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

// A name keeps to one line: every control byte is escaped, UTF-8 passes.
TEST(EscapedTextTest, ControlsAreEscapedAsTheLogWritesThem)
{
    struct Case
    {
        std::string mText;
        std::string mEscaped;
    };
    const Case cases[] = {
        {"plain name.dds", "plain name.dds"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[2J\x07\x7f"s, "\\x1b[2J\\x07\\x7f"},
        {"nul\0end"s, "nul\\x00end"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\\x1b", "\\x1b"},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Updater::EscapeControls(test.mText), test.mEscaped) << test.mText;
    }
}

// A message keeps its lines and tabs; nothing else reaches a terminal or a box as
// a control character, the C1 controls in UTF-8 included.
TEST(EscapedTextTest, ShownTextKeepsLinesAndEscapesTheRest)
{
    struct Case
    {
        std::string mText;
        std::string mShown;
    };
    const Case cases[] = {
        {"one\ntwo\tthree", "one\ntwo\tthree"},
        {"crlf\r\nlfcr\n\rdone", "crlf\nlfcr\ndone"},
        {"lone\rcarriage", "lone\\rcarriage"},
        {"bell\x07 esc\x1b[31m del\x7f", "bell\\x07 esc\\x1b[31m del\\x7f"},
        {"csi\xC2\x9B" "2J next\xC2\x85", "csi\\x9b2J next\\x85"},
        {"\xC2\xA0nbsp \xC3\xA9t\xC3\xA9", "\xC2\xA0nbsp \xC3\xA9t\xC3\xA9"},
        {"nul\0end"s, "nul\\x00end"},
        {"cut \xC2", "cut \xC2"},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Updater::ShownText(test.mText), test.mShown) << test.mText;
    }
    EXPECT_EQ(Updater::ShownText(u"wide\u001B\u009B\r\n\u00E9"), "wide\\x1b\\x9b\n\xC3\xA9");
}
