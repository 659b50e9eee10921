/*
 * Stores a transfer's target; SetTarget clears the proxy, so any proxy must be set after it.
 */
#include "updater/network/Connection.h"

namespace Updater
{

void Connection::SetTarget(const Wm3::String& host, int port, const Wm3::String& path, bool secure)
{
    mHost = host;
    mPort = port;
    mPath = path;
    mSecure = secure;
    mProxy = ProxySettings();
}

void Connection::SetProxy(const ProxySettings& proxy)
{
    mProxy = proxy;
}

}
