#pragma once

#include "foundation/hardware/HardwareInfo.h"

#include <memory>

namespace Platform
{
class HardwareProbe;
}

namespace Wm3
{

// The detection over the machine's hardware probe. A Windows system is described
// by its version numbers (OS_NAME from the version, the Wine prefix, the old
// adapter listing under Wine or before version 5, the video device map before
// version 5); any other system by its kernel: PLATFORM and OS_NAME are the
// kernel's name, OS its release. MODEL, BIOS and HARDDISK stay empty.
class WinHardwareInfo : public HardwareInfo
{
public:
    explicit WinHardwareInfo(std::unique_ptr<Platform::HardwareProbe> probe);
    ~WinHardwareInfo() override;

    // Makes the singleton over the machine's probe and runs its detection once;
    // later calls do nothing.
    static void CreateInstance();

    bool Detect() override;

    // The adapter's video memory in megabytes; -1 when unknown.
    int GetVideoMemorySize(const String& deviceKey) const;

private:
    void DetectSystem();
    void DetectProcessors();
    void DetectPhysicalAddresses();
    void DetectVideo();
    void DetectLegacyVideo();

    std::unique_ptr<Platform::HardwareProbe> mProbe;
    int mMajorVersion = 0;
    bool mWindows = false;
    bool mWine = false;
};

}
