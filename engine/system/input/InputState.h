#pragma once

#include "foundation/core/Array.h"
#include "system/input/InputListener.h"

#include <cstdint>

namespace Wm3
{

// The engine's view of what every input device is doing. The input manager
// delivers changes, which wait in a queue, stamped with the application time of
// their delivery, until the application's clock reaches them; then they are
// applied to one table of 4000 values per device type. Values at a given time
// read the table and the queued changes up to that time. Mouse changes also
// become mouse and key events for the application.
//
// The run loop's idle pass calls ProcessMouseEvents, then ApplyEventsUntil with
// the application time, then the manager's Update: changes delivered in one pass
// are translated and applied in the next.
class InputState : public InputListener
{
public:
    static constexpr int TableSize = 4000;
    // Keyboards, mice and joysticks: the device types the input manager holds.
    static constexpr int DeviceTypeCount = 3;

    InputState();

    // Appends a copy of each change, its time replaced by the application time.
    void AddEvents(const Array<InputChange>& changes) override;
    // Keeps that many tables: those beyond are dropped, new ones hold 4000 zeros.
    void SetDeviceCount(int count) override;
    // Turns every queued mouse change, whatever its time, into the events it
    // makes (changes stay queued): for each button or wheel change a MouseEvent at
    // the pointer and a KeyEvent of device 1 (buttons 19 left, 21 right, 20 middle;
    // wheel 22 up, 23 down; pressed when the value is above 0), each handed to the
    // application; pointer changes move the pointer; relative movement is summed.
    // When the pointer moved and no key event was made, one more MouseEvent.
    virtual void ProcessMouseEvents();

    // The key's value at the time: the table's, then every queued change of the
    // device at or before the time in order (a reset gives 0). A device outside
    // 0 .. DeviceTypeCount - 1 answers 0 and adds nothing; a device the tables do
    // not cover yet adds tables up to it.
    float GetValueAt(std::int32_t device, std::int32_t key, double time);
    // Applies the queued changes at or before the time in order and drops them: a
    // reset zeroes keys 0-255 of its device's table, keys 0 and above are stored
    // (past the end in the last entry), other keys and devices outside the device
    // types are never stored.
    void ApplyEventsUntil(double time);

    // The last pointer position, as fractions of the client area.
    void GetMousePosition(float& x, float& y) const;
    // The movement summed since the last call, in thousandths of the device's
    // units; the sums restart at 0.
    void TakeMouseMovement(float& x, float& y);

    int GetDeviceCount() const { return mTables.GetQuantity(); }
    const Array<InputChange>& GetPending() const { return mPending; }

private:
    Array<InputChange> mPending{0, 1};
    Array<Array<float>> mTables{0, 1};
    float mMouseX = 0.0f;
    float mMouseY = 0.0f;
    float mMoveX = 0.0f;
    float mMoveY = 0.0f;
};

}
