/*
 * Splits a server address into host, port, path and whether it uses TLS, matching the scheme
 * prefix in any case.
 */
#include "updater/network/ServerAddress.h"

#include "foundation/core/String.h"

#include <cstdlib>

namespace Updater
{

namespace
{

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return Wm3::String(text.c_str()).StartsWithNoCase(Wm3::String(prefix));
}

}

bool SplitServerAddress(const std::string& url, ServerAddress& address)
{
    std::string text = url;
    address.mSecure = StartsWithNoCase(text, "https://");
    if (address.mSecure || StartsWithNoCase(text, "http://"))
    {
        text.erase(0, text.find("://") + 3);
    }
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0)
    {
        return false;
    }
    // Only a colon before the first slash, with a character between them, is read as the port:
    // "h:8080/x" gives host "h" and port 8080, while a colon in the path is ignored.
    const std::size_t colon = text.find(':');
    address.mPath = text.substr(slash);
    address.mHost = text.substr(0, slash);
    address.mPort = address.mSecure ? 443 : 80;
    if (colon != std::string::npos && colon > 0 && colon + 1 < slash)
    {
        const int given = std::atoi(text.c_str() + colon + 1);
        address.mPort = given < 1 ? address.mPort : given;
        address.mHost = text.substr(0, colon);
    }
    return true;
}

}
