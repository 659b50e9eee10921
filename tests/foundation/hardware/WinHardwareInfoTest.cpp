/*
 * Drives WinHardwareInfo detection through FakeProbe, which answers every probe call from a
 * FakeMachine the test fills in, and records in mAsked the listing, memory, device-map and
 * description calls it receives, in order. Detect builds the info on such a probe, runs the
 * detection once and copies out every value, the '&' report and the old-Windows flag. Each test
 * changes one part of XpMachine and checks those results or the recorded calls. The last test
 * checks the singleton made from the real machine.
 */
#include "foundation/hardware/WinHardwareInfo.h"

#include "foundation/core/HashSet.h"
#include "foundation/logging/LogChannel.h"

#include "platform/HardwareProbe.h"

#include "support/FreshProcess.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using Platform::DisplayDevice;
using Platform::PhysicalAddress;
using Platform::ProcessorDescription;
using TestSupport::LogCapture;
using testing::ElementsAre;
using Wm3::HardwareInfo;
using Wm3::String;
using Wm3::WinHardwareInfo;

namespace
{

// A machine described by the test; it records which sources the detection asked.
struct FakeMachine
{
    // Returned as is by GetSystemVersion; mWindows, the version numbers and mWine decide which
    // sources the detection asks.
    Platform::SystemVersion mVersion;
    std::vector<ProcessorDescription> mProcessors;
    // Answer of HasAdapterAddresses, that is, whether the full address listing exists.
    bool mHasAdapterAddresses = true;
    // Return value of both address listings; when false, the copied adapters are still handed over
    // and the detection must ignore them.
    bool mListingsWork = true;
    // Adapters from the full listing, GetAdapterAddresses.
    std::vector<PhysicalAddress> mAdapterAddresses;
    // Adapters from the older listing, GetAdapterInfo.
    std::vector<PhysicalAddress> mAdapterInfo;
    // Display devices by index, ending where GetDisplayDevice returns false.
    std::vector<DisplayDevice> mDevices;
    // Video memory in bytes by device key; a missing key makes GetVideoMemorySize fail.
    std::map<std::string, std::uint64_t> mVideoMemory;
    // Answer and path for ReadVideoDeviceMap; the path is handed over even when the map is said to
    // be missing.
    bool mHasDeviceMap = false;
    std::string mDeviceMapPath;
    // Device descriptions by registry path, for ReadDeviceDescription.
    std::map<std::string, std::string> mDescriptions;

    // Calls in the order made, one text each: "addresses", "info", "memory <key>", "device map"
    // and "description <path>". Calls for the version, processors, HasAdapterAddresses and display
    // devices are not recorded.
    std::vector<std::string> mAsked;
};

class FakeProbe : public Platform::HardwareProbe
{
public:
    // The machine is borrowed and must outlive the probe and the info that owns it.
    explicit FakeProbe(FakeMachine* machine) : mMachine(machine) {}

