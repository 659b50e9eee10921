/*
 * Fixes the Digest base to libcrypto's "MD5" with 16-byte digests and offers a one-shot buffer
 * helper.
 */
#include "updater/crypto/Md5.h"

namespace Updater
{

Md5::Md5()
    : Digest("MD5", DigestSize)
{
}

void Md5OfBuffer(unsigned char digest[Md5::DigestSize], const void* bytes, std::size_t count)
{
    Md5 md5;
    md5.Update(bytes, count);
    md5.Final(digest);
}

}
