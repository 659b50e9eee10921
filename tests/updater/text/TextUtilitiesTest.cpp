/*
 * Exercises the text helpers: UTF-8 and UTF-16 conversion, which yields empty text on malformed
 * input or null, TextList formatting and joining, ArrayByteWriter's byte order, and the timestamp
 * format. Bytes copies a writer's buffer into a std::string so whole outputs, embedded zero bytes
 * included, compare in one check.
 */
#include "updater/text/ArrayByteWriter.h"
#include "updater/text/TextConversions.h"
#include "updater/text/TextList.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using Updater::ArrayByteWriter;

namespace
{

std::string Bytes(const ArrayByteWriter& writer)
{
    return std::string(writer.GetArray().GetArray(), static_cast<std::size_t>(writer.GetArray().GetQuantity()));
}

}

TEST(TextUtilitiesTest, ConversionsFallBackToEmptyText)
{
    EXPECT_STREQ(Updater::WideToString(u"gr\u00FCn \u2713").GetText(), "gr\xC3\xBCn \xE2\x9C\x93");
    // A lone high surrogate 0xD800 empties the whole result, not just the bad character.
    EXPECT_STREQ(Updater::WideToString(std::u16string(u"a\xD800" u"b")).GetText(), "");
    EXPECT_EQ(Updater::Utf8ToWideString("gr\xC3\xBCn"), u"gr\u00FCn");
    EXPECT_EQ(Updater::Utf8ToWideString("bad \xC3("), u"");
    EXPECT_EQ(Updater::Utf8ToWideString(nullptr), u"");
}

TEST(TextUtilitiesTest, JoinTextsAndTextList)
{
    Updater::TextList list;
    list.AppendFormatted("%s=%d;", "a", 1);
    // An empty formatted entry still counts toward the three entries but adds nothing to the
    // joined text.
    list.AppendFormatted("%s", "");
    list.AppendFormatted("%08X", 0xBEEFu);
    ASSERT_EQ(list.GetQuantity(), 3);
    EXPECT_STREQ(list[2].GetText(), "0000BEEF");
    EXPECT_STREQ(Updater::JoinTexts(list.GetTexts()).GetText(), "a=1;0000BEEF");
    EXPECT_STREQ(Updater::JoinTexts(Wm3::Array<Wm3::String>()).GetText(), "");
}

TEST(TextUtilitiesTest, ByteWriterOrdersBytesByItsEndianness)
{
    struct Case
    {
        bool bigEndian;
        const char* expected;
    };
    // Each case holds 22 bytes: 4 for 0x01020304, 4 for -4 in two's complement (0xFFFFFFFC), 8 for
    // the uint64, then WriteArray's 4-byte count of 2 in the writer's order, followed by a and b.
    const Case cases[] = {
        {false, "\x04\x03\x02\x01" "\xFC\xFF\xFF\xFF" "\x08\x07\x06\x05\x04\x03\x02\x01" "\x02\x00\x00\x00" "ab"},
        {true, "\x01\x02\x03\x04" "\xFF\xFF\xFF\xFC" "\x01\x02\x03\x04\x05\x06\x07\x08" "\x00\x00\x00\x02" "ab"},
    };
    for (const Case& c : cases)
    {
        ArrayByteWriter writer(c.bigEndian);
        writer.WriteUInt32(0x01020304u);
        writer.WriteInt32(-4);
        writer.WriteUInt64(0x0102030405060708ull);
        Wm3::Array<char> bytes(0, 1);
        bytes.Append('a');
        bytes.Append('b');
        writer.WriteArray(bytes);
        EXPECT_EQ(Bytes(writer), std::string(c.expected, 22)) << c.bigEndian;
    }
    ArrayByteWriter writer(false);
    // WriteBytes returns the number of bytes written and adds no count before them.
    EXPECT_EQ(writer.WriteBytes("xyz", 3), 3);
    EXPECT_EQ(Bytes(writer), "xyz");
}

TEST(TextUtilitiesTest, TimestampHasSeventeenDigits)
{
    const std::string timestamp = Updater::FormatTimestamp().GetText();
    // A year starting with 20, month 01 to 12, day, hour, minute and second, then three more
    // digits: 17 digits in all.
    EXPECT_TRUE(std::regex_match(timestamp, std::regex(R"(20\d{2}(0[1-9]|1[0-2])[0-3]\d[0-2]\d[0-5]\d[0-5]\d\d{3})")))
        << timestamp;
}
