/*
 * Writes a fault report to the log file from inside the fault handler, using fixed buffers and
 * hand-made number formatting so nothing allocates. InstallLastChanceHandler opens the file once
 * and records the start time. The platform then calls ReportFault, which formats the exception
 * line and the call stack with SafeText into one static buffer. Each line then goes through
 * WriteLogLine, which puts a timestamp in front and widens the bytes to UTF-16LE.
 */
#include "updater/app/LastChanceHandler.h"

#include <cstdint>

namespace Updater
{

namespace
{

// The open fault-log handle, or -1 while none is open; WriteLogLine writes nothing then.
int gsLogFile = -1;
// The true reading of FaultClockMilliseconds at installation, from which each line's elapsed time
// is counted.
std::int64_t gsStartMilliseconds = 0;

// Text into a fixed buffer, with no allocation and no locale; once full it stays
// failed.
class SafeText
{
public:
    SafeText(char* buffer, std::size_t size) : mBuffer(buffer), mSize(size) {}

    void Append(const char* text)
    {
        while (*text)
        {
            Put(*text++);
        }
    }
    void Repeat(char character, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Put(character);
        }
    }
    void Hex(std::uint64_t value, int minimumDigits)
    {
        char digits[16];
        int count = 0;
        do
        {
            // Digits come out lowest first and are put back in reverse order; 16 slots hold every
            // hex digit of a 64-bit value.
            digits[count++] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        } while (value != 0);
        // Repeat does nothing for a zero or negative count, so only short values get padded:
        // Hex(0x1234, 8) gives 00001234.
        Repeat('0', minimumDigits - count);
        while (count > 0)
        {
            Put(digits[--count]);
        }
    }
    void Decimal(std::uint64_t value, int width, char pad)
    {
        char digits[20];
        int count = 0;
        do
        {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        // Decimal(7, 2, '0') gives 07, and width 0 adds no padding; 20 slots hold the largest
        // 64-bit value.
        Repeat(pad, width - count);
        while (count > 0)
        {
            Put(digits[--count]);
        }
    }
    // The length, or 0 when the text did not fit.
    std::size_t Finish() const { return mFailed ? 0 : mLength; }

private:
    void Put(char character)
    {
        // Once the buffer is full every later character is dropped and the text is marked failed,
        // so Finish answers 0 rather than a cut line.
        if (mLength < mSize)
        {
            mBuffer[mLength++] = character;
        }
        else
        {
            mFailed = true;
        }
    }

    char* mBuffer;
    std::size_t mSize;
    std::size_t mLength = 0;
    bool mFailed = false;
};

// The civil date of days since 1970 (proleptic Gregorian; not before 1970).
void CivilDate(std::int64_t days, int& year, int& month, int& day)
{
    // The count is moved to start at 0000-03-01, which is 719468 days before 1970-01-01, so each
    // year runs from March to February and the leap day comes last; 146097 is the number of days
    // in a 400-year cycle. Trace: days 0 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
    // 306 and shifted 10, hence day 1, month 1 and year 1970.
    days += 719468;
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    // In the shifted count January and February close the year, so they get one added to reach the
    // calendar year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// One line of the default channel as the log writes it, in UTF-16LE.
void WriteLogLine(const char* message, std::size_t length)
{
    if (gsLogFile < 0)
    {
        return;
    }
    const std::int64_t now = Platform::FaultClockMilliseconds(false);
    const std::int64_t elapsedMilliseconds =
        Platform::FaultClockMilliseconds(true) - gsStartMilliseconds;
    const std::int64_t seconds = now / 1000;
    int year = 0;
    int month = 0;
    int day = 0;
    // The false clock reading is taken as milliseconds since 1970: its whole days give the date,
    // and the remaining seconds give the time of day.
    CivilDate(seconds / 86400, year, month, day);
    const std::int64_t secondOfDay = seconds % 86400;
    char head[64];
    SafeText text(head, sizeof(head));
    text.Decimal(static_cast<std::uint64_t>(year), 4, '0');
    text.Decimal(static_cast<std::uint64_t>(month), 2, '0');
    text.Decimal(static_cast<std::uint64_t>(day), 2, '0');
    text.Decimal(static_cast<std::uint64_t>(secondOfDay / 3600), 2, '0');
    text.Decimal(static_cast<std::uint64_t>(secondOfDay / 60 % 60), 2, '0');
    text.Decimal(static_cast<std::uint64_t>(secondOfDay % 60), 2, '0');
    text.Decimal(static_cast<std::uint64_t>(now % 1000), 3, '0');
    text.Append("(");
    text.Decimal(static_cast<std::uint64_t>(elapsedMilliseconds / 1000), 0, ' ');
    text.Append(".");
    text.Decimal(static_cast<std::uint64_t>(elapsedMilliseconds % 1000), 3, '0');
    text.Append(")||");
    // The head is year, month, day, hours, minutes, seconds and milliseconds run together, then
    // the elapsed seconds and milliseconds in parentheses, then ||. If it did not fit, its length
    // is 0 and only the message is written.
    const std::size_t headLength = text.Finish();
    // Each byte of the ASCII text becomes one UTF-16LE unit.
    char wide[1024];
    std::size_t used = 0;
    auto put = [&](const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
        {
            wide[used++] = bytes[i];
            wide[used++] = 0;
            // The buffer is written out when full; its size is even, so no UTF-16 unit is split
            // across two writes.
            if (used == sizeof(wide))
            {
                Platform::WriteFaultLog(gsLogFile, wide, used);
                used = 0;
            }
        }
    };
    put(head, headLength);
    put(message, length);
    put("\r\n", 2);
    Platform::WriteFaultLog(gsLogFile, wide, used);
}

void ReportFault(const Platform::FaultReport& report)
{
    // Static, so the report needs no large stack frame or allocation; the two lines share it,
    // because each is written out before the next is formatted.
    static char lines[16384];
    if (report.mRecursive)
    {
        constexpr char Skipped[] = "*** Recursive Stack Dump skipped ***";
        WriteLogLine(Skipped, sizeof(Skipped) - 1);
        return;
    }
    WriteLogLine(lines, FormatExceptionLine(report, lines, sizeof(lines)));
    WriteLogLine(lines, FormatCallStack(report, lines, sizeof(lines)));
}

}

std::size_t FormatExceptionLine(const Platform::FaultReport& report, char* buffer, std::size_t size)
{
    SafeText text(buffer, size);
    text.Append("UNCAUGHT EXCEPTION, exception code=");
    text.Hex(report.mExceptionCode, 8);
    text.Append(", address=");
    text.Hex(report.mAddress, 8);
    return text.Finish();
}

std::size_t FormatCallStack(const Platform::FaultReport& report, char* buffer, std::size_t size)
{
    SafeText text(buffer, size);
    text.Append("*** CallStack:\n");
    text.Repeat('*', 52);
    text.Append("\n\n  Fault Occured At $ADDRESS:");
    text.Hex(report.mAddress, 8);
    text.Append("\n");
    // At most 100 frames are listed, whatever mFrameCount says.
    for (int i = 0; i < report.mFrameCount && i < 100; ++i)
    {
        text.Append("*** ");
        text.Decimal(static_cast<std::uint64_t>(i), 2, ' ');
        text.Append(" called from $ADDRESS:");
        text.Hex(reinterpret_cast<std::uintptr_t>(report.mFrames[i]), 8);
        text.Append("\n");
    }
    text.Repeat('*', 60);
    text.Append("\n\n\n");
    return text.Finish();
}

bool InstallLastChanceHandler(const std::string& logFileName)
{
    // A later call keeps the file opened first and ignores the new name, but it still restarts the
    // elapsed clock.
    if (gsLogFile < 0)
    {
        gsLogFile = Platform::OpenFaultLog(logFileName);
    }
    gsStartMilliseconds = Platform::FaultClockMilliseconds(true);
    // The handler is installed only when the file is open.
    return gsLogFile >= 0 && Platform::InstallFaultHandler(ReportFault, LastChanceExitCode);
}

}
