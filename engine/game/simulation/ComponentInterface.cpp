/*
 * Keeps a manager-level component's object list in step with a table from each object to its list
 * position, so adding detects duplicates and removal finds the position without a scan. The pass
 * flags and the manager reference are plain state that the manager and the game's overrides read.
 */
#include "game/simulation/ComponentInterface.h"

#include "game/simulation/IndexedList.h"
#include "game/simulation/SimManager.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ComponentInterface, Object, "Wm3.ComponentInterface");
WM3_IMPLEMENT_FACTORY(ComponentInterface);

ComponentInterface::ComponentInterface() = default;

ComponentInterface::~ComponentInterface() = default;

std::int64_t ComponentInterface::GetFixedMemory() const
{
    // Pointer size times the table size: for example, 8 bytes times a size of 128 gives 1024.
    return static_cast<std::int64_t>(sizeof(void*)) * mObjectIndices.GetTableSize();
}

bool ComponentInterface::AddObject(SimObject* object)
{
    if (mObjectIndices.Find(object))
    {
        return false;
    }
    mObjects.Append(object);
    // The new object sits at the last index, quantity minus one, so the first object added gets 0.
    mObjectIndices.Insert(object, mObjects.GetQuantity() - 1);
    return true;
}

void ComponentInterface::RemoveObject(SimObject* object)
{
    const int* found = mObjectIndices.Find(object);
    if (!found)
    {
        return;
    }
    // Every recorded position above the removed one drops by one, so the table still matches the
    // list.
    RemoveIndexedEntry(mObjects, mObjectIndices, object, *found);
}

bool ComponentInterface::SetManager(SimManager* manager)
{
    mManager = manager;
    return true;
}

void ComponentInterface::ClearManager()
{
    mManager = nullptr;
}

void ComponentInterface::OnUpdate()
{
}

void ComponentInterface::OnPostUpdate()
{
}

void ComponentInterface::OnPass1()
{
}

void ComponentInterface::OnPass2()
{
}

void ComponentInterface::OnPass3()
{
}

void ComponentInterface::OnPass4()
{
}

SimManager* ComponentInterface::GetManager() const
{
    return mManager;
}

SimObject* ComponentInterface::GetObject(int index) const
{
    return index >= 0 && index < mObjects.GetQuantity() ? mObjects[index].Get() : nullptr;
}

bool ComponentInterface::GetPassFlag(int pass) const
{
    // Pass k reads flag k minus 1; 0, 5 or a negative number give false and never index the array.
    return pass >= 1 && pass <= 4 && mPassFlags[pass - 1];
}

void ComponentInterface::SetPassFlag(int pass, bool enabled)
{
    if (pass >= 1 && pass <= 4)
    {
        mPassFlags[pass - 1] = enabled;
    }
}

}