    Platform::SystemVersion GetSystemVersion() override { return mMachine->mVersion; }
    std::vector<ProcessorDescription> GetProcessors() override { return mMachine->mProcessors; }
    bool HasAdapterAddresses() override { return mMachine->mHasAdapterAddresses; }
    bool GetAdapterAddresses(std::vector<PhysicalAddress>& adapters) override
    {
        mMachine->mAsked.push_back("addresses");
        adapters = mMachine->mAdapterAddresses;
        return mMachine->mListingsWork;
    }
    bool GetAdapterInfo(std::vector<PhysicalAddress>& adapters) override
    {
        mMachine->mAsked.push_back("info");
        adapters = mMachine->mAdapterInfo;
        return mMachine->mListingsWork;
    }
    bool GetDisplayDevice(int index, DisplayDevice& device) override
    {
        // Any index outside the list fails, so counting up from 0 ends after the last device.
        if (index < 0 || index >= static_cast<int>(mMachine->mDevices.size()))
        {
            return false;
        }
        device = mMachine->mDevices[static_cast<std::size_t>(index)];
        return true;
    }
    bool GetVideoMemorySize(const std::string& key, std::uint64_t& bytes) override
    {
        mMachine->mAsked.push_back("memory " + key);
        auto found = mMachine->mVideoMemory.find(key);
        if (found == mMachine->mVideoMemory.end())
        {
            return false;
        }
        bytes = found->second;
        return true;
    }
    bool ReadVideoDeviceMap(std::string& registryPath) override
    {
        mMachine->mAsked.push_back("device map");
        registryPath = mMachine->mDeviceMapPath;
        return mMachine->mHasDeviceMap;
    }
    bool ReadDeviceDescription(const std::string& registryPath, std::string& description) override
    {
        mMachine->mAsked.push_back("description " + registryPath);
        auto found = mMachine->mDescriptions.find(registryPath);
        if (found == mMachine->mDescriptions.end())
        {
            return false;
        }
        description = found->second;
        return true;
    }

private:
    FakeMachine* mMachine;
};

// Defaults give build 2600, platform id 2, "Service Pack 3" and no Wine, so Windows(5, 1) is the
// system of XpMachine.
Platform::SystemVersion Windows(int major, int minor, int build = 2600, int platformId = 2,
    const char* servicePack = "Service Pack 3", bool wine = false)
{
    Platform::SystemVersion version;
    version.mWindows = true;
    version.mMajor = major;
    version.mMinor = minor;
    version.mBuild = build;
    version.mPlatformId = platformId;
    version.mServicePack = servicePack;
    version.mWine = wine;
    return version;
}

// Only the kernel name and release are set; the Windows fields keep their defaults.
Platform::SystemVersion Linux()
{
    Platform::SystemVersion version;
    version.mKernelName = "Linux";
    version.mKernelRelease = "6.1.0-18-amd64";
    return version;
}

DisplayDevice Device(const char* description, const char* key, bool attached, bool primary, bool mirroring)
{
    DisplayDevice device;
    device.mDescription = description;
    device.mKey = key;
    device.mAttachedToDesktop = attached;
    device.mPrimary = primary;
    device.mMirroring = mirroring;
    return device;
}

// A Windows XP machine with one processor, one adapter and one display.
FakeMachine XpMachine()
{
    FakeMachine machine;
    machine.mVersion = Windows(5, 1);
    machine.mProcessors = {{"GenuineIntel", "x86 Family 6 Model 15 Stepping 6", 2400}};
    machine.mAdapterAddresses = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    machine.mDevices = {Device("RADEON 9600", "\\Registry\\Machine\\System\\Video\\0000", true, true, false)};
    // 128 << 20 bytes is 128 MiB, reported as VIDEO_MEMSIZE 128.
    machine.mVideoMemory["\\Registry\\Machine\\System\\Video\\0000"] = 128u << 20;
    return machine;
}

// Lets debug lines through the default channel while it lives.
class DebugLevel
{
public:
    // Keeps the old threshold so the destructor restores it, even when an assertion leaves the
    // test early.
    DebugLevel() : mThreshold(Wm3::LogChannel::GetDefault().GetThreshold())
    {
        Wm3::LogChannel::GetDefault().SetThreshold(3);
    }
    ~DebugLevel() { Wm3::LogChannel::GetDefault().SetThreshold(mThreshold); }
    // Not copyable, so the threshold is restored exactly once.
    DebugLevel(const DebugLevel&) = delete;
    DebugLevel& operator=(const DebugLevel&) = delete;

private:
    int mThreshold;
};

struct Detected
{
    std::string mValues[HardwareInfo::KEY_QUANTITY];
    std::string mReport;
    bool mOldWindows = false;
};

// The probe keeps a pointer to machine, so mAsked can be read from machine after the info is gone.
Detected Detect(FakeMachine& machine)
{
    WinHardwareInfo info(std::make_unique<FakeProbe>(&machine));
    // EXPECT rather than ASSERT, since this helper returns a value; the values are still copied
    // after a failed detection.
    EXPECT_TRUE(info.Detect());
    Detected detected;
    for (int i = 0; i < HardwareInfo::KEY_QUANTITY; ++i)
    {
        detected.mValues[i] = info.GetValue(i).GetText();
    }
    detected.mReport = info.GetReport('&').GetText();
    detected.mOldWindows = info.IsOldWindows();
    return detected;
}

}

