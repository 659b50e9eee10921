#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

struct bignum_st;

namespace Updater
{

// The RSA public key that opens the update server's data. Its text is the Base64
// form of an OpenSSH public-key blob: three fields, each an unsigned 32-bit
// big-endian byte count and that many bytes: the algorithm name (not examined),
// the public exponent and the modulus, both big-endian. The exponent may hold up
// to 4 bytes and the modulus up to 128 (1024 bits), not counting leading zero
// bytes.
//
// Encoded data is a sequence of 128-byte blocks. Each block, read as a
// little-endian number c, gives m = c^e mod n; the low 127 bytes of every m follow
// each other in the plain data, and the last block adds its top byte.
//
// The key text and the data are outside input: every length is checked before
// bytes are read, and data that is empty or not a whole number of blocks is
// refused before anything is decoded. The arithmetic is libcrypto's.
class RsaPublicKey
{
public:
    static constexpr int BlockSize = 128;

    RsaPublicKey();
    RsaPublicKey(const RsaPublicKey&) = delete;
    RsaPublicKey& operator=(const RsaPublicKey&) = delete;
    ~RsaPublicKey();

    // The update server's key of the process: unusable until Initialize.
    static RsaPublicKey& GetServerKey();

    // Loads the update server's key text of the deployment settings; a malformed
    // text leaves the key unusable, so that every decoding fails.
    void Initialize();
    // 0 when the text holds a usable key; 1, 2 or 3 when the name, the exponent or
    // the modulus field does not fit (a text that is no Base64 counts as 1). A
    // failed load leaves the key unusable.
    int Load(const Wm3::String& keyText);
    bool IsUsable() const { return mModulusDigits > 0 && mExponentDigits > 0; }

    // The plain data of the encoded bytes: as many bytes as the input, the bytes
    // past the last block's output zero. False, with nothing decoded, when the key
    // is unusable or the input is empty or not whole blocks.
    [[nodiscard]] bool Apply(const char* data, int length, Wm3::Array<char>& plain) const;

private:
    void Clear();

    bignum_st* mModulus;
    bignum_st* mExponent;
    // 32-bit digits of each number; 0 while the key is unusable.
    int mModulusDigits = 0;
    int mExponentDigits = 0;
};

// Four Base64 characters (A-Z, a-z, 0-9, '+', '/', '=' padding) to one, two or three
// bytes; answers the count, or 0 for a character outside the alphabet or a
// misplaced '='.
int DecodeBase64Quad(const char characters[4], unsigned char bytes[3]);

}
