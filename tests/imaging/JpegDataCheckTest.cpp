#include "imaging/JpegDataCheck.h"

#include "ImagingTestFiles.h"

#include <gtest/gtest.h>

using Wm3::JpegDataCheck;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Offset of the first byte of entropy-coded data after the start-of-scan header.
std::size_t ScanDataStart(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i)
    {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
        {
            return i + 2 + ((std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3]);
        }
    }
    ADD_FAILURE() << "no scan";
    return 0;
}

}

// Data the JPEG library only warns about decodes into garbage: such files must be
// refused, while files the library reads cleanly (or with stray bytes between
// segments, which it passes over) are accepted.
TEST(JpegDataCheckTest, RefusesDataTheJpegLibraryCallsCorrupt)
{
    const Bytes good = ImagingTest::ReadImageFile("go/video-001.jpeg");
    const std::size_t scan = ScanDataStart(good);
    ASSERT_GT(good.size(), scan + 200);

    Bytes padded = good;
    padded.insert(padded.begin() + std::ptrdiff_t(scan - 14), {0x00, 0x12, 0x34});
    const Bytes badCode = ImagingTest::ReadImageFile("made/invalid-huffman.jpg");
    // The scan stops halfway and the file ends there.
    Bytes cutScan(good.begin(), good.begin() + std::ptrdiff_t(scan + (good.size() - scan) / 2));
    cutScan.insert(cutScan.end(), {0xFF, 0xD9});
    const Bytes notJpeg = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};

    struct Case
    {
        const char* mName;
        const Bytes& mBytes;
        bool mAccepted;
        const char* mError;
    };
    const Case cases[] = {
        {"good", good, true, ""},
        {"stray bytes between segments", padded, true, ""},
        {"bad Huffman code", badCode, false, "Corrupt JPEG data: bad Huffman code"},
        {"scan cut short", cutScan, false, "Corrupt JPEG data: premature end of data segment"},
        {"no JPEG at all", notJpeg, false, "Not a JPEG file: starts with 0x6e 0x6f"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(JpegDataCheck::Check(c.mBytes.data(), c.mBytes.size(), error), c.mAccepted) << c.mName;
        EXPECT_EQ(error, c.mError) << c.mName;
    }
}
