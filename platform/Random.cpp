/*
 * Fills a buffer from getrandom, looping until every byte has come, since one call may deliver
 * fewer bytes than asked.
 */
#include "platform/Random.h"

#include <cerrno>
#include <sys/random.h>

namespace Platform
{

bool FillRandomBytes(void* buffer, std::size_t byteCount)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (byteCount > 0)
    {
        ssize_t got = getrandom(bytes, byteCount, 0);
        if (got < 0)
        {
            // An interrupted call delivered nothing, so it is tried again.
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        bytes += got;
        byteCount -= static_cast<std::size_t>(got);
    }
    return true;
}

}
