/*
 * Wraps a system critical section and tracks how deep it is held in mCount, which changes only
 * while the section is held.
 */
#include "foundation/threads/Lockable.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3
{

Lockable::Lockable()
    : mSection(System::CreateCriticalSection())
{
}

Lockable::~Lockable()
{
    System::DeleteCriticalSection(mSection);
}

bool Lockable::Lock(int)
{
    System::EnterCriticalSection(mSection);
    if (++mCount > 1)
    {
        LogError("Lockable::Lock: mCount=%d", mCount);
    }
    return true;
}

void Lockable::Unlock()
{
    // Decremented before the section is left, so only the holder ever touches the count.
    --mCount;
    System::LeaveCriticalSection(mSection);
}

bool Lockable::TryLock()
{
    if (!mSection->try_lock())
    {
        return false;
    }
    // Counted like Lock, so that Unlock keeps the count balanced.
    ++mCount;
    return true;
}

}