TEST(WinHardwareInfoTest, ReportOfAWindowsMachine)
{
    FakeMachine machine = XpMachine();
    const Detected detected = Detect(machine);
    // MODEL, BIOS and HARDDISK stay empty, so they drop out, and OS_NAME is left out of the
    // report; one processor gives CPU_COUNT=1.
    EXPECT_EQ(detected.mReport,
        "PLATFORM=Windows&OS=5.1.2600.2.Service Pack 3&CPU=GenuineIntel/x86 Family 6 Model 15 Stepping 6/2400"
        "&CPU_COUNT=1&VIDEO=RADEON 9600&VIDEO_MEMSIZE=128&MAC=00:11:22:33:44:55");
    EXPECT_EQ(detected.mValues[HardwareInfo::OS_NAME], "WinXP");
    for (int key : {HardwareInfo::MODEL, HardwareInfo::BIOS, HardwareInfo::HARDDISK})
    {
        EXPECT_EQ(detected.mValues[key], "");
    }
}

TEST(WinHardwareInfoTest, WindowsVersionGivesOsTextNameAndOldFlag)
{
    struct Case
    {
        Platform::SystemVersion mVersion;
        const char* mOs;
        const char* mOsName;
        bool mOld;
    };
    // OS is major.minor.build.platformId.servicePack, prefixed by "Wine." under Wine. A service
    // pack with bytes above 0x7F is dropped whole, while spaces are kept, and versions with no
    // name of their own are just "Win". Only versions before 5.1 count as old, as the 5.0 and 5.1
    // cases mark.
    const Case cases[] = {
        {Windows(4, 0, 1381, 2, "Service Pack 6"), "4.0.1381.2.Service Pack 6", "Win", true},
        {Windows(4, 10, 2222, 1, " A "), "4.10.2222.1. A ", "Win98", true},
        {Windows(4, 90, 3000, 1, ""), "4.90.3000.1.", "WinME", true},
        {Windows(5, 0, 2195, 2, "Service Pack 4"), "5.0.2195.2.Service Pack 4", "Win2K", true},
        {Windows(5, 1), "5.1.2600.2.Service Pack 3", "WinXP", false},
        {Windows(5, 2, 3790, 2, "Service Pack 2"), "5.2.3790.2.Service Pack 2", "Win2003", false},
        {Windows(6, 0, 6002, 2, "Service Pack 2"), "6.0.6002.2.Service Pack 2", "WinVista", false},
        {Windows(6, 1, 7601, 2, "Service Pack 1"), "6.1.7601.2.Service Pack 1", "Win7", false},
        {Windows(6, 2, 9200, 2, ""), "6.2.9200.2.", "Win", false},
        {Windows(10, 0, 19045, 2, ""), "10.0.19045.2.", "Win", false},
        {Windows(5, 1, 2600, 2, "Service Pack 3 \xC3\xBC"), "5.1.2600.2.", "WinXP", false},
        {Windows(5, 1, 2600, 2, "Service Pack 3", true), "Wine.5.1.2600.2.Service Pack 3", "Wine", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mOs);
        FakeMachine machine = XpMachine();
        machine.mVersion = c.mVersion;
        const Detected detected = Detect(machine);
        EXPECT_EQ(detected.mValues[HardwareInfo::PLATFORM], "Windows");
        EXPECT_EQ(detected.mValues[HardwareInfo::OS], c.mOs);
        EXPECT_EQ(detected.mValues[HardwareInfo::OS_NAME], c.mOsName);
        EXPECT_EQ(detected.mOldWindows, c.mOld);
    }
}

TEST(WinHardwareInfoTest, OtherSystemsAreNamedByTheirKernel)
{
    FakeMachine machine = XpMachine();
    machine.mVersion = Linux();
    // The map is offered so that any read of it would show in mAsked.
    machine.mHasDeviceMap = true;
    const Detected detected = Detect(machine);
    EXPECT_EQ(detected.mValues[HardwareInfo::PLATFORM], "Linux");
    EXPECT_EQ(detected.mValues[HardwareInfo::OS], "6.1.0-18-amd64");
    EXPECT_EQ(detected.mValues[HardwareInfo::OS_NAME], "Linux");
    EXPECT_FALSE(detected.mOldWindows);
    // The version numbers (all 0 here) choose no Windows road.
    EXPECT_THAT(machine.mAsked, ElementsAre("addresses", "memory \\Registry\\Machine\\System\\Video\\0000"));
    EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO], "RADEON 9600");
}

