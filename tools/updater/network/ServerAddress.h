#pragma once

#include <string>

namespace Updater
{

// An address as the updater's servers are named: "[http://|https://]host[:port]"
// followed by the path and query. Port 80, or 443 with "https://"; a port below 1
// counts as that default.
struct ServerAddress
{
    std::string mHost;
    int mPort = 80;
    std::string mPath;
    bool mSecure = false;
};

// False when the address has no path or no host before it.
[[nodiscard]] bool SplitServerAddress(const std::string& url, ServerAddress& address);

}
