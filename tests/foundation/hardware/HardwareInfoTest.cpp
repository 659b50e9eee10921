/*
 * Checks the HardwareInfo base class through FixedHardwareInfo, whose values the test sets and
 * whose Detect probes nothing. It covers key names and values by index, the text report with its
 * separator escaping, the error logged when no MAC address is present, and the encoded report.
 * Base64Decode reverses the Base64 step, so the encoded report can be split into its '1' header,
 * little-endian length and bzip2 stream and then decompressed with libbz2.
 */
#include "foundation/hardware/HardwareInfo.h"

#include "support/LogCapture.h"

#include <bzlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using testing::ElementsAre;
using Wm3::HardwareInfo;
using Wm3::String;

namespace
{

// Values set by the test in place of a detection.
class FixedHardwareInfo : public HardwareInfo
{
public:
    // values holds one text per key, in the key order of KeysInIndexOrder, and each goes into the
    // base class's mValues.
    explicit FixedHardwareInfo(const std::array<const char*, KEY_QUANTITY>& values)
    {
        for (int i = 0; i < KEY_QUANTITY; ++i)
        {
            mValues[i] = values[static_cast<std::size_t>(i)];
        }
    }
    // Reports success without touching the values set by the constructor.
    bool Detect() override { return true; }
};

const std::array<const char*, HardwareInfo::KEY_QUANTITY> kFullValues = {"Windows", "5.1.2600.2.Service Pack 3",
    "WinXP", "model", "bios", "GenuineIntel/x86 Family 6 Model 15 Stepping 6/2400", "2", "RADEON 9600", "128",
    "00:11:22:33:44:55", "disk"};

// Gathers six bits per character and emits a byte whenever eight are gathered; the first character
// outside the alphabet, such as '=', ends the text. For "Zg==", Z = 25 and g = 32 give 25 << 6 |
// 32 = 1632 with 12 bits, so the byte is (1632 >> 4) & 0xFF = 102, the letter f.
std::string Base64Decode(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
        const std::size_t value = kAlphabet.find(c);
        if (value == std::string::npos)
        {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            // At most the low 15 bits are still needed here, so older bits shifted out of the
            // 32-bit value are never missed.
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

}

TEST(HardwareInfoTest, KeysInIndexOrder)
{
    const std::vector<std::string> expected = {"PLATFORM", "OS", "OS_NAME", "MODEL", "BIOS", "CPU", "CPU_COUNT",
        "VIDEO", "VIDEO_MEMSIZE", "MAC", "HARDDISK"};
    for (int i = 0; i < HardwareInfo::KEY_QUANTITY; ++i)
    {
        EXPECT_EQ(HardwareInfo::GetKeyName(i), expected[static_cast<std::size_t>(i)]);
    }
    // Indices outside 0 to KEY_QUANTITY - 1 have no name and give a null pointer.
    EXPECT_EQ(HardwareInfo::GetKeyName(-1), nullptr);
    EXPECT_EQ(HardwareInfo::GetKeyName(HardwareInfo::KEY_QUANTITY), nullptr);
}

TEST(HardwareInfoTest, ValuesByIndexAndEmptyOutsideTheKeys)
{
    FixedHardwareInfo info(kFullValues);
    EXPECT_STREQ(info.GetValue(HardwareInfo::OS_NAME).GetText(), "WinXP");
    EXPECT_STREQ(info.GetValue(HardwareInfo::HARDDISK).GetText(), "disk");
    // Out-of-range indices give the empty text.
    EXPECT_TRUE(info.GetValue(-1).IsEmpty());
    EXPECT_TRUE(info.GetValue(HardwareInfo::KEY_QUANTITY).IsEmpty());
    EXPECT_FALSE(info.IsOldWindows());
}

TEST(HardwareInfoTest, ReportText)
{
    struct Case
    {
        const char* mName;
        std::array<const char*, HardwareInfo::KEY_QUANTITY> mValues;
        char mSeparator;
        const char* mReport;
    };
    // OS_NAME is left out of the report. The '=' separator case shows the order of escaping:
    // escaping the separator turns a=b into a\=b, then escaping '=' turns that into a\\=b. A
    // backslash in a value is not escaped itself.
    const Case cases[] = {
        {"every key but OS_NAME, in key order", kFullValues, '&',
            "PLATFORM=Windows&OS=5.1.2600.2.Service Pack 3&MODEL=model&BIOS=bios"
            "&CPU=GenuineIntel/x86 Family 6 Model 15 Stepping 6/2400&CPU_COUNT=2&VIDEO=RADEON 9600"
            "&VIDEO_MEMSIZE=128&MAC=00:11:22:33:44:55&HARDDISK=disk"},
        {"empty values are left out, no separator at either end",
            {"", "6.1.0-18-amd64", "Linux", "", "", "", "0", "unknown", "-1", "02:fc:00:00:00:01", ""}, '&',
            "OS=6.1.0-18-amd64&CPU_COUNT=0&VIDEO=unknown&VIDEO_MEMSIZE=-1&MAC=02:fc:00:00:00:01"},
        {"the separator and '=' are escaped, other characters kept",
            {"a&b", "", "", "", "", "", "", "x=y\\z", "", "m", ""}, '&',
            "PLATFORM=a\\&b&VIDEO=x\\=y\\z&MAC=m"},
        {"only the given separator is escaped", {"a&b|c", "", "", "", "", "", "", "", "", "m", ""}, '|',
            "PLATFORM=a&b\\|c|MAC=m"},
        {"the separator first, then '='", {"a=b", "", "", "", "", "", "", "", "", "m", ""}, '=',
            "PLATFORM=a\\\\=b=MAC=m"},
        {"nothing detected", {"", "", "os name", "", "", "", "", "", "", "", ""}, '&', ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FixedHardwareInfo info(c.mValues);
        EXPECT_STREQ(info.GetReport(c.mSeparator).GetText(), c.mReport);
    }
}

TEST(HardwareInfoTest, ReportWithoutAddressesLogsAnError)
{
    LogCapture capture;
    FixedHardwareInfo withAddress(kFullValues);
    withAddress.GetReport('&');
    // With a MAC address present nothing is logged.
    EXPECT_TRUE(capture.Messages().empty());

    std::array<const char*, HardwareInfo::KEY_QUANTITY> values = kFullValues;
    values[HardwareInfo::MAC] = "";
    FixedHardwareInfo withoutAddress(values);
    const String report = withoutAddress.GetReport('&');
    EXPECT_EQ(std::string(report.GetText()).find("MAC="), std::string::npos);
    // Only MAC is empty, and exactly one error line is logged for it.
    EXPECT_THAT(capture.Messages(), ElementsAre("|Could not detect all Hardware!"));
}

TEST(HardwareInfoTest, EncodedReportIsTheCompressedAmpersandReportInBase64)
{
    FixedHardwareInfo info(kFullValues);
    const std::string report = info.GetReport('&').GetText();
    const std::string encoded = info.GetEncodedReport().GetText();
    // The encoded report holds only Base64 characters and padding.
    ASSERT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);

    const std::string block = Base64Decode(encoded);
    ASSERT_GT(block.size(), 5u);
    EXPECT_EQ(block[0], '1');
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
    {
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[1 + i])) << (8 * i);
    }
    EXPECT_EQ(length, report.size());
    std::string stream = block.substr(5);
    // The 16 spare bytes let a slightly longer output still decompress, so the comparison below
    // reports it as a mismatch.
    std::vector<char> out(report.size() + 16);
    auto outLength = static_cast<unsigned int>(out.size());
    ASSERT_EQ(BZ2_bzBuffToBuffDecompress(out.data(), &outLength, stream.data(), static_cast<unsigned int>(stream.size()),
                  0, 0),
        BZ_OK);
    EXPECT_EQ(std::string(out.data(), outLength), report);
}
