#pragma once

#include <cstddef>

struct evp_md_st;
struct evp_md_ctx_st;

namespace Updater
{

// A message digest computed by libcrypto (which uses the processor's SHA
// instructions where there are some). A new object, and one whose digest was just
// taken, is at the start of a message.
class Digest
{
public:
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    ~Digest();

    // Starts a new message, dropping what was added.
    void Init();
    void Update(const void* bytes, std::size_t count);
    // Writes the digest of the message (GetSize bytes) and starts a new one.
    void Final(unsigned char* digest);
    int GetSize() const { return mSize; }

protected:
    // The algorithm by its libcrypto name; a libcrypto without it cannot run the
    // updater, which stops with a message.
    Digest(const char* algorithm, int size);

private:
    const evp_md_st* mAlgorithm;
    evp_md_ctx_st* mContext;
    int mSize;
};

}
