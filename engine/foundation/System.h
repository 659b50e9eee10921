#pragma once

#include "foundation/String.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace Wm3
{

class Application;
class TaskQueue;
class TextTable;
template <class T> class Array;

using CriticalSection = std::recursive_mutex;

// The application system's base and the engine's static helpers.
//
// The helpers wrap the C run time and the platform layer: a clock, critical
// sections, file helpers that accept '/' or '\' in paths (a '\' is turned into '/'
// and names are found as Windows would find them), bounded copies, a tokenizer and
// a splitter, number formatting, and the conversions between narrow, UTF-8 and
// UTF-16 text. They keep no state but the clock's start.
//
// The instance part is the one application system of the process, reached through
// the singleton that the application layer's initialization sets: it owns the task
// queue and the text table and knows the application object.
class System
{
public:
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    // Clears the singleton when it is this system, then deletes the task queue
    // (waiting for an attached drainer to stop) and the text table.
    virtual ~System();

    // Lets the calling thread give up the processor for a while.
    virtual void Sleep(int milliseconds) = 0;

    static System* GetSingleton();
    // The application object the system serves; null without system or application.
    static Application* GetApplication();
    // The application's flags; false without system or application.
    static bool UseApplicationImageLoader();
    static bool GetCursorFreezeFlag();
    static bool GetCursorRefreshFlag();

    // Null unless the application installs one; the system owns it.
    TaskQueue* GetTaskQueue() const { return mTaskQueue; }
    void SetTaskQueue(TaskQueue* taskQueue);
    TextTable* GetTextTable() const { return mTextTable; }

    // ---- clock ----
    // Seconds since the first call (which answers 0), with millisecond resolution;
    // a 64-bit count underneath, so it does not wrap within a run.
    static double GetTime();

    // ---- critical sections ----
    static CriticalSection* CreateCriticalSection();
    static void EnterCriticalSection(CriticalSection* section);
    static void LeaveCriticalSection(CriticalSection* section);
    static void DeleteCriticalSection(CriticalSection* section);

    // ---- paths and files ----
    // The text with every '\' turned into '/'.
    static String ToSystemPath(const char* path);
    // Opens a file with a C mode string; null on failure.
    static std::FILE* Fopen(const char* path, const char* mode);
    // -1 when the file or the format is null.
    static int Fprintf(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes, then closes; 0 on success.
    static int Fclose(std::FILE* file);
    // -1 when there is no such file.
    static std::int64_t GetFileSize(const char* path);
    // The last modification as seconds since 1970; -1 when there is no such file.
    static std::int64_t GetFileTime(const char* path);
    static bool IsDirectory(const char* path);
    [[nodiscard]] static bool RemoveFile(const char* path);
    // Renames or moves without replacing an existing target. 0 on success, else -1
    // with errno set.
    [[nodiscard]] static int RenameFile(const char* from, const char* to);
    // The whole file in a buffer from Allocate (one byte for an empty file), which
    // the caller frees; false with a null buffer when it cannot be read (size -1
    // when the file does not exist, 0 otherwise).
    [[nodiscard]] static bool Load(const char* path, char*& buffer, int& size);
    // Creates the missing directories of the path and writes the bytes through a
    // temporary file renamed over the target, so a failure leaves an old file whole.
    [[nodiscard]] static bool Save(const char* path, const char* buffer, int size);
    // Appends directory + name for every file in the directory whose name matches
    // the pattern ('*' and '?', ignoring case); hidden entries (names beginning with
    // '.') and entries that are neither files nor directories are skipped. The
    // directory ends with '/'. Recursively, every subdirectory whose name matches is
    // listed too, never one that leads back to a directory being listed. False when
    // the directory cannot be listed or nothing in it matches.
    static bool FindFiles(const char* directory, const char* pattern, Array<String>& files, bool recursive);

    // ---- bounded copies ----
    // The destination, or null when the copy does not fit (nothing is copied, and
    // a string destination is left empty).
    static void* Memcpy(void* destination, std::size_t destinationSize, const void* source, std::size_t count);
    static char* Strcpy(char* destination, std::size_t size, const char* source);
    static char* Strcat(char* destination, std::size_t size, const char* source);
    // Copies at most count characters of the source and a NUL.
    static char* Strncpy(char* destination, std::size_t size, const char* source, std::size_t count);
    // The printed length; -1 when an argument is missing or the text does not fit.
    static int Sprintf(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Copy count little-endian values of 1, 2, 4 or 8 bytes; answer the bytes copied.
    static int Read1(const void* source, int count, void* destination);
    static int Read2le(const void* source, int count, void* destination);
    static int Read4le(const void* source, int count, void* destination);
    static int Read8le(const void* source, int count, void* destination);
    static int Write4le(void* destination, int count, const void* source);
    static int Write8le(void* destination, int count, const void* source);

    // ---- tokenizing and splitting ----
    // The next token of the text (null: continue at the cursor), ended by a NUL
    // written over its delimiter; null when none is left. Leading delimiters are
    // skipped. A token beginning with a double quote runs on over delimiters up to a
    // delimiter that directly follows a double quote (or the end), and loses both
    // quotes: its last character is overwritten by the NUL.
    static char* Strtok(char* text, const char* delimiters, char** cursor);
    // Appends the parts of the text between single separators; with skipRuns,
    // separators right after a separator are skipped (a leading separator still
    // gives an empty first part). A part that begins with the quote character
    // (0: none) runs to the next quote character, and what follows it up to the next
    // separator is dropped. A trailing separator gives an empty last part; an empty
    // text gives none.
    static void Split(Array<String>& parts, const String& text, char separator, bool skipRuns, char quote);
    // Without leading and trailing blanks (' ' only).
    static String Trim(const String& text);

    // ---- numbers ----
    // Decimal, zero-padded to the width (at most 16).
    static String FormatPaddedInt(int value, int width);
    // "%.3f".
    static String FormatFloat(double value);

    // ---- text conversions ----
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

protected:
    System() = default;

    // The application layer's initialization makes its system the singleton.
    static void SetSingleton(System* system);

    Application* mApplication = nullptr;
    // Owned; given to the application layer's initialization.
    TextTable* mTextTable = nullptr;

private:
    TaskQueue* mTaskQueue = nullptr;
};

}
