/*
 * Fills the hardware values from a platform probe that the detection owns. Detect runs its steps
 * in a fixed order, and the system step must come first because it sets the Windows flag, the
 * major version and the Wine flag, which choose the adapter listing and the video path. Texts from
 * the probe are kept only when every byte is 7-bit, and numbers are written in decimal.
 */
#include "foundation/hardware/WinHardwareInfo.h"

#include "foundation/core/HashSet.h"
#include "foundation/logging/LogChannel.h"

#include "platform/HardwareProbe.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace Wm3
{

namespace
{

// The text when it is 7-bit; otherwise the value is left as it was.
bool AssignSevenBit(const std::string& text, String& value)
{
    // Any byte of 128 or more rejects the whole text, so the caller's default, such as "unknown",
    // stays.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; }))
    {
        return false;
    }
    value = String(static_cast<int>(text.size()), text.data());
    return true;
}

String Decimal(long long value)
{
    return String(std::to_string(value).c_str());
}

const char* GetWindowsName(int major, int minor)
{
    struct Name
    {
        int mMajor;
        int mMinor;
        const char* mName;
    };
    // Each entry is a major and minor version pair; any other pair gives "Win".
    static constexpr Name kNames[] = {{4, 10, "Win98"}, {4, 90, "WinME"}, {5, 0, "Win2K"}, {5, 1, "WinXP"},
        {5, 2, "Win2003"}, {6, 0, "WinVista"}, {6, 1, "Win7"}};
    for (const Name& name : kNames)
    {
        if (name.mMajor == major && name.mMinor == minor)
        {
            return name.mName;
        }
    }
    return "Win";
}

// "aa:bb:cc": two lower-case digits per byte, joined by ':'.
String FormatAddress(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        char digits[3];
        // Three chars hold two hex digits and the terminator; the byte 0x0A prints as "0a".
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        if (i > 0)
        {
            text += ':';
        }
        text += digits;
    }
    return String(text.c_str());
}

}

WinHardwareInfo::WinHardwareInfo(std::unique_ptr<Platform::HardwareProbe> probe)
    : mProbe(std::move(probe))
{
}

WinHardwareInfo::~WinHardwareInfo() = default;

void WinHardwareInfo::CreateInstance()
{
    if (HasInstance())
    {
        return;
    }
    // The singleton is set before Detect runs, so GetInstance already returns it while the values
    // are being filled.
    auto* info = new WinHardwareInfo(Platform::CreateHardwareProbe());
    SetInstance(info);
    info->Detect();
}

bool WinHardwareInfo::Detect()
{
    DetectSystem();
    DetectProcessors();
    DetectPhysicalAddresses();
    DetectVideo();
    return true;
}

int WinHardwareInfo::GetVideoMemorySize(const String& deviceKey) const
{
    std::uint64_t bytes = 0;
    if (!mProbe->GetVideoMemorySize(deviceKey.GetText(), bytes))
    {
        return -1;
    }
    // Bytes become megabytes, rounded down and capped at INT_MAX; for example, 268435456 bytes
    // give 256.
    return static_cast<int>(std::min<std::uint64_t>(bytes / 1048576, INT_MAX));
}

void WinHardwareInfo::DetectSystem()
{
    const Platform::SystemVersion version = mProbe->GetSystemVersion();
    mWindows = version.mWindows;
    // Outside Windows, the major version stays 0 and the Wine flag stays false.
    if (!mWindows)
    {
        mValues[PLATFORM] = version.mKernelName.c_str();
        mValues[OS] = version.mKernelRelease.c_str();
        mValues[OS_NAME] = version.mKernelName.c_str();
        return;
    }

    mMajorVersion = version.mMajor;
    mValues[PLATFORM] = "Windows";
    String servicePack;
    // A service-pack text with 8-bit bytes leaves servicePack empty, so OS then ends in ".".
    AssignSevenBit(version.mServicePack, servicePack);
    // For example, version 5.1, build 2600, platform id 2 and "Service Pack 3" give
    // "5.1.2600.2.Service Pack 3".
    mValues[OS] = Decimal(version.mMajor) + "." + Decimal(version.mMinor) + "." + Decimal(version.mBuild) + "." +
        Decimal(version.mPlatformId) + "." + servicePack;
    // Any major version below 5 counts as old, and so does 5.0, but 5.1 does not.
    mOldWindows = version.mMajor < 5 || (version.mMajor == 5 && version.mMinor == 0);
    mValues[OS_NAME] = GetWindowsName(version.mMajor, version.mMinor);
    if (version.mWine)
    {
        mValues[OS] = String("Wine.") + mValues[OS];
        mValues[OS_NAME] = "Wine";
        mWine = true;
    }
}

