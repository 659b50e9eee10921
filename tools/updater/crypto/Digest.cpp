/*
 * Wraps a libcrypto message digest context: the constructor looks up the algorithm by name, checks
 * its digest size and starts a message. Update feeds bytes, and Final writes the digest and starts
 * the next message on the same context. Every libcrypto failure that Fail handles stops the
 * process.
 */
#include "updater/crypto/Digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace Updater
{

namespace
{

[[noreturn]] void Fail(const char* algorithm)
{
    std::fprintf(stderr, "libcrypto cannot compute %s\n", algorithm);
    std::abort();
}

}

Digest::Digest(const char* algorithm, int size)
    : mAlgorithm(EVP_get_digestbyname(algorithm)), mContext(EVP_MD_CTX_new()), mSize(size)
{
    // A size mismatch aborts here, so callers can size their digest buffers from the subclass
    // constant.
    if (!mAlgorithm || !mContext || EVP_MD_get_size(mAlgorithm) != size)
    {
        Fail(algorithm);
    }
    Init();
}

Digest::~Digest()
{
    EVP_MD_CTX_free(mContext);
}

void Digest::Init()
{
    if (EVP_DigestInit_ex(mContext, mAlgorithm, nullptr) != 1)
    {
        Fail(EVP_MD_get0_name(mAlgorithm));
    }
}

void Digest::Update(const void* bytes, std::size_t count)
{
    // With a zero count, the bytes pointer never reaches libcrypto.
    if (count > 0)
    {
        EVP_DigestUpdate(mContext, bytes, count);
    }
}

void Digest::Final(unsigned char* digest)
{
    unsigned int size = 0;
    EVP_DigestFinal_ex(mContext, digest, &size);
    // Restarting here is what lets one object digest message after message.
    Init();
}

}
