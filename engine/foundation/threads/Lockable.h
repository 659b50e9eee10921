#pragma once

#include "foundation/application/System.h"

namespace Wm3
{

// A re-entrant lock that counts how deep it is held and logs nested locking. The
// renderer shares it with the video sink's streaming thread.
class Lockable
{
public:
    Lockable();
    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;
    virtual ~Lockable();

    // Waits for the lock; logs "Lockable::Lock: mCount=%d" when the thread already
    // held it. The argument is not used. Always true.
    virtual bool Lock(int timeout = -1);
    virtual void Unlock();
    // Takes the lock when it is free or held by this thread; true when taken, to be
    // given back with Unlock.
    virtual bool TryLock();

    // How deep the lock is held; read it while holding the lock.
    int GetCount() const { return mCount; }

private:
    CriticalSection* mSection;
    int mCount = 0;
};

}
