/*
 * Exercises the headless input driver through the static HeadlessInput controls: tests add
 * keyboards, attach or detach devices and script key, mouse, focus and failure events, then read
 * what devices made by the driver report. The fixture clears that shared state before and after
 * each test so nothing carries over, and its Acquired helper creates, sizes and acquires a device
 * in the engine's order. Events are buffered only while a device is acquired, and each read drains
 * the records it returns.
 */
#include "platform/HeadlessInput.h"

#include "platform/InputDevices.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Platform;

namespace
{

class HeadlessInputTest : public testing::Test
{
protected:
    HeadlessInputTest() { HeadlessInput::Reset(); }
    ~HeadlessInputTest() override { HeadlessInput::Reset(); }

    // A device of the driver, configured and acquired as the engine does.
    std::unique_ptr<BufferedInputDevice> Acquired(const DeviceGuid& guid, int bufferSize = 100)
    {
        std::unique_ptr<BufferedInputDevice> device;
        EXPECT_EQ(mDriver->CreateDevice(guid, device), DI_OK);
        // EXPECT is used rather than ASSERT, which cannot appear in a function that returns a
        // value, so a failing step is reported and the device is still returned.
        EXPECT_EQ(device->SetBufferSize(bufferSize), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    std::unique_ptr<InputDriver> mDriver = CreateInputDriver(0);
};

std::vector<std::uint32_t> Offsets(const InputDeviceRecord* records, int count)
{
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < count; ++i)
    {
        offsets.push_back(records[i].mOffset);
    }
    return offsets;
}

}

TEST_F(HeadlessInputTest, ListsTheAttachedKeyboards)
{
    EXPECT_TRUE(mDriver->EnumerateKeyboards().empty());
    HeadlessInput::AddKeyboard(u"First");
    HeadlessInput::AddKeyboard(u"Second");
    HeadlessInput::SetKeyboardAttached(0, false);
    // Enumeration reads the current state, so boards added after the driver was made appear, and
    // the detached first board is left out.
    const std::vector<InputDeviceIdentity> keyboards = mDriver->EnumerateKeyboards();
    ASSERT_EQ(keyboards.size(), 1u);
    EXPECT_EQ(keyboards[0].mProductName, u"Second");

    std::unique_ptr<BufferedInputDevice> device;
    // A zero guid names no device: creation fails and leaves the out pointer null.
    DeviceGuid unknown{};
    EXPECT_EQ(mDriver->CreateDevice(unknown, device), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(mDriver->CreateDevice(GUID_SysMouse, device), DI_OK);
    InputDeviceCapabilities capabilities;
    EXPECT_EQ(device->GetCapabilities(capabilities), DI_OK);
    EXPECT_EQ(capabilities.mFlags, DIDC_ATTACHED);
    // The flags follow the shared state, so detaching the mouse clears DIDC_ATTACHED on a device
    // made earlier.
    HeadlessInput::SetMouseAttached(false);
    device->GetCapabilities(capabilities);
    EXPECT_EQ(capabilities.mFlags, 0u);
}

TEST_F(HeadlessInputTest, AcquiredDevicesBufferTheirRecordsInOrder)
{
    HeadlessInput::AddKeyboard(u"Board");
    const DeviceGuid keyboardGuid = mDriver->EnumerateKeyboards()[0].mGuid;
    std::unique_ptr<BufferedInputDevice> keyboard;
    ASSERT_EQ(mDriver->CreateDevice(keyboardGuid, keyboard), DI_OK);
    keyboard->SetBufferSize(100);
    InputDeviceRecord records[8];
    int count = 8;
    // Unacquired, the device refuses reads, and the press just below is never buffered.
    EXPECT_EQ(keyboard->GetDeviceData(records, count), DIERR_NOTACQUIRED);
    HeadlessInput::PressKey(0, DIK_A, true);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);

    const auto mouse = Acquired(GUID_SysMouse);
    HeadlessInput::PressKey(0, DIK_A, true);
    // Keyboard 1 was never added, so keyboard 0 sees only A's press, carrying 0x80, and its
    // release, carrying 0.
    HeadlessInput::PressKey(1, DIK_B, true);
    HeadlessInput::PressKey(0, DIK_A, false);
    HeadlessInput::MoveMouse(-3, 0);
    HeadlessInput::TurnWheel(-2);
    HeadlessInput::PressMouseButton(2, true);

    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(records, count), DI_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].mOffset, std::uint32_t(DIK_A));
    EXPECT_EQ(records[0].mData, 0x80u);
    EXPECT_EQ(records[1].mData, 0u);
    EXPECT_LT(records[0].mSequence, records[1].mSequence);

    count = 8;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DI_OK);
    // The zero Y delta makes no record, two wheel notches down come out as -240 on Z, 120 each,
    // and the button press adds a third record.
    EXPECT_EQ(Offsets(records, count), (std::vector<std::uint32_t>{DIMOFS_X, DIMOFS_Z, DIMOFS_BUTTON2}));
    EXPECT_EQ(static_cast<std::int32_t>(records[0].mData), -3);
    EXPECT_EQ(static_cast<std::int32_t>(records[1].mData), -240);
    count = 8;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DI_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(HeadlessInputTest, AFullBufferDropsNewRecordsAndReportsTheOverflowOnce)
{
    // With room for 3, moves 1 to 5 keep 1, 2 and 3 and drop 4 and 5; the first read returns 1 and
    // 2 with DI_BUFFEROVERFLOW, the next returns 3 with DI_OK, so the overflow is reported once.
    const auto mouse = Acquired(GUID_SysMouse, 3);
    for (int i = 1; i <= 5; ++i)
    {
        HeadlessInput::MoveMouse(i, 0);
    }
    InputDeviceRecord records[2];
    int count = 2;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[1].mData, 2u);
    count = 2;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DI_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].mData, 3u);
}