TEST(WinHardwareInfoTest, ProcessorFromTheFirstDescriptionAndTheirCount)
{
    struct Case
    {
        const char* mName;
        std::vector<ProcessorDescription> mProcessors;
        const char* mCpu;
        const char* mCount;
    };
    // Vendor, identifier and clock of one processor.
    const ProcessorDescription full = {"AuthenticAMD", "AMD64 Family 15 Model 107 Stepping 2", 2000};
    // CPU is vendor/identifier/clock of the first description only. A part not read, or a text
    // with bytes above 0x7F, becomes "unknown", while empty texts that were read stay empty.
    // CPU_COUNT counts the descriptions, even those with nothing read.
    const Case cases[] = {
        {"none", {}, "", "0"},
        {"every part read", {full, full, full, full}, "AuthenticAMD/AMD64 Family 15 Model 107 Stepping 2/2000", "4"},
        {"only the first counts for the text", {{std::nullopt, "first", 1}, full}, "unknown/first/1", "2"},
        {"nothing read", {{}}, "unknown/unknown/unknown", "1"},
        {"empty texts and a clock of 0 were read", {{"", "", 0}}, "//0", "1"},
        {"texts that are not 7-bit", {{"Vend\xC3\xB6r", "Kern\xE2\x9C\x93", 3000}}, "unknown/unknown/3000", "1"},
        {"a clock beyond 31 bits", {{"v", "i", 4294967295u}}, "v/i/4294967295", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FakeMachine machine = XpMachine();
        machine.mProcessors = c.mProcessors;
        const Detected detected = Detect(machine);
        EXPECT_EQ(detected.mValues[HardwareInfo::CPU], c.mCpu);
        EXPECT_EQ(detected.mValues[HardwareInfo::CPU_COUNT], c.mCount);
    }
}

TEST(WinHardwareInfoTest, AddressListingChosenBySystem)
{
    struct Case
    {
        const char* mName;
        Platform::SystemVersion mVersion;
        bool mHasAdapterAddresses;
        const char* mListing;
    };
    // In these cases the older listing is asked for NT 4, for Wine and whenever the probe lacks
    // the full listing; otherwise, Linux included, the full listing is asked first.
    const Case cases[] = {
        {"XP", Windows(5, 1), true, "addresses"},
        {"Vista", Windows(6, 0), true, "addresses"},
        {"NT 4", Windows(4, 0), true, "info"},
        {"no full listing", Windows(6, 1), false, "info"},
        {"Wine", Windows(5, 1, 2600, 2, "", true), true, "info"},
        {"Linux", Linux(), true, "addresses"},
        {"Linux without the full listing", Linux(), false, "info"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FakeMachine machine = XpMachine();
        machine.mVersion = c.mVersion;
        machine.mHasAdapterAddresses = c.mHasAdapterAddresses;
        Detect(machine);
        ASSERT_FALSE(machine.mAsked.empty());
        EXPECT_EQ(machine.mAsked.front(), c.mListing);
    }
}

TEST(WinHardwareInfoTest, FullListingGivesDistinctAddressesInSetOrder)
{
    const PhysicalAddress first = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const PhysicalAddress second = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F};
    // An eight-byte address, printed in full by the full listing.
    const PhysicalAddress eightBytes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0};
    const std::vector<std::string> texts = {"00:1a:2b:3c:4d:5e", "aa:bb:cc:dd:ee:0f", "00:00:00:00:00:00:00:e0"};

    // The detection keeps the texts in a String set of 128 buckets; with one text per
    // bucket its order is the buckets' order.
    Wm3::HashSet<String> set(128);
    // Pairs of bucket and text, sorted by bucket to give the expected order.
    std::vector<std::pair<int, std::string>> buckets;
    for (const std::string& text : texts)
    {
        buckets.emplace_back(set.HashFunction(String(text.c_str())), text);
    }
    std::sort(buckets.begin(), buckets.end());
    // Two texts in one bucket would leave their relative order unknown, so the test needs every
    // bucket to be distinct.
    ASSERT_TRUE(std::adjacent_find(buckets.begin(), buckets.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }) == buckets.end());
    std::string expected;
    for (const auto& [bucket, text] : buckets)
    {
        expected += (expected.empty() ? "" : "/") + text;
    }

    FakeMachine machine = XpMachine();
    // The empty address is skipped, and the repeats of first and second appear once.
    machine.mAdapterAddresses = {first, {}, second, first, eightBytes, second};
    EXPECT_EQ(Detect(machine).mValues[HardwareInfo::MAC], expected);
}