void WinHardwareInfo::DetectProcessors()
{
    const std::vector<Platform::ProcessorDescription> processors = mProbe->GetProcessors();
    // Only the first processor is described. With no processors, CPU stays as it was and CPU_COUNT
    // is 0.
    if (!processors.empty())
    {
        const Platform::ProcessorDescription& first = processors.front();
        String vendor = "unknown";
        String identifier = "unknown";
        String clock = "unknown";
        if (first.mVendor)
        {
            AssignSevenBit(*first.mVendor, vendor);
        }
        if (first.mIdentifier)
        {
            AssignSevenBit(*first.mIdentifier, identifier);
        }
        if (first.mClockMhz)
        {
            clock = Decimal(*first.mClockMhz);
        }
        mValues[CPU] = vendor + "/" + identifier + "/" + clock;
    }
    mValues[CPU_COUNT] = Decimal(static_cast<long long>(processors.size()));
}

void WinHardwareInfo::DetectPhysicalAddresses()
{
    std::vector<Platform::PhysicalAddress> adapters;
    // The old listing is used when the probe lacks the newer one, under Wine, and on Windows
    // before version 5.
    const bool oldListing = !mProbe->HasAdapterAddresses() || mWine || (mWindows && mMajorVersion <= 4);
    if (oldListing)
    {
        // This listing keeps six address bytes per adapter, zero after a shorter address.
        if (!mProbe->GetAdapterInfo(adapters))
        {
            return;
        }
        String text;
        for (const Platform::PhysicalAddress& address : adapters)
        {
            std::uint8_t bytes[6] = {};
            // Longer addresses are cut to six bytes and shorter ones padded with zeros, so the two
            // bytes 01 02 give 01:02:00:00:00:00.
            std::copy_n(address.begin(), std::min<std::size_t>(address.size(), 6), bytes);
            if (!text.IsEmpty())
            {
                text += '/';
            }
            text += FormatAddress(bytes, 6);
        }
        mValues[MAC] = text;
        return;
    }

    if (!mProbe->GetAdapterAddresses(adapters))
    {
        return;
    }
    // The set drops duplicate addresses, and empty addresses are skipped. The joined order is the
    // set's iteration order, not the adapters' order.
    HashSet<String> distinct(128);
    for (const Platform::PhysicalAddress& address : adapters)
    {
        if (!address.empty())
        {
            distinct.Insert(FormatAddress(address.data(), address.size()));
        }
    }
    String text;
    for (String* address = distinct.GetFirst(); address; address = distinct.GetNext())
    {
        if (!text.IsEmpty())
        {
            text += '/';
        }
        text += *address;
    }
    mValues[MAC] = text;
}

void WinHardwareInfo::DetectVideo()
{
    if (mWindows && mMajorVersion < 5)
    {
        DetectLegacyVideo();
        return;
    }
    String description;
    String key;
    Platform::DisplayDevice device;
    // Every device is visited, and the last one that is attached, primary and not mirroring wins.
    // With none, the key stays empty.
    for (int index = 0; mProbe->GetDisplayDevice(index, device); ++index)
    {
        if (device.mAttachedToDesktop && device.mPrimary && !device.mMirroring)
        {
            description = device.mDescription.c_str();
            key = device.mKey.c_str();
        }
    }
    mValues[VIDEO] = description.IsEmpty() ? String("unknown") : description;
    // An unknown memory size is written as -1.
    mValues[VIDEO_MEMSIZE] = Decimal(GetVideoMemorySize(key));
}

// Systems before version 5 name the adapter's registry path in the video device map.
void WinHardwareInfo::DetectLegacyVideo()
{
    LogDebug("opening key Hardware\\devicemap\\video");
    std::string path;
    if (mProbe->ReadVideoDeviceMap(path))
    {
        LogDebug("query value \\device\\video0");
        LogDebug(" -> %s", path.c_str());
        // Either spelling of the machine root prefix is cut once, leaving a path below that root.
        for (const char* prefix : {"\\REGISTRY\\Machine\\", "\\Registry\\Machine\\"})
        {
            if (path.starts_with(prefix))
            {
                path.erase(0, std::char_traits<char>::length(prefix));
                break;
            }
        }
        LogDebug(" -> %s", path.c_str());
        String sevenBitPath;
        // A path with 8-bit bytes becomes empty, and the description is then read under the empty
        // path.
        AssignSevenBit(path, sevenBitPath);
        LogDebug("opening key %s", sevenBitPath.GetText());
        std::string description;
        if (mProbe->ReadDeviceDescription(sevenBitPath.GetText(), description))
        {
            LogDebug("query value Device Description");
            AssignSevenBit(description, mValues[VIDEO]);
        }
    }
    // This also covers a missing map entry and a description with 8-bit bytes.
    if (mValues[VIDEO].IsEmpty())
    {
        mValues[VIDEO] = "unknown";
    }
}

}
