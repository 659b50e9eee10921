/*
 * Keeps the latest value of each key per device type and the mouse state, fed by InputManager
 * through AddEvents. Changes wait in mPending in arrival order. GetValueAt previews them up to a
 * time, ApplyEventsUntil folds them into mTables and removes them, and ProcessMouseEvents turns
 * the pending mouse changes into events for the application without removing them.
 */
#include "system/input/InputState.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "system/input/ApplicationTime.h"
#include "system/input/InputLog.h"
#include "system/input/KeyEvent.h"

#include <algorithm>

namespace Wm3
{

namespace
{

int TableIndex(std::int32_t key)
{
    // Keys outside the table land on its ends. Example: key -1000 reads slot 0, and any key from
    // TableSize up reads the last slot.
    return std::clamp(key, 0, InputState::TableSize - 1);
}

// The engine key of a mouse change, or -1 for changes that make no key event.
std::int32_t EngineKeyOfMouseChange(const InputChange& change)
{
    switch (change.mKey)
    {
    case -1005:
        // A negative wheel value gives 23, and zero or positive gives 22.
        return change.mValue < 0.0f ? 23 : 22;
    // Buttons 0, 1 and 2 map to 19, 21 and 20.
    case 1000:
        return 19;
    case 1001:
        return 21;
    case 1002:
        return 20;
    default:
        return -1;
    }
}

void HandToApplication(Event* event)
{
    // Without a system singleton the event is dropped.
    if (System* system = System::GetSingleton())
    {
        system->CallApplicationSlot42(event);
    }
}

}

InputState::InputState() = default;

void InputState::AddEvents(const Array<InputChange>& changes)
{
    for (int i = 0; i < changes.GetQuantity(); ++i)
    {
        InputChange change = changes[i];
        // The device's stamp is replaced by the time of arrival, so mPending stays in
        // nondecreasing time order.
        change.mTime = GetApplicationTime();
        mPending.Append(change);
    }
}

void InputState::SetDeviceCount(int count)
{
    const int old = mTables.GetQuantity();
    // The table count may shrink as well as grow.
    mTables.SetQuantity(count);
    for (int i = old; i < mTables.GetQuantity(); ++i)
    {
        // Each new device type gets a table of TableSize entries.
        Array<float> table(TableSize, 1);
        table.SetQuantity(TableSize);
        mTables[i] = table;
    }
}

void InputState::ProcessMouseEvents()
{
    bool moved = false;
    bool madeKeyEvent = false;
    // Entries stay in mPending for ApplyEventsUntil, so calling this twice before they are applied
    // hands the same events on twice.
    for (int i = 0; i < mPending.GetQuantity(); ++i)
    {
        const InputChange change = mPending[i];
        if (change.mDevice != 1)
        {
            continue;
        }
        switch (change.mKey)
        {
        case -1000:
            mMouseX = change.mValue;
            moved = true;
            continue;
        case -1001:
            mMouseY = change.mValue;
            moved = true;
            continue;
        case -1003:
            mMoveX += change.mValue;
            continue;
        case -1004:
            mMoveY += change.mValue;
            continue;
        // Resets make no mouse event.
        case -1:
            continue;
        default:
            break;
        }
        const std::int32_t key = EngineKeyOfMouseChange(change);
        if (key < 0)
        {
            InputLog().Error("unknown mouse key %d", change.mKey);
            continue;
        }
        // Each key event carries a fresh mouse event with the latest position seen so far in this
        // pass.
        SmartPointer<MouseEvent> mouse(static_cast<MouseEvent*>(Object::CreateFromRtti(MouseEvent::ClassType())));
        SmartPointer<KeyEvent> event(static_cast<KeyEvent*>(Object::CreateFromRtti(KeyEvent::ClassType())));
        if (!mouse || !event)
        {
            continue;
        }
        mouse->SetPosition(mMouseX, mMouseY);
        HandToApplication(mouse);
        // Device 1, character 0. Example: a wheel value of -1 gives key 23 with pressed false, and
        // +1 gives key 22 with pressed true.
        event->Set(1, key, 0, change.mValue > 0.0f, mouse);
        HandToApplication(event);
        madeKeyEvent = true;
    }
    // A position-only event goes out only when the pointer moved and no key event carried the
    // position.
    if (moved && !madeKeyEvent)
    {
        SmartPointer<MouseEvent> mouse(static_cast<MouseEvent*>(Object::CreateFromRtti(MouseEvent::ClassType())));
        if (mouse)
        {
            mouse->SetPosition(mMouseX, mMouseY);
            HandToApplication(mouse);
        }
    }
}

float InputState::GetValueAt(std::int32_t device, std::int32_t key, double time)
{
    if (device < 0 || device >= DeviceTypeCount)
    {
        return 0.0f;
    }
    if (device >= mTables.GetQuantity())
    {
        // Tables grow on demand, up to DeviceTypeCount.
        SetDeviceCount(device + 1);
    }
    float value = mTables[device][TableIndex(key)];
    // The time order of mPending lets the scan stop at the first later change. The table itself is
    // not changed.
    for (int i = 0; i < mPending.GetQuantity() && mPending[i].mTime <= time; ++i)
    {
        const InputChange& change = mPending[i];
        if (change.mDevice != device)
        {
            continue;
        }
        if (change.mKey == -1)
        {
            // A reset clears the value, and a later change of the key in the same scan overrides
            // it.
            value = 0.0f;
        }
        if (change.mKey == key)
        {
            value = change.mValue;
        }
    }
    return value;
}

void InputState::ApplyEventsUntil(double time)
{
    int applied = 0;
    for (; applied < mPending.GetQuantity() && mPending[applied].mTime <= time; ++applied)
    {
        const InputChange& change = mPending[applied];
        if (change.mDevice < 0 || change.mDevice >= DeviceTypeCount)
        {
            continue;
        }
        if (change.mDevice >= mTables.GetQuantity())
        {
            SetDeviceCount(change.mDevice + 1);
        }
        Array<float>& table = mTables[change.mDevice];
        if (change.mKey == -1)
        {
            // A reset writes its value, which is 0 from InsertResetEvent, over the first 256 keys.
            for (int key = 0; key < 256; ++key)
            {
                table[key] = change.mValue;
            }
        }
        else if (change.mKey >= 0)
        {
            table[TableIndex(change.mKey)] = change.mValue;
        }
    }
    if (applied > 0)
    {
        // The unapplied changes move to the front in order.
        const int remaining = mPending.GetQuantity() - applied;
        for (int i = 0; i < remaining; ++i)
        {
            mPending[i] = mPending[applied + i];
        }
        mPending.SetQuantity(remaining);
    }
}

void InputState::GetMousePosition(float& x, float& y) const
{
    x = mMouseX;
    y = mMouseY;
}

void InputState::TakeMouseMovement(float& x, float& y)
{
    // The accumulated relative movement is scaled down by 1000 and then cleared, so each movement
    // is taken once.
    x = mMoveX / 1000.0f;
    y = mMoveY / 1000.0f;
    mMoveX = 0.0f;
    mMoveY = 0.0f;
}

}
