/*
 * Answers the hardware probe's questions by reading kernel text files below mRoot, which is put in
 * front of each path as plain text. Small helpers read a trimmed first line, parse a whole string
 * as a number and list a folder's names sorted; every section builds on them. Nothing is cached:
 * each call rereads its files, so answers follow the machine's current state, and unreadable files
 * give empty fields, empty lists or false instead of stopping the probe.
 */
#include "platform/LinuxHardwareProbe.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/utsname.h>
#include <system_error>
#include <utility>

// Sections: file helpers; version; processors; network adapters; display devices.

namespace Platform
{

namespace
{

// ---- file helpers -------------------------------------------------------------

std::string Trim(const std::string& text)
{
    // Trim("  eth0 \n") is "eth0"; text of blanks only gives an empty string.
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first line of a small file, trimmed; false when it cannot be read.
bool ReadLine(const std::filesystem::path& path, std::string& line)
{
    std::ifstream file(path);
    // An empty file fails too, since getline reads no line.
    if (!file || !std::getline(file, line))
    {
        return false;
    }
    line = Trim(line);
    return true;
}

template <class Number>
bool ParseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "42" parses, while "42 ", "42kB", "" and "-1" into an
    // unsigned type don't; out-of-range values fail as well.
    return error == std::errc() && next == end;
}

// The names in a folder, sorted; false when it cannot be listed.
bool ListNames(const std::filesystem::path& folder, std::vector<std::string>& names)
{
    std::error_code error;
    // The error_code overload turns a missing or unreadable folder into false.
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
    {
        return false;
    }
    for (const std::filesystem::directory_entry& entry : entries)
    {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because directory order is unspecified; ListAdapters builds on this order.
    std::sort(names.begin(), names.end());
    return true;
}

// ---- processors ---------------------------------------------------------------

struct CpuInfoEntry
{
    // -1 until a "processor" line's number is read; an entry left at -1 skips the cpufreq lookup.
    int mNumber = -1;
    ProcessorDescription mDescription;
    // Kept apart from the description so it serves only as the last fallback.
    std::optional<std::uint32_t> mListedMhz;
};

// "cpu MHz" is a decimal such as "2096.007"; the whole megahertz count is kept.
std::optional<std::uint32_t> ParseMegahertz(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Rejects empty or trailing text, negatives, NaN (which fails value >= 0.0) and values above
    // 32 bits; "2096.007" gives 2096, truncated.
    if (end == text.c_str() || *end != '\0' || !(value >= 0.0) || value > static_cast<double>(UINT32_MAX))
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> ReadKilohertzAsMegahertz(const std::filesystem::path& path)
{
    std::string line;
    std::uint64_t kilohertz = 0;
    // Kilohertz are divided and truncated: 3600000 gives 3600, 2999999 gives 2999.
    if (!ReadLine(path, line) || !ParseNumber(line, kilohertz) || kilohertz / 1000 > UINT32_MAX)
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(kilohertz / 1000);
}

// ---- network adapters ---------------------------------------------------------

// "02:fc:00:00:00:01" as bytes; empty for an empty, malformed or all-zero text.
PhysicalAddress ParseAddress(const std::string& text)
{
    PhysicalAddress bytes;
    std::size_t position = 0;
    while (position < text.size())
    {
        // The last group runs to the end of the text, where no colon follows.
        const std::size_t colon = std::min(text.find(':', position), text.size());
        unsigned value = 0;
        const char* first = text.data() + position;
        const char* last = text.data() + colon;
        auto [next, error] = std::from_chars(first, last, value, 16);
        // Every group must be exactly two hex digits: "2:fc" fails at its first group.
        if (colon - position != 2 || error != std::errc() || next != last)
        {
            return PhysicalAddress();
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        position = colon + 1;
    }
    // An empty byte list passes all_of too, so it stays empty.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; }))
    {
        bytes.clear();
    }
    return bytes;
}

bool ListAdapters(const std::filesystem::path& folder, std::vector<PhysicalAddress>& adapters)
{
    std::vector<std::string> names;
    if (!ListNames(folder, names))
    {
        return false;
    }
    std::vector<std::pair<int, PhysicalAddress>> indexed;
    for (const std::string& name : names)
    {
        std::string line;
        // Interfaces whose ifindex can't be read sort last, among themselves in name order.
        int index = INT_MAX;
        if (!ReadLine(folder / name / "ifindex", line) || !ParseNumber(line, index))
        {
            index = INT_MAX;
        }
        std::string address;
        // A missing address file leaves the text empty, so the interface is still listed, with no
        // address.
        ReadLine(folder / name / "address", address);
        indexed.emplace_back(index, ParseAddress(address));
    }
    // Names are sorted already; a stable sort keeps them in order within an index.
    std::stable_sort(indexed.begin(), indexed.end(),
        [](const auto& left, const auto& right) { return left.first < right.first; });
    // Cleared only once the folder was listed; on failure the caller's list is left as it was.
    adapters.clear();
    for (auto& [index, address] : indexed)
    {
        adapters.push_back(std::move(address));
    }
    return true;
}

// ---- display devices ----------------------------------------------------------

// "card0", "card12": a device, not one of its connectors ("card0-HDMI-A-1").
bool IsCardName(const std::string& name, int& number)
{
    // Requiring the whole rest to parse keeps connectors out: "card0-HDMI-A-1" leaves
    // "0-HDMI-A-1", which fails, and a bare "card" fails the length test.
    return name.size() > 4 && name.compare(0, 4, "card") == 0 && ParseNumber(name.substr(4), number);
}

struct Card
{
    int mNumber;
    std::string mName;
};

std::vector<Card> ListCards(const std::vector<std::string>& names)
{
    std::vector<Card> cards;
    for (const std::string& name : names)
    {
        int number = 0;
        if (IsCardName(name, number))
        {
            cards.push_back(Card{number, name});
        }
    }
    // Numeric order, unlike the name order: card2 comes before card10.
    std::sort(cards.begin(), cards.end(), [](const Card& left, const Card& right) { return left.mNumber < right.mNumber; });
    return cards;
}

// The driver and PCI id from the device's uevent: "amdgpu (1002:73BF)".
std::string DescribeCard(const std::filesystem::path& device)
{
    // A missing uevent reads as no lines and gives an empty description.
    std::ifstream file(device / "uevent");
    std::string line;
    std::string driver;
    std::string pciId;
    while (std::getline(file, line))
    {
        line = Trim(line);
        // A repeated key keeps its last value.
        if (line.compare(0, 7, "DRIVER=") == 0)
        {
            driver = line.substr(7);
        }
        else if (line.compare(0, 7, "PCI_ID=") == 0)
        {
            pciId = line.substr(7);
        }
    }
    if (pciId.empty())
    {
        return driver;
    }
    // Driver "amdgpu" with id "1002:73BF" gives "amdgpu (1002:73BF)"; either alone is returned
    // bare, and neither gives an empty string.
    return driver.empty() ? pciId : driver + " (" + pciId + ")";
}

bool HasEnabledConnector(const std::vector<std::string>& names, const std::filesystem::path& folder,
    const std::string& card)
{
    // The dash keeps card1 from claiming card10's connectors such as "card10-DP-1".
    const std::string prefix = card + "-";
    for (const std::string& name : names)
    {
        std::string state;
        if (name.compare(0, prefix.size(), prefix) == 0 && ReadLine(folder / name / "enabled", state) &&
            state == "enabled")
        {
            return true;
        }
    }
    return false;
}

}

LinuxHardwareProbe::LinuxHardwareProbe(std::string root)
    : mRoot(std::move(root))
{
}

// ---- version ------------------------------------------------------------------

SystemVersion LinuxHardwareProbe::GetSystemVersion()
{
    SystemVersion version;
    utsname names {};
    // When uname fails, both fields stay empty.
    if (uname(&names) == 0)
    {
        version.mKernelName = names.sysname;
        version.mKernelRelease = names.release;
    }
    return version;
}

// ---- processors ---------------------------------------------------------------

std::vector<ProcessorDescription> LinuxHardwareProbe::GetProcessors()
{
    std::vector<CpuInfoEntry> entries;
    std::ifstream file(mRoot + "/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line))
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
        {
            continue;
        }
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        // Each "processor" line opens a new entry; the keys after it fill that entry until the
        // next one.
        if (key == "processor")
        {
            entries.emplace_back();
            ParseNumber(value, entries.back().mNumber);
        }
        else if (entries.empty())
        {
            // Lines before the first "processor" line have no entry to fill and are dropped.
            continue;
        }
        else if (key == "vendor_id")
        {
            entries.back().mDescription.mVendor = value;
        }
        else if (key == "model name")
        {
            entries.back().mDescription.mIdentifier = value;
        }
        else if (key == "cpu MHz")
        {
            entries.back().mListedMhz = ParseMegahertz(value);
        }
    }

    std::vector<ProcessorDescription> processors;
    for (CpuInfoEntry& entry : entries)
    {
        ProcessorDescription& description = entry.mDescription;
        if (entry.mNumber >= 0)
        {
            const std::filesystem::path cpufreq =
                mRoot + "/sys/devices/system/cpu/cpu" + std::to_string(entry.mNumber) + "/cpufreq";
            // Order of preference: base_frequency, then cpuinfo_max_freq, then the "cpu MHz"
            // listed in cpuinfo.
            description.mClockMhz = ReadKilohertzAsMegahertz(cpufreq / "base_frequency");
            if (!description.mClockMhz)
            {
                description.mClockMhz = ReadKilohertzAsMegahertz(cpufreq / "cpuinfo_max_freq");
            }
        }
        if (!description.mClockMhz)
        {
            description.mClockMhz = entry.mListedMhz;
        }
        processors.push_back(std::move(description));
    }
    return processors;
}

// ---- network adapters ---------------------------------------------------------

bool LinuxHardwareProbe::HasAdapterAddresses()
{
    // Always true: the per-interface address files are the source.
    return true;
}

bool LinuxHardwareProbe::GetAdapterAddresses(std::vector<PhysicalAddress>& adapters)
{
    return ListAdapters(mRoot + "/sys/class/net", adapters);
}

bool LinuxHardwareProbe::GetAdapterInfo(std::vector<PhysicalAddress>& adapters)
{
    if (!ListAdapters(mRoot + "/sys/class/net", adapters))
    {
        return false;
    }
    // Unlike GetAdapterAddresses, drops interfaces without an address, such as the loopback with
    // its all-zero one.
    std::erase_if(adapters, [](const PhysicalAddress& address) { return address.empty(); });
    return true;
}

// ---- display devices ----------------------------------------------------------

bool LinuxHardwareProbe::GetDisplayDevice(int index, DisplayDevice& device)
{
    const std::filesystem::path folder = mRoot + "/sys/class/drm";
    std::vector<std::string> names;
    // A listing failure leaves names empty, so there are no cards and the index check returns
    // false.
    ListNames(folder, names);
    const std::vector<Card> cards = ListCards(names);
    if (index < 0 || index >= static_cast<int>(cards.size()))
    {
        return false;
    }

    const std::string& card = cards[static_cast<std::size_t>(index)].mName;
    bool anyBootFlag = false;
    for (const Card& other : cards)
    {
        std::error_code error;
        // Whether any card has a boot_vga file decides how the primary card is chosen below.
        anyBootFlag = anyBootFlag || std::filesystem::exists(folder / other.mName / "device/boot_vga", error);
    }
    std::string bootVga;
    // An unreadable boot_vga leaves the text empty, so the card is not primary when another card
    // has the file.
    ReadLine(folder / card / "device/boot_vga", bootVga);

    device.mDescription = DescribeCard(folder / card / "device");
    // The key omits mRoot; GetVideoMemorySize puts it in front again.
    device.mKey = "/sys/class/drm/" + card;
    device.mAttachedToDesktop = HasEnabledConnector(names, folder, card);
    // With card0 lacking boot_vga and card1's reading "1", card1 is primary; with no boot_vga file
    // anywhere, only index 0 is.
    device.mPrimary = anyBootFlag ? bootVga == "1" : index == 0;
    device.mMirroring = false;
    return true;
}

bool LinuxHardwareProbe::GetVideoMemorySize(const std::string& key, std::uint64_t& bytes)
{
    std::string line;
    // An empty key fails at once; the file's value is taken as bytes.
    return !key.empty() && ReadLine(mRoot + key + "/device/mem_info_vram_total", line) && ParseNumber(line, bytes);
}

// Only systems before version 5 are asked; Linux has no such map.
bool LinuxHardwareProbe::ReadVideoDeviceMap(std::string&)
{
    return false;
}

bool LinuxHardwareProbe::ReadDeviceDescription(const std::string&, std::string&)
{
    // Always false, as there is no device map to describe.
    return false;
}

std::unique_ptr<HardwareProbe> CreateHardwareProbe()
{
    // The default empty root probes the running machine.
    return std::make_unique<LinuxHardwareProbe>();
}

}