TEST_F(HeadlessInputTest, LeavingTheForegroundLosesTheDevicesOnce)
{
    const auto mouse = Acquired(GUID_SysMouse);
    HeadlessInput::MoveMouse(1, 1);
    HeadlessInput::SetForeground(false);
    InputDeviceRecord records[4];
    int count = 4;
    // Losing focus discards the buffered move: one DIERR_INPUTLOST with no records, then
    // DIERR_NOTACQUIRED, and Acquire is refused while in the background.
    EXPECT_EQ(mouse->GetDeviceData(records, count), DIERR_INPUTLOST);
    EXPECT_EQ(count, 0);
    count = 4;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DIERR_NOTACQUIRED);
    EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);

    HeadlessInput::SetForeground(true);
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    count = 4;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DI_OK);
    EXPECT_EQ(count, 0);
    mouse->Unacquire();
    count = 4;
    EXPECT_EQ(mouse->GetDeviceData(records, count), DIERR_NOTACQUIRED);
}

TEST_F(HeadlessInputTest, ScriptedFailuresHitOnlyTheirKindOfDevice)
{
    HeadlessInput::AddKeyboard(u"Board");
    // Failures are keyed by data format and step, and setting DI_OK for a pair clears it.
    HeadlessInput::SetFailure(InputDataFormat::Mouse, HeadlessInput::Step::Acquire, DIERR_INVALIDPARAM);
    HeadlessInput::SetFailure(InputDataFormat::Keyboard, HeadlessInput::Step::CreateDevice, DIERR_DEVICENOTREG);
    std::unique_ptr<BufferedInputDevice> device;
    EXPECT_EQ(mDriver->CreateDevice(mDriver->EnumerateKeyboards()[0].mGuid, device), DIERR_DEVICENOTREG);
    ASSERT_EQ(mDriver->CreateDevice(GUID_SysMouse, device), DI_OK);
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM);
    HeadlessInput::SetFailure(InputDataFormat::Mouse, HeadlessInput::Step::Acquire, DI_OK);
    EXPECT_EQ(device->Acquire(), DI_OK);
}