TEST(WinHardwareInfoTest, OlderListingGivesSixBytesOfEveryAdapterInOrder)
{
    FakeMachine machine = XpMachine();
    machine.mVersion = Windows(5, 1, 2600, 2, "Service Pack 3", true);
    // The older listing keeps repeats and order, cuts the eight-byte address to six bytes and pads
    // the two-byte one with zeros to 01:02:00:00:00:00.
    machine.mAdapterInfo = {{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F}, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77},
        {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F}, {0x01, 0x02}};
    EXPECT_EQ(Detect(machine).mValues[HardwareInfo::MAC],
        "aa:bb:cc:dd:ee:0f/00:11:22:33:44:55/aa:bb:cc:dd:ee:0f/01:02:00:00:00:00");
}

TEST(WinHardwareInfoTest, NoAddressesLeaveMacEmptyAndTheReportSaysSo)
{
    struct Case
    {
        const char* mName;
        std::vector<PhysicalAddress> mAdapters;
        bool mListingWorks;
    };
    const Case cases[] = {
        {"no adapter", {}, true},
        {"adapters without an address", {{}, {}}, true},
        {"the listing failed", {{1, 2, 3, 4, 5, 6}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FakeMachine machine = XpMachine();
        machine.mAdapterAddresses = c.mAdapters;
        machine.mListingsWork = c.mListingWorks;
        LogCapture capture;
        const Detected detected = Detect(machine);
        EXPECT_EQ(detected.mValues[HardwareInfo::MAC], "");
        // Not even an empty MAC= entry is written.
        EXPECT_EQ(detected.mReport.find("MAC"), std::string::npos);
        EXPECT_THAT(capture.Messages(), ElementsAre("|Could not detect all Hardware!"));
    }
}

TEST(WinHardwareInfoTest, VideoFromTheLastPrimaryDesktopDevice)
{
    struct Case
    {
        const char* mName;
        std::vector<DisplayDevice> mDevices;
        const char* mVideo;
        const char* mMemoryKey;
        const char* mMemorySize;
    };
    // A device qualifies when it is attached to the desktop, primary and not mirroring.
    const DisplayDevice primary = Device("Primary", "k1", true, true, false);
    // The last qualifying device wins, and an empty description reads "unknown". Memory is asked
    // by the chosen device's key, or by the empty key when none qualifies, and a failed lookup
    // gives -1.
    const Case cases[] = {
        {"one among others",
            {Device("Secondary", "k0", true, false, false), primary, Device("Mirror", "k2", true, true, true),
                Device("Detached", "k3", false, true, false)},
            "Primary", "k1", "256"},
        {"a later one wins", {primary, Device("Later", "k4", true, true, false)}, "Later", "k4", "1"},
        {"an empty description", {Device("", "k4", true, true, false)}, "unknown", "k4", "1"},
        {"none qualifies", {Device("Secondary", "k0", true, false, false)}, "unknown", "", "-1"},
        {"no device", {}, "unknown", "", "-1"},
        {"memory unknown", {Device("Other", "k5", true, true, false)}, "Other", "k5", "-1"},
        {"memory below a megabyte", {Device("Small", "k6", true, true, false)}, "Small", "k6", "0"},
        {"memory beyond 4 GiB", {Device("Large", "k7", true, true, false)}, "Large", "k7", "8192"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FakeMachine machine = XpMachine();
        machine.mDevices = c.mDevices;
        // Sizes are divided down to whole MiB: 256 << 20 gives 256, (1 << 20) + 1 gives 1, (1 <<
        // 20) - 1 gives 0, and 8 << 30 needs 64 bits to give 8192.
        machine.mVideoMemory = {{"k1", 256u << 20}, {"k4", (1u << 20) + 1}, {"k6", (1u << 20) - 1},
            {"k7", 8ull << 30}};
        const Detected detected = Detect(machine);
        EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO], c.mVideo);
        EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO_MEMSIZE], c.mMemorySize);
        // The memory lookup is the last recorded call.
        EXPECT_EQ(machine.mAsked.back(), std::string("memory ") + c.mMemoryKey);
    }
}

