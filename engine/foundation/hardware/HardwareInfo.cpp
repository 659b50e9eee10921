/*
 * Holds the key names, the singleton pointer shared by all instances, and the reporting. The
 * report joins the values into key=value text, which is then compressed and Base64-encoded.
 * Subclasses set the pointer through SetInstance, and a destructor clears it only when it is the
 * current singleton.
 */
#include "foundation/hardware/HardwareInfo.h"

#include "foundation/encoding/Base64.h"
#include "foundation/encoding/ByteCompression.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

namespace
{

constexpr const char* kKeyNames[HardwareInfo::KEY_QUANTITY] = {"PLATFORM", "OS", "OS_NAME", "MODEL", "BIOS", "CPU",
    "CPU_COUNT", "VIDEO", "VIDEO_MEMSIZE", "MAC", "HARDDISK"};

HardwareInfo* sInstance = nullptr;

}

HardwareInfo::~HardwareInfo()
{
    if (sInstance == this)
    {
        sInstance = nullptr;
    }
}

HardwareInfo* HardwareInfo::GetInstance()
{
    if (!sInstance)
    {
        LogError("HardwareInfo is NULL!");
    }
    return sInstance;
}

const char* HardwareInfo::GetKeyName(int index)
{
    return index >= 0 && index < KEY_QUANTITY ? kKeyNames[index] : nullptr;
}

void HardwareInfo::SetInstance(HardwareInfo* instance)
{
    sInstance = instance;
}

bool HardwareInfo::HasInstance()
{
    return sInstance != nullptr;
}

const String& HardwareInfo::GetValue(int index) const
{
    // A static empty String lets an out-of-range index still return a reference.
    static const String sEmpty;
    return index >= 0 && index < KEY_QUANTITY ? mValues[index] : sEmpty;
}

String HardwareInfo::GetReport(char separator) const
{
    const String separatorText(1, &separator);
    // The separator is escaped before '=', so with '&' the value a&b=c becomes a\&b\=c. The
    // backslashes added for the separator are not escaped again.
    const String escapedSeparator = String("\\") + separatorText;
    String report;
    for (int index = 0; index < KEY_QUANTITY; ++index)
    {
        // The separator is written only between pairs that are actually written, so skipped keys
        // leave no doubled separators.
        if (index == OS_NAME || mValues[index].IsEmpty())
        {
            continue;
        }
        if (!report.IsEmpty())
        {
            report += separator;
        }
        String value = mValues[index];
        value.ReplaceAll(separatorText, escapedSeparator);
        value.ReplaceAll("=", "\\=");
        report += String(kKeyNames[index]) + "=" + value;
    }
    // This error depends on MAC alone; other empty values are skipped silently.
    if (mValues[MAC].IsEmpty())
    {
        LogError("Could not detect all Hardware!");
    }
    return report;
}

String HardwareInfo::GetEncodedReport() const
{
    return Base64EncodeArray(CompressString(GetReport('&')));
}

}
