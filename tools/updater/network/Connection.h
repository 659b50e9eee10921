#pragma once

#include "foundation/core/String.h"
#include "updater/network/ProxySettings.h"

namespace Updater
{

// The target of a transfer: server host, port and path (query included, beginning
// with '/'), whether it is reached over TLS ("https"), and the proxy it may go
// through.
//
// States: 0 closed, 1 connected with no request outstanding (keep alive), 2 connect
// pending, 5 request sent and reply outstanding, 13 failed (the connect or the send
// failed; final for the request).
class Connection
{
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection() = default;

    // Stores the target and forgets the proxy.
    virtual void SetTarget(const Wm3::String& host, int port, const Wm3::String& path, bool secure = false);
    virtual void SetProxy(const ProxySettings& proxy);

    int GetState() const { return mState; }
    const Wm3::String& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    const Wm3::String& GetPath() const { return mPath; }
    bool IsSecure() const { return mSecure; }
    const ProxySettings& GetProxy() const { return mProxy; }

protected:
    int mState = 0;
    Wm3::String mHost;
    int mPort = 0;
    ProxySettings mProxy;
    Wm3::String mPath;
    bool mSecure = false;
};

}
