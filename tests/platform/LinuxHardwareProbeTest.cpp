/*
 * Checks that LinuxHardwareProbe reads processors, network adapters and graphics cards from a
 * /proc and /sys layout under a given root, using trees built in temporary folders so each test
 * controls every file the probe sees. Processors come back in cpuinfo order and adapters by
 * interface index. The last test uses the default probe on the running machine.
 */
#include "platform/LinuxHardwareProbe.h"

#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/utsname.h>

using Platform::DisplayDevice;
using Platform::LinuxHardwareProbe;
using Platform::PhysicalAddress;
using TestSupport::TempDir;
using testing::ElementsAre;

namespace
{

// A folder laid out as the machine's /proc and /sys.
class MachineTree
{
public:
    // Tests write nested paths without making their folders first, so WriteFile supplies them.
    void Write(const std::string& relative, const std::string& content)
    {
        TestSupport::WriteFile(mDir / relative, content);
    }

    LinuxHardwareProbe Probe() const { return LinuxHardwareProbe(mDir.Path().string()); }

private:
    TempDir mDir;
};

// Three processors of one vendor and model; only cpu0 and cpu1 get cpufreq files below, so each
// one exercises a different clock source.
const char* const kCpuInfo =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "cpu MHz\t\t: 799.871\n"
    "flags\t\t: fpu vme de\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "cpu MHz\t\t: 4300.002\n"
    "\n"
    "processor\t: 2\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "cpu MHz\t\t: 3192.614\n"
    "\n";

}

