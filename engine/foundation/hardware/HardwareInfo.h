#pragma once

#include "foundation/core/String.h"

namespace Wm3
{

// The process-wide description of the machine: eleven values by key index, filled
// once by a detection (WinHardwareInfo) on the main thread at start-up and only
// read afterwards. Deleting the singleton clears it.
class HardwareInfo
{
public:
    enum Key
    {
        PLATFORM,
        OS,
        // Never part of the report.
        OS_NAME,
        MODEL,
        BIOS,
        CPU,
        CPU_COUNT,
        VIDEO,
        VIDEO_MEMSIZE,
        MAC,
        HARDDISK,
        KEY_QUANTITY
    };

    HardwareInfo(const HardwareInfo&) = delete;
    HardwareInfo& operator=(const HardwareInfo&) = delete;
    virtual ~HardwareInfo();

    // The singleton; when there is none, logs "HardwareInfo is NULL!" and answers null.
    static HardwareInfo* GetInstance();
    // "PLATFORM" .. "HARDDISK"; null outside 0 .. KEY_QUANTITY - 1.
    static const char* GetKeyName(int index);

    // The empty text outside 0 .. KEY_QUANTITY - 1.
    virtual const String& GetValue(int index) const;
    // The non-empty pairs key=value in key order (OS_NAME left out) joined by the
    // separator; in each value the separator is written '\' separator and then every
    // '=' as "\=". Logs "Could not detect all Hardware!" when MAC is empty.
    virtual String GetReport(char separator) const;
    // The report with '&', as a compressed byte block in Base64.
    virtual String GetEncodedReport() const;
    // Fills the values; always answers true.
    virtual bool Detect() = 0;

    // Set by the detection for Windows versions up to 5.0.
    bool IsOldWindows() const { return mOldWindows; }

protected:
    HardwareInfo() = default;

    // Takes ownership: the singleton lives until someone deletes it.
    static void SetInstance(HardwareInfo* instance);
    static bool HasInstance();

    String mValues[KEY_QUANTITY];
    bool mOldWindows = false;
};

}
