#pragma once

#include "platform/HardwareProbe.h"

namespace Platform
{

// The hardware probe of a Linux machine: the kernel from uname, processors from
// /proc/cpuinfo with their clock from cpufreq, network adapters from
// /sys/class/net and display devices from /sys/class/drm. Files are read under a
// root folder ("" for the machine itself), so a tree laid out the same way can
// stand in for the machine.
//
// How the answers match the detection's sources:
// - processor: "vendor_id" is the vendor, "model name" the identifier; the clock
//   is cpufreq's base frequency, else its highest one, else cpuinfo's "cpu MHz";
// - adapters: every interface in ifindex order, its "address" as bytes; an address
//   of zeros only (the loopback's, tunnels') counts as none, and the older listing
//   leaves such interfaces out;
// - display devices: each "cardN" in number order, described by its driver and PCI
//   id; attached when one of its connectors is enabled, primary when the firmware
//   booted on it ("boot_vga"; the first card when no card says), never mirroring;
//   video memory from "mem_info_vram_total" where the driver gives it;
// - Linux keeps no video device map and is never Wine.
class LinuxHardwareProbe : public HardwareProbe
{
public:
    explicit LinuxHardwareProbe(std::string root = std::string());

    SystemVersion GetSystemVersion() override;
    std::vector<ProcessorDescription> GetProcessors() override;
    bool HasAdapterAddresses() override;
    bool GetAdapterAddresses(std::vector<PhysicalAddress>& adapters) override;
    bool GetAdapterInfo(std::vector<PhysicalAddress>& adapters) override;
    bool GetDisplayDevice(int index, DisplayDevice& device) override;
    bool GetVideoMemorySize(const std::string& key, std::uint64_t& bytes) override;
    bool ReadVideoDeviceMap(std::string& registryPath) override;
    bool ReadDeviceDescription(const std::string& registryPath, std::string& description) override;

private:
    std::string mRoot;
};

}
