/*
 * Constructs the SHA-256 digest through Digest with its name and 32-byte size.
 */
#include "updater/crypto/Sha256.h"

namespace Updater
{

Sha256::Sha256()
    : Digest("SHA256", DigestSize)
{
}

}