TEST(WinHardwareInfoTest, SystemsBeforeVersion5ReadTheVideoDeviceMap)
{
    // The device-map road writes its steps as debug lines, which the log capture checks.
    DebugLevel debug;
    struct Case
    {
        const char* mMapPath;
        const char* mKey;
    };
    const Case cases[] = {
        {"\\REGISTRY\\Machine\\System\\CurrentControlSet\\Services\\mga64\\Device0",
            "System\\CurrentControlSet\\Services\\mga64\\Device0"},
        {"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\mga64\\Device0",
            "System\\CurrentControlSet\\Services\\mga64\\Device0"},
        {"\\registry\\machine\\System\\Device0", "\\registry\\machine\\System\\Device0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMapPath);
        FakeMachine machine = XpMachine();
        machine.mVersion = Windows(4, 0);
        // Version 4.0 takes the older address listing, so that listing supplies the address.
        machine.mAdapterInfo = {{1, 2, 3, 4, 5, 6}};
        machine.mHasDeviceMap = true;
        machine.mDeviceMapPath = c.mMapPath;
        machine.mDescriptions[c.mKey] = "Matrox Millennium";
        LogCapture capture;
        const Detected detected = Detect(machine);
        EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO], "Matrox Millennium");
        // This road asks for no video memory, leaving VIDEO_MEMSIZE empty rather than -1.
        EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO_MEMSIZE], "");
        // Only the older listing, the map and one description are asked, in that order.
        EXPECT_THAT(machine.mAsked, ElementsAre("info", "device map", std::string("description ") + c.mKey));
        EXPECT_THAT(capture.Messages(),
            ElementsAre("|opening key Hardware\\devicemap\\video", "|query value \\device\\video0",
                std::string("| -> ") + c.mMapPath, std::string("| -> ") + c.mKey,
                std::string("|opening key ") + c.mKey, "|query value Device Description"));
    }
}

TEST(WinHardwareInfoTest, UnreadableVideoDeviceMapGivesUnknown)
{
    struct Case
    {
        const char* mName;
        bool mHasDeviceMap;
        const char* mDescription;
    };
    const Case cases[] = {
        {"no map", false, nullptr},
        {"no description", true, nullptr},
        {"a description that is not 7-bit", true, "Gr\xC3\xA4" "fik"},
        {"an empty description", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FakeMachine machine = XpMachine();
        // 4.10 is a system before version 5, so it takes the same device-map road.
        machine.mVersion = Windows(4, 10, 2222, 1, "");
        machine.mHasDeviceMap = c.mHasDeviceMap;
        machine.mDeviceMapPath = "System\\Device0";
        if (c.mDescription)
        {
            machine.mDescriptions["System\\Device0"] = c.mDescription;
        }
        const Detected detected = Detect(machine);
        // A missing map, a missing description, one with bytes above 0x7F and an empty one all
        // give "unknown".
        EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO], "unknown");
        EXPECT_EQ(detected.mValues[HardwareInfo::VIDEO_MEMSIZE], "");
    }
}

TEST(WinHardwareInfoTest, SingletonIsMadeOnceFromThisMachine)
{
    // The body needs a process in which no singleton exists yet, since it first expects a null
    // instance. Its expectations assume a Linux host.
    EXPECT_IN_FRESH_PROCESS({
        LogCapture capture;
        EXPECT_EQ(HardwareInfo::GetInstance(), nullptr);
        EXPECT_THAT(capture.Messages(), ElementsAre("|HardwareInfo is NULL!"));

        WinHardwareInfo::CreateInstance();
        HardwareInfo* info = HardwareInfo::GetInstance();
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetValue(HardwareInfo::PLATFORM).GetText(), "Linux");
        EXPECT_STREQ(info->GetValue(HardwareInfo::OS_NAME).GetText(), "Linux");
        EXPECT_FALSE(info->GetValue(HardwareInfo::OS).IsEmpty());
        EXPECT_GE(std::atoi(info->GetValue(HardwareInfo::CPU_COUNT).GetText()), 1);
        EXPECT_FALSE(info->GetValue(HardwareInfo::VIDEO).IsEmpty());
        EXPECT_FALSE(info->GetValue(HardwareInfo::VIDEO_MEMSIZE).IsEmpty());
        EXPECT_FALSE(info->IsOldWindows());

        WinHardwareInfo::CreateInstance();
        EXPECT_EQ(HardwareInfo::GetInstance(), info);

        // Whoever deletes the singleton (the system at its end) clears it.
        delete info;
        capture.Clear();
        EXPECT_EQ(HardwareInfo::GetInstance(), nullptr);
        EXPECT_THAT(capture.Messages(), ElementsAre("|HardwareInfo is NULL!"));
    });
}
