#pragma once

#include "updater/crypto/Digest.h"

namespace Updater
{

// SHA-256 as FIPS 180-2 publishes it: 32-byte digests, the eight words big-endian.
class Sha256 : public Digest
{
public:
    static constexpr int DigestSize = 32;

    Sha256();
};

}
