/*
 * Decodes the server key text with DecodeBase64Quad, reads its three length-prefixed fields with
 * ReadField, and keeps the exponent and modulus as libcrypto big numbers. Load clears the key
 * first and sets the digit counts only once all fields fit, so any failure leaves IsUsable false.
 * Apply then runs modular exponentiation block by block. GetServerKey holds the one process-wide
 * instance that Initialize fills from the deployment settings.
 */
#include "updater/crypto/RsaPublicKey.h"

#include "updater/settings/DeploymentSettings.h"

#include <openssl/bn.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Updater
{

namespace
{

constexpr int MaxExponentBytes = 4;
constexpr int MaxModulusBytes = RsaPublicKey::BlockSize;

int Base64Value(char character)
{
    if (character >= 'A' && character <= 'Z')
    {
        return character - 'A';
    }
    if (character >= 'a' && character <= 'z')
    {
        return character - 'a' + 26;
    }
    if (character >= '0' && character <= '9')
    {
        return character - '0' + 52;
    }
    if (character == '+')
    {
        return 62;
    }
    if (character == '/')
    {
        return 63;
    }
    return -1;
}

// Reads one length-prefixed field at the offset; false when the count has its top
// bit set or the field runs past the end.
bool ReadField(const std::vector<unsigned char>& blob, std::size_t& offset, const unsigned char*& field,
    std::size_t& size)
{
    // offset never passes the blob's size, so the subtraction cannot wrap.
    if (blob.size() - offset < 4)
    {
        return false;
    }
    const std::uint32_t count = (std::uint32_t(blob[offset]) << 24) | (std::uint32_t(blob[offset + 1]) << 16) |
        (std::uint32_t(blob[offset + 2]) << 8) | std::uint32_t(blob[offset + 3]);
    offset += 4;
    // Comparing the count with what remains, not offset plus count, avoids overflow.
    if ((count & 0x80000000u) != 0 || count > blob.size() - offset)
    {
        return false;
    }
    field = blob.data() + offset;
    size = count;
    offset += count;
    return true;
}

// The field without its leading zero bytes, when at most limit bytes remain.
bool SignificantBytes(const unsigned char*& field, std::size_t& size, std::size_t limit)
{
    // A field of only zero bytes ends with size 0 and is rejected.
    while (size > 0 && field[0] == 0)
    {
        ++field;
        --size;
    }
    return size > 0 && size <= limit;
}

int DigitsOf(std::size_t bytes)
{
    // Rounds bits up to 32-bit digits: 128 bytes give 32, 3 bytes give 1 and 5 bytes give 2.
    return static_cast<int>((bytes * 8 + 31) / 32);
}

}

int DecodeBase64Quad(const char characters[4], unsigned char bytes[3])
{
    int values[4];
    int count = 3;
    for (int i = 0; i < 4; ++i)
    {
        values[i] = Base64Value(characters[i]);
        if (values[i] >= 0)
        {
            continue;
        }
        // '=' may close the group: in the last place, or in the last two.
        if (characters[i] != '=' || i < 2 || (i == 2 && characters[3] != '='))
        {
            return 0;
        }
        values[i] = 0;
        // An '=' in the last place leaves 2 bytes; '=' in the last two places leaves 1.
        count = std::min(count, i - 1);
    }
    const std::uint32_t group = (std::uint32_t(values[0]) << 18) | (std::uint32_t(values[1]) << 12) |
        (std::uint32_t(values[2]) << 6) | std::uint32_t(values[3]);
    bytes[0] = static_cast<unsigned char>(group >> 16);
    bytes[1] = static_cast<unsigned char>(group >> 8);
    bytes[2] = static_cast<unsigned char>(group);
    return count;
}

RsaPublicKey::RsaPublicKey()
    : mModulus(BN_new()), mExponent(BN_new())
{
}

RsaPublicKey::~RsaPublicKey()
{
    BN_free(mModulus);
    BN_free(mExponent);
}

RsaPublicKey& RsaPublicKey::GetServerKey()
{
    // Created on the first call and never deleted.
    static RsaPublicKey* sKey = new RsaPublicKey;
    return *sKey;
}

void RsaPublicKey::Initialize()
{
    static_cast<void>(Load(DeploymentSettings::Get().GetServerKeyText()));
}

void RsaPublicKey::Clear()
{
    mModulusDigits = 0;
    mExponentDigits = 0;
    BN_zero(mModulus);
    BN_zero(mExponent);
}

int RsaPublicKey::Load(const Wm3::String& keyText)
{
    Clear();
    std::vector<unsigned char> blob;
    const int length = keyText.GetLength();
    // Base64 text comes in whole groups of four characters, so any other length fails before
    // decoding.
    if (length == 0 || length % 4 != 0)
    {
        return 1;
    }
    for (int i = 0; i < length; i += 4)
    {
        unsigned char bytes[3];
        const int count = DecodeBase64Quad(keyText.GetText() + i, bytes);
        // Padding may close only the last group.
        if (count == 0 || (count < 3 && i + 4 < length))
        {
            return 1;
        }
        // Only the group's real bytes are kept, 1 to 3 of them.
        blob.insert(blob.end(), bytes, bytes + count);
    }
    std::size_t offset = 0;
    const unsigned char* field = nullptr;
    std::size_t size = 0;
    // The first field, the algorithm name, is skipped without examination.
    if (!ReadField(blob, offset, field, size))
    {
        return 1;
    }
    if (!ReadField(blob, offset, field, size) || !SignificantBytes(field, size, MaxExponentBytes))
    {
        return 2;
    }
    BN_bin2bn(field, static_cast<int>(size), mExponent);
    const int exponentDigits = DigitsOf(size);
    if (!ReadField(blob, offset, field, size) || !SignificantBytes(field, size, MaxModulusBytes))
    {
        // The exponent was already set, so it is zeroed to leave no partial key.
        BN_zero(mExponent);
        return 3;
    }
    BN_bin2bn(field, static_cast<int>(size), mModulus);
    mModulusDigits = DigitsOf(size);
    // Digit counts are set last because they alone make IsUsable true.
    mExponentDigits = exponentDigits;
    return 0;
}

bool RsaPublicKey::Apply(const char* data, int length, Wm3::Array<char>& plain) const
{
    if (!IsUsable() || !data || length <= 0 || length % BlockSize != 0)
    {
        return false;
    }
    std::vector<char> output(static_cast<std::size_t>(length), 0);
    BN_CTX* context = BN_CTX_new();
    BIGNUM* block = BN_new();
    BIGNUM* result = BN_new();
    // A block's digits past the modulus's are not part of the number.
    const int blockBytes = mModulusDigits * 4;
    bool succeeded = context && block && result;
    std::size_t out = 0;
    for (int in = 0; succeeded && in < length; in += BlockSize)
    {
        unsigned char bytes[BlockSize];
        // Each block is read little-endian and its result written little-endian, padded to 128
        // bytes.
        succeeded = BN_lebin2bn(reinterpret_cast<const unsigned char*>(data + in), blockBytes, block) &&
            BN_mod_exp(result, block, mExponent, mModulus, context) &&
            BN_bn2lebinpad(result, bytes, BlockSize) == BlockSize;
        if (succeeded)
        {
            std::memcpy(output.data() + out, bytes, BlockSize);
            // The next block's output overwrites this one's top byte, so only the last block keeps
            // all 128.
            out += BlockSize - 1;
        }
    }
    BN_free(result);
    BN_free(block);
    BN_CTX_free(context);
    if (succeeded)
    {
        // Even with 128 bytes from the last block, the output used is 127 per block plus one,
        // which fits within length.
        plain.Assign(output.data(), length);
    }
    return succeeded;
}

}
