#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{

// What the system says of itself. A Windows system answers its version numbers and
// service-pack text (and whether it is Wine underneath); any other system names
// its kernel instead. Texts are UTF-8.
struct SystemVersion
{
    bool mWindows = false;
    int mMajor = 0;
    int mMinor = 0;
    int mBuild = 0;
    int mPlatformId = 0;
    std::string mServicePack;
    bool mWine = false;
    // Other systems: "Linux" and the release, e.g. "6.1.0-18-amd64".
    std::string mKernelName;
    std::string mKernelRelease;
};

// One logical processor; each part that could not be read is absent.
struct ProcessorDescription
{
    std::optional<std::string> mVendor;
    std::optional<std::string> mIdentifier;
    std::optional<std::uint32_t> mClockMhz;
};

// A display adapter as the display-device enumeration lists it. The key is what
// GetVideoMemorySize takes to find the adapter again.
struct DisplayDevice
{
    std::string mDescription;
    std::string mKey;
    bool mAttachedToDesktop = false;
    bool mPrimary = false;
    bool mMirroring = false;
};

// A network adapter's physical address: its bytes, none when it has no address.
using PhysicalAddress = std::vector<std::uint8_t>;

// The questions the hardware detection asks of the machine. Each answer stands for
// one source of the detection: the version call, the processor descriptions, the
// two adapter listings, the display devices with their video memory, and the video
// device map that systems before version 5 keep instead of display devices.
class HardwareProbe
{
public:
    virtual ~HardwareProbe() = default;

    virtual SystemVersion GetSystemVersion() = 0;
    // Every logical processor in the system's order; empty when none can be read.
    virtual std::vector<ProcessorDescription> GetProcessors() = 0;

    // Whether the full adapter listing (every address byte, adapters without an
    // address included) exists on this system.
    virtual bool HasAdapterAddresses() = 0;
    // The full listing; false when it failed.
    virtual bool GetAdapterAddresses(std::vector<PhysicalAddress>& adapters) = 0;
    // The older listing of adapters that have an address; false when it failed.
    virtual bool GetAdapterInfo(std::vector<PhysicalAddress>& adapters) = 0;

    // The display device at an index, from 0; false past the last one.
    virtual bool GetDisplayDevice(int index, DisplayDevice& device) = 0;
    // The video memory of the adapter with that key, in bytes; false when unknown.
    virtual bool GetVideoMemorySize(const std::string& key, std::uint64_t& bytes) = 0;

    // The registry path that the video device map gives for the first adapter.
    virtual bool ReadVideoDeviceMap(std::string& registryPath) = 0;
    // The "Device Description" under a registry path (machine root, no prefix).
    virtual bool ReadDeviceDescription(const std::string& registryPath, std::string& description) = 0;
};

// The probe of the machine the program runs on.
std::unique_ptr<HardwareProbe> CreateHardwareProbe();

}
