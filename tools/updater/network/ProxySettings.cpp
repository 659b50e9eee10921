/*
 * Fills a ProxySettings from http_proxy or HTTP_PROXY and from no_proxy or NO_PROXY; Bypasses
 * splits the stored list on commas again on each call.
 */
#include "updater/network/ProxySettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Updater
{

namespace
{

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

std::string Environment(const char* lowerName, const char* upperName)
{
    for (const char* name : {lowerName, upperName})
    {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset, so the upper-case name is tried next.
        if (value && *value)
        {
            return value;
        }
    }
    return {};
}

int HexValue(char digit)
{
    if (std::isdigit(static_cast<unsigned char>(digit)))
    {
        return digit - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Only a percent sign followed by two hex digits is decoded: "a%40b" becomes "a@b", while
        // "%4" or "%zz" stay as written.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
        {
            decoded += text[i];
        }
    }
    return decoded;
}

int PortValue(const std::string& text)
{
    // At most five digits keeps atoi within int range; "99999" then fails the 65535 test and gives
    // 0, as does empty or non-digit text.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        text.size() > 5)
    {
        return 0;
    }
    const int port = std::atoi(text.c_str());
    return port <= 65535 ? port : 0;
}

}

bool ProxySettings::Bypasses(const std::string& host) const
{
    const std::string name = Lower(host);
    std::size_t start = 0;
    // The <= lets an empty list or a trailing comma yield one last, empty entry, which matches
    // nothing.
    while (start <= mBypass.size())
    {
        std::size_t end = mBypass.find(',', start);
        if (end == std::string::npos)
        {
            end = mBypass.size();
        }
        std::string entry = mBypass.substr(start, end - start);
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        if (entry == "*")
        {
            return true;
        }
        if (!entry.empty() && entry[0] == '.')
        {
            entry.erase(0, 1);
        }
        entry = Lower(entry);
        if (!entry.empty() &&
            (name == entry ||
                (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
                    name[name.size() - entry.size() - 1] == '.')))
        {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool ReadProxySettings(ProxySettings& settings)
{
    // Reset first, so a false answer leaves no proxy and no earlier values survive.
    settings = ProxySettings();
    std::string text = Environment("http_proxy", "HTTP_PROXY");
    if (text.empty())
    {
        return false;
    }
    settings.mBypass = Environment("no_proxy", "NO_PROXY");
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos)
    {
        if (Lower(text.substr(0, scheme)) != "http")
        {
            // Another scheme still answers true, but with an empty host, so IsSet is false.
            return true;
        }
        text.erase(0, scheme + 3);
    }
    text = text.substr(0, text.find('/'));
    // The last '@' ends the login, so the login may itself hold '@'.
    const std::size_t at = text.rfind('@');
    if (at != std::string::npos)
    {
        settings.mLogin = PercentDecoded(text.substr(0, at));
        text.erase(0, at + 1);
    }
    const std::size_t colon = text.rfind(':');
    if (!text.empty() && text[0] == '[')
    {
        // A bracketed IPv6 address: its colons are not the port's.
        const std::size_t close = text.find(']');
        const std::string port = close == std::string::npos ? std::string() : text.substr(close + 1);
        settings.mHost = close == std::string::npos ? std::string() : text.substr(1, close - 1);
        // Example: "[::1]:3128" gives host "::1" and port 3128, "[::1]" gives port 8080, anything
        // else after the bracket gives 0, and a missing ']' leaves the host empty.
        settings.mPort = port.empty() ? 8080 : port[0] == ':' ? PortValue(port.substr(1)) : 0;
    }
    else if (colon == std::string::npos)
    {
        settings.mHost = text;
        settings.mPort = text.empty() ? 0 : 8080;
    }
    else
    {
        settings.mHost = text.substr(0, colon);
        settings.mPort = PortValue(text.substr(colon + 1));
    }
    return true;
}

}
