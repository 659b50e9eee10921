#pragma once

#include "updater/crypto/Digest.h"

#include <cstddef>

namespace Updater
{

// MD5 as RFC 1321 publishes it: 16-byte digests, the four words little-endian.
class Md5 : public Digest
{
public:
    static constexpr int DigestSize = 16;

    Md5();
};

// The MD5 digest of the bytes.
void Md5OfBuffer(unsigned char digest[Md5::DigestSize], const void* bytes, std::size_t count);

}
