#pragma once

#include <string>

namespace Updater
{

// The HTTP proxy the user has set for the process: host, port and login
// ("user:password", never logged), and the hosts reached directly. An empty host
// or port 0 means none.
struct ProxySettings
{
    std::string mHost;
    int mPort = 0;
    std::string mLogin;
    // Comma-separated host names and domains ("*" for all), as no_proxy gives them.
    std::string mBypass;

    bool IsSet() const { return !mHost.empty() && mPort > 0; }
    // Whether a transfer to the host goes direct: the host (any case) equals an
    // entry, or ends with "." and the entry; a leading '.' of an entry is dropped.
    bool Bypasses(const std::string& host) const;
};

// Reads the proxy from the environment: http_proxy, else HTTP_PROXY, in the form
// "[http://][user:password@]host[:port][/]" (port 8080 when none is given, 0 when
// it is no number; a login is percent-decoded), and the direct hosts from no_proxy,
// else NO_PROXY. True when a proxy is set, even when its text names no usable host
// (a scheme other than http leaves the host empty). Writes no log line.
bool ReadProxySettings(ProxySettings& settings);

}
