/*
 * Owns the device lists and runs each input frame. Update polls the enabled devices, whose Poll
 * calls feed mChanges through InsertEvent. Each listener then gets the whole batch, and the batch
 * is cleared. Enabling and disabling only edit mEnabled and call the device's own Enable or
 * Disable. Listeners are nulled, never erased, so the listener loop keeps its indices even if one
 * is removed during delivery.
 */
#include "system/input/InputManager.h"

#include "foundation/logging/LogChannel.h"
#include "system/input/ApplicationTime.h"
#include "system/input/InputDevice.h"
#include "system/input/InputListener.h"
#include "system/input/InputLog.h"

#include <mutex>

namespace Wm3
{

namespace
{

void DeleteDevices(Array<InputDevice*>& devices)
{
    for (int i = 0; i < devices.GetQuantity(); ++i)
    {
        delete devices[i];
    }
    // The pointers are deleted, so the lists must not be used afterwards.
    devices.SetQuantity(0);
}

}

InputManager::InputManager()
    : mLock(System::CreateCriticalSection())
{
}

InputManager::~InputManager()
{
    DeleteDevices(mKeyboards);
    DeleteDevices(mMice);
    DeleteDevices(mJoysticks);
    System::DeleteCriticalSection(mLock);
}

bool InputManager::EnableDefaults()
{
    // A keyboard is required; mice and joysticks are optional.
    if (mKeyboards.GetQuantity() == 0)
    {
        InputLog().Error("InputManager::EnableDefaults: no keyboard found");
        return false;
    }
    EnableDevice(mKeyboards[0]);
    if (mMice.GetQuantity() > 0)
    {
        EnableDevice(mMice[0]);
    }
    if (mJoysticks.GetQuantity() > 0)
    {
        EnableDevice(mJoysticks[0]);
    }
    return true;
}

void InputManager::Calibrate()
{
}

void InputManager::Update()
{
    std::lock_guard<CriticalSection> lock(*mLock);
    // A device may enable or disable devices as it is polled: the devices enabled
    // when the update began are polled while they stay enabled, each once.
    const int first = mPolling.GetQuantity();
    for (int i = 0; i < mEnabled.GetQuantity(); ++i)
    {
        mPolling.Append(mEnabled[i]);
    }
    for (int i = first; i < mPolling.GetQuantity(); ++i)
    {
        // A device disabled by an earlier poll in this pass is skipped.
        if (IsDeviceEnabled(mPolling[i]))
        {
            mPolling[i]->Poll(*this);
        }
    }
    // Only this call's entries are dropped; an outer Update's entries below first stay.
    mPolling.SetQuantity(first);
    for (int i = 0; i < mListeners.GetQuantity(); ++i)
    {
        // Null entries left by RemoveListener are skipped.
        if (mListeners[i])
        {
            mListeners[i]->AddEvents(mChanges);
        }
    }
    // Every listener has seen the same batch before it is cleared.
    mChanges.SetQuantity(0);
}

void InputManager::AddListener(InputListener* listener)
{
    if (!listener)
    {
        return;
    }
    std::lock_guard<CriticalSection> lock(*mLock);
    mListeners.Append(listener);
    // A listener starts with values for one device type; InputState grows beyond that on demand.
    listener->SetDeviceCount(1);
}

void InputManager::RemoveListener(InputListener* listener)
{
    std::lock_guard<CriticalSection> lock(*mLock);
    for (int i = 0; i < mListeners.GetQuantity(); ++i)
    {
        if (mListeners[i] == listener)
        {
            // Nulling instead of erasing keeps Update's listener indices valid. The array never
            // shrinks.
            mListeners[i] = nullptr;
        }
    }
}

void InputManager::EnableDevice(InputDevice* device)
{
    if (!device)
    {
        return;
    }
    // Disable is called even when the device was not enabled.
    DisableDevice(device);
    LogInfo("Enabling inputdevice '%s', type=%d, keys=%d, axes=%d", device->GetName().GetText(), device->GetType(),
        device->GetKeyCount(), device->GetAxisCount());
    device->Enable();
    mEnabled.Append(device);
}

void InputManager::DisableDevice(InputDevice* device)
{
    if (!device)
    {
        return;
    }
    device->Disable();
    for (int i = 0; i < mEnabled.GetQuantity(); ++i)
    {
        if (mEnabled[i] == device)
        {
            // A swap with the last entry. Example: removing K from [K, M, J] gives [J, M], so the
            // poll order changes.
            mEnabled[i] = mEnabled[mEnabled.GetQuantity() - 1];
            mEnabled.SetQuantity(mEnabled.GetQuantity() - 1);
            LogInfo("disabling input device '%d'", device->GetType());
            return;
        }
    }
}

bool InputManager::IsDeviceEnabled(InputDevice* device) const
{
    for (int i = 0; i < mEnabled.GetQuantity(); ++i)
    {
        if (mEnabled[i] == device)
        {
            return true;
        }
    }
    return false;
}

void InputManager::InsertEvent(InputDevice* device, std::int32_t key, double time, float value)
{
    // device must not be null, since its type is read.
    InsertEvent(device->GetType(), key, time, value);
}

void InputManager::InsertEvent(InputDevice* device, std::int32_t key, float value)
{
    InsertEvent(device->GetType(), key, GetApplicationTime(), value);
}

void InputManager::InsertEvent(std::int32_t deviceType, std::int32_t key, double time, float value)
{
    std::lock_guard<CriticalSection> lock(*mLock);
    mChanges.Append(InputChange{deviceType, key, value, time});
    InputLog().Info("Input: Inserted event for device %d, key %d, pressed %f", deviceType, key, value);
}

void InputManager::InsertEvent(std::int32_t deviceType, std::int32_t key, float value)
{
    InsertEvent(deviceType, key, GetApplicationTime(), value);
}

void InputManager::InsertResetEvent(InputDevice* device)
{
    InsertResetEvent(device->GetType());
}

void InputManager::InsertResetEvent(std::int32_t deviceType)
{
    std::lock_guard<CriticalSection> lock(*mLock);
    // A reset always counts at the current application time.
    mChanges.Append(InputChange{deviceType, -1, 0.0f, GetApplicationTime()});
    InputLog().Info("Input: device reset event for device %d", deviceType);
}

}
