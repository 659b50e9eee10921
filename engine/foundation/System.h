#pragma once

#include "foundation/String.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace Wm3
{

using CriticalSection = std::recursive_mutex;

// Static helpers over the C run time and the platform layer: a clock, critical
// sections, file helpers that accept '/' or '\' (turned into '/'), and the
// conversions between narrow, UTF-8 and UTF-16 text.
class System
{
public:
    // Seconds since the first call (which answers 0), with millisecond resolution;
    // a 64-bit count underneath, so it does not wrap within a run.
    static double GetTime();

    static CriticalSection* CreateCriticalSection();
    static void EnterCriticalSection(CriticalSection* section);
    static void LeaveCriticalSection(CriticalSection* section);
    static void DeleteCriticalSection(CriticalSection* section);

    // The text with every '\' turned into '/'.
    static String ToSystemPath(const char* path);
    // Opens a file with a C mode string; null on failure.
    static std::FILE* Fopen(const char* path, const char* mode);
    // -1 when the file or the format is null.
    static int Fprintf(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes, then closes; 0 on success.
    static int Fclose(std::FILE* file);

    // Each conversion answers true when nothing was lost; the result holds '?' for
    // every character that could not be represented.
    // One character per code unit: below 128 kept, anything else '?'.
    static bool WideToAscii(std::u16string_view wide, std::string& ascii);
    // Each surrogate code unit becomes '?'.
    static bool WideToUtf8(std::u16string_view wide, std::string& utf8);
    // On a loss the String is left unchanged.
    static bool WideToAsciiString(std::u16string_view wide, String& ascii);
    static bool WideToUtf8String(std::u16string_view wide, String& utf8);
    // One unit per byte: ASCII and the Latin-1 letters 0xC4, 0xD6, 0xDC, 0xDF, 0xE4,
    // 0xF6 and 0xFC kept, any other byte above 127 '?'.
    static bool NarrowToWide(const char* narrow, std::u16string& wide);
    // Values above U+FFFF, surrogates, stray or missing continuation bytes become '?'
    // (a non-continuation byte that cuts a sequence short is consumed with it); a
    // sequence that the end of the text cuts short is dropped without a loss. Null
    // counts as empty.
    static bool Utf8ToWide(const char* utf8, std::u16string& wide);

    // printf-style formatting into UTF-16 with the Windows meaning of a wide format:
    // %s and %c take wide arguments (const char16_t*, char16_t), %S, %hs and %hc
    // narrow ones (UTF-8 text, char). Numbers follow the C rules; %n is not written.
    static std::u16string FormatWide(const char16_t* format, ...);
    static std::u16string FormatWideV(const char16_t* format, std::va_list arguments);
};

}