TEST(LinuxHardwareProbeTest, ProcessorsFromCpuInfoWithTheCpufreqClock)
{
    MachineTree tree;
    tree.Write("proc/cpuinfo", kCpuInfo);
    tree.Write("sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3200000\n");
    tree.Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4600000\n");
    tree.Write("sys/devices/system/cpu/cpu1/cpufreq/cpuinfo_max_freq", "4600000\n");

    const auto processors = tree.Probe().GetProcessors();
    ASSERT_EQ(processors.size(), 3u);
    for (const auto& processor : processors)
    {
        EXPECT_EQ(processor.mVendor, "GenuineIntel");
        EXPECT_EQ(processor.mIdentifier, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    }
    // cpu0 uses base_frequency, 3200000 kHz giving 3200 MHz, ahead of its higher max and cpuinfo's
    // 799.871; cpu1 has only cpuinfo_max_freq, giving 4600; cpu2 has no cpufreq and falls back to
    // cpuinfo's 3192.614, truncated to 3192.
    EXPECT_EQ(processors[0].mClockMhz, 3200u);
    EXPECT_EQ(processors[1].mClockMhz, 4600u);
    EXPECT_EQ(processors[2].mClockMhz, 3192u);
}

TEST(LinuxHardwareProbeTest, ProcessorPartsThatCpuInfoLacksAreAbsent)
{
    MachineTree tree;
    // The capitalised Processor line starts no entry, two processor blocks give two entries, and
    // the unparsable cpu MHz leaves the clock absent, as vendor and model are.
    tree.Write("proc/cpuinfo",
        "Processor\t: ARMv7 Processor rev 4 (v7l)\n"
        "processor\t: 0\n"
        "BogoMIPS\t: 38.40\n"
        "CPU implementer\t: 0x41\n"
        "\n"
        "processor\t: 1\n"
        "cpu MHz\t\t: fast\n"
        "\n"
        "Hardware\t: BCM2835\n");
    const auto processors = tree.Probe().GetProcessors();
    ASSERT_EQ(processors.size(), 2u);
    for (const auto& processor : processors)
    {
        EXPECT_FALSE(processor.mVendor);
        EXPECT_FALSE(processor.mIdentifier);
        EXPECT_FALSE(processor.mClockMhz);
    }

    MachineTree empty;
    EXPECT_TRUE(empty.Probe().GetProcessors().empty());
}

TEST(LinuxHardwareProbeTest, AdaptersInInterfaceOrder)
{
    MachineTree tree;
    auto adapter = [&tree](const std::string& name, const std::string& index, const std::string& address) {
        tree.Write("sys/class/net/" + name + "/ifindex", index + "\n");
        tree.Write("sys/class/net/" + name + "/address", address + "\n");
    };
    // Written out of index order to show the result follows ifindex: lo 1, eth0 2, wlan0 3, ib0 4,
    // tun0 5, broken 6.
    adapter("wlan0", "3", "A0:B1:C2:D3:E4:F5");
    adapter("lo", "1", "00:00:00:00:00:00");
    adapter("eth0", "2", "02:fc:00:00:00:01");
    adapter("tun0", "5", "");
    adapter("ib0", "4", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:bc:de");
    adapter("broken", "6", "02:fc:0");

    std::vector<PhysicalAddress> adapters;
    ASSERT_TRUE(tree.Probe().GetAdapterAddresses(adapters));
    const PhysicalAddress infiniband = {0x80, 0x00, 0x02, 0x08, 0xfe, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x02, 0xc9, 0x03, 0x00, 0x0a, 0xbc, 0xde};
    // Every interface keeps a slot: loopback's all-zero address, tun0's blank one and broken's
    // truncated one come back as default PhysicalAddress values, upper-case hex parses, and ib0's
    // twenty-byte address is kept whole.
    EXPECT_THAT(adapters,
        ElementsAre(PhysicalAddress(), PhysicalAddress{0x02, 0xfc, 0x00, 0x00, 0x00, 0x01},
            PhysicalAddress{0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5}, infiniband, PhysicalAddress(), PhysicalAddress()));

    ASSERT_TRUE(tree.Probe().GetAdapterInfo(adapters));
    // GetAdapterInfo keeps the same order but drops the three default entries.
    EXPECT_THAT(adapters,
        ElementsAre(PhysicalAddress{0x02, 0xfc, 0x00, 0x00, 0x00, 0x01},
            PhysicalAddress{0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5}, infiniband));

    MachineTree none;
    // Without sys/class/net both calls report failure.
    EXPECT_FALSE(none.Probe().GetAdapterAddresses(adapters));
    EXPECT_FALSE(none.Probe().GetAdapterInfo(adapters));
}

TEST(LinuxHardwareProbeTest, DisplayDevicesFromDrmCards)
{
    MachineTree tree;
    tree.Write("sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_CLASS=30000\nPCI_ID=8086:3E92\n");
    tree.Write("sys/class/drm/card0/device/boot_vga", "0\n");
    tree.Write("sys/class/drm/card0-DP-1/enabled", "disabled\n");
    tree.Write("sys/class/drm/card1/device/uevent", "DRIVER=amdgpu\nPCI_ID=1002:73BF\n");
    tree.Write("sys/class/drm/card1/device/boot_vga", "1\n");
    tree.Write("sys/class/drm/card1/device/mem_info_vram_total", "17163091968\n");
    tree.Write("sys/class/drm/card1-HDMI-A-1/enabled", "enabled\n");
    // card0-DP-1, renderD128 and version are not cards and are skipped, so indices 0 to 2 reach
    // card0, card1 and card10.
    tree.Write("sys/class/drm/card10/device/uevent", "DRIVER=nouveau\n");
    tree.Write("sys/class/drm/renderD128/dev", "226:128\n");
    tree.Write("sys/class/drm/version", "drm 1.1.0 20060810\n");
    LinuxHardwareProbe probe = tree.Probe();

    DisplayDevice device;
    ASSERT_TRUE(probe.GetDisplayDevice(0, device));
    // The description is the driver name with the uevent PCI id in brackets when there is one, and
    // the key is the /sys path rather than the folder the probe reads; card0's only connector is
    // disabled and its boot_vga is 0, so it is neither attached nor primary.
    EXPECT_EQ(device.mDescription, "i915 (8086:3E92)");
    EXPECT_EQ(device.mKey, "/sys/class/drm/card0");
    EXPECT_FALSE(device.mAttachedToDesktop);
    EXPECT_FALSE(device.mPrimary);
    EXPECT_FALSE(device.mMirroring);

    ASSERT_TRUE(probe.GetDisplayDevice(1, device));
    EXPECT_EQ(device.mDescription, "amdgpu (1002:73BF)");
    EXPECT_EQ(device.mKey, "/sys/class/drm/card1");
    EXPECT_TRUE(device.mAttachedToDesktop);
    EXPECT_TRUE(device.mPrimary);
    std::uint64_t bytes = 0;
    // The key is resolved beneath the probe's root and mem_info_vram_total is read as a byte
    // count.
    EXPECT_TRUE(probe.GetVideoMemorySize(device.mKey, bytes));
    EXPECT_EQ(bytes, 17163091968u);

    ASSERT_TRUE(probe.GetDisplayDevice(2, device));
    EXPECT_EQ(device.mDescription, "nouveau");
    EXPECT_EQ(device.mKey, "/sys/class/drm/card10");
    EXPECT_FALSE(device.mPrimary);
    EXPECT_FALSE(probe.GetVideoMemorySize(device.mKey, bytes));

    EXPECT_FALSE(probe.GetDisplayDevice(3, device));
    // Indices past the last card and negative ones fail, as does an empty key.
    EXPECT_FALSE(probe.GetDisplayDevice(-1, device));
    EXPECT_FALSE(probe.GetVideoMemorySize("", bytes));
}

TEST(LinuxHardwareProbeTest, FirstCardIsPrimaryWhenNoCardSaysWhichBooted)
{
    MachineTree tree;
    tree.Write("sys/class/drm/card0/device/uevent", "DRIVER=vc4-drm\nOF_NAME=gpu\n");
    // With no boot_vga file anywhere, card0 is taken as primary; card1 has no enabled connector,
    // so it is neither attached nor primary.
    tree.Write("sys/class/drm/card0-HDMI-A-1/enabled", "enabled\n");
    tree.Write("sys/class/drm/card1/device/uevent", "DRIVER=v3d\n");
    LinuxHardwareProbe probe = tree.Probe();

    DisplayDevice device;
    ASSERT_TRUE(probe.GetDisplayDevice(0, device));
    EXPECT_EQ(device.mDescription, "vc4-drm");
    EXPECT_TRUE(device.mAttachedToDesktop);
    EXPECT_TRUE(device.mPrimary);
    ASSERT_TRUE(probe.GetDisplayDevice(1, device));
    EXPECT_FALSE(device.mAttachedToDesktop);
    EXPECT_FALSE(device.mPrimary);

    MachineTree none;
    EXPECT_FALSE(none.Probe().GetDisplayDevice(0, device));
}

TEST(LinuxHardwareProbeTest, ThisMachine)
{
    LinuxHardwareProbe probe;
    utsname names {};
    ASSERT_EQ(uname(&names), 0);
    const Platform::SystemVersion version = probe.GetSystemVersion();
    EXPECT_FALSE(version.mWindows);
    EXPECT_FALSE(version.mWine);
    EXPECT_EQ(version.mKernelName, "Linux");
    EXPECT_EQ(version.mKernelRelease, names.release);

    EXPECT_FALSE(probe.GetProcessors().empty());

    // Every network namespace has its loopback, which has no hardware address.
    std::vector<PhysicalAddress> adapters;
    EXPECT_TRUE(probe.HasAdapterAddresses());
    ASSERT_TRUE(probe.GetAdapterAddresses(adapters));
    EXPECT_NE(std::find(adapters.begin(), adapters.end(), PhysicalAddress()), adapters.end());

    std::string text;
    // These two queries have no source on this probe, so both fail.
    EXPECT_FALSE(probe.ReadVideoDeviceMap(text));
    EXPECT_FALSE(probe.ReadDeviceDescription("System\\Device0", text));
}
