/*
 * Small text helpers: conversions between UTF-8 and wide text that give an empty result on any
 * failure, concatenation of a string array, and a compact UTC timestamp.
 */
#include "updater/text/TextConversions.h"

#include "foundation/application/System.h"
#include "foundation/time/UtcTime.h"

#include <cstdio>

namespace Updater
{

Wm3::String WideToString(std::u16string_view wide)
{
    Wm3::String text;
    if (!Wm3::System::WideToUtf8String(wide, text))
    {
        // A new empty string is returned instead of text, so whatever the failed conversion left
        // in text is not passed on.
        return Wm3::String();
    }
    return text;
}

std::u16string Utf8ToWideString(const char* utf8)
{
    std::u16string wide;
    if (!Wm3::System::Utf8ToWide(utf8, wide))
    {
        return std::u16string();
    }
    return wide;
}

Wm3::String JoinTexts(const Wm3::Array<Wm3::String>& texts)
{
    Wm3::String joined;
    for (int i = 0; i < texts.GetQuantity(); ++i)
    {
        joined += texts[i];
    }
    return joined;
}

Wm3::String FormatTimestamp()
{
    const Wm3::UtcTime now = Wm3::UtcTime::Now();
    char text[32];
    // Fixed-width zero padding keeps the texts in the same order as the times, and the 17 digits
    // fit the 32-byte buffer.
    std::snprintf(text, sizeof(text), "%04i%02i%02i%02i%02i%02i%03i", now.mYear, now.mMonth, now.mDay, now.mHour,
        now.mMinute, now.mSecond, now.mMillisecond);
    return Wm3::String(text);
}

}
