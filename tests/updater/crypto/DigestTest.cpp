/*
 * Checks the Sha256 and Md5 classes against fixed expected texts, against the sha256sum and md5sum
 * tools, and for how they start over, plus the hex helpers. Each digest check goes through
 * DigestText, which drives one object by Update calls and Final and then turns the bytes into
 * lowercase hex with HexText. The same message is also fed in small pieces, so buffering across
 * Update calls must give the same digest as one call.
 */
#include "updater/crypto/HexOfBytes.h"
#include "updater/crypto/Md5.h"
#include "updater/crypto/Sha256.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <string>

using Updater::HexText;
using Updater::Md5;
using Updater::Sha256;

namespace
{

// Feeds message in calls of at most piece bytes. The default npos makes a single call, and an
// empty message makes none, so Final alone must give the digest of nothing. With piece 7, "abc" is
// one call of 3 bytes, and the million-byte message takes 142858 calls, the last of them 1 byte.
template <class DigestType>
std::string DigestText(const std::string& message, std::size_t piece = std::string::npos)
{
    DigestType digest;
    for (std::size_t start = 0; start < message.size(); start += piece)
    {
        digest.Update(message.data() + start, std::min(piece, message.size() - start));
    }
    unsigned char bytes[DigestType::DigestSize];
    digest.Final(bytes);
    return HexText(bytes, DigestType::DigestSize);
}

}

TEST(DigestTest, PublishedVectors)
{
    struct Case
    {
        std::string message;
        const char* sha256;
        const char* md5;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "8215ef0796a20bcaaae116d3876c664a"},
        {"message digest", "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650",
            "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
            "7707d6ae4e027c70eea2a935c2296f21"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e", "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
    {
        // Only the first 20 characters label a failure, which keeps the million-byte case
        // readable.
        const std::string shown = c.message.substr(0, 20);
        EXPECT_EQ(DigestText<Sha256>(c.message), c.sha256) << shown;
        EXPECT_EQ(DigestText<Md5>(c.message), c.md5) << shown;
        // Pieces of any size give the same digest, across block borders.
        EXPECT_EQ(DigestText<Sha256>(c.message, 7), c.sha256) << shown;
        // At 63 bytes, one short of the 64-byte block, each piece starts at a shifting offset
        // within a block.
        EXPECT_EQ(DigestText<Md5>(c.message, 63), c.md5) << shown;
    }
}

TEST(DigestTest, CoreutilsAgreeAroundThePaddingBorder)
{
    // 55 bytes pad in one block; 56 need a second.
    TestSupport::TempDir directory;
    // 63, 64 and 65 straddle one block end, and 119 and 120 sit at the same padding border one
    // block later.
    for (std::size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u})
    {
        std::string message;
        for (std::size_t i = 0; i < size; ++i)
        {
            // Bytes follow i * 37 + 11 wrapped to a char, so the message is not one repeated
            // value.
            message += static_cast<char>(i * 37 + 11);
        }
        const std::filesystem::path path = directory / ("message-" + std::to_string(size));
        TestSupport::WriteFile(path, message);
        EXPECT_EQ(DigestText<Sha256>(message), UpdaterTest::CoreutilsDigest("sha256sum", path)) << size;
        EXPECT_EQ(DigestText<Md5>(message), UpdaterTest::CoreutilsDigest("md5sum", path)) << size;
    }
}

TEST(DigestTest, FinalStartsANewMessage)
{
    Sha256 sha256;
    sha256.Update("junk", 4);
    unsigned char first[Sha256::DigestSize];
    sha256.Final(first);
    // No Init is called here, so Final must itself leave the object ready for a new message, and
    // only "abc" counts.
    sha256.Update("abc", 3);
    unsigned char second[Sha256::DigestSize];
    sha256.Final(second);
    EXPECT_EQ(HexText(second, Sha256::DigestSize), DigestText<Sha256>("abc"));

    Md5 md5;
    md5.Update("junk", 4);
    // Init discards "junk", so the result is the digest of nothing, the same text as the empty
    // case above.
    md5.Init();
    unsigned char digest[Md5::DigestSize];
    md5.Final(digest);
    EXPECT_EQ(HexText(digest, Md5::DigestSize), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(DigestTest, Md5OfBufferAndHexText)
{
    unsigned char digest[Md5::DigestSize];
    Updater::Md5OfBuffer(digest, "", 0);
    EXPECT_EQ(HexText(digest, Md5::DigestSize), "d41d8cd98f00b204e9800998ecf8427e");

    Wm3::Array<char> bytes(0, 1);
    bytes.Append('\x0A');
    bytes.Append('\xFF');
    EXPECT_STREQ(Updater::HexOfBytes(bytes).GetText(), "0aff");
    EXPECT_STREQ(Updater::HexOfBytes(Wm3::Array<char>()).GetText(), "");
    // A negative length yields empty text.
    EXPECT_EQ(HexText("x", -1), "");
}
