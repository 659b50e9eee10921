#pragma once

#include "foundation/core/String.h"
#include "foundation/time/Timer.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class TiXmlElement;

namespace Wm3
{

class Application;
class CommandLine;
class DisplayListener;
class Event;
class FileLocator;
class FrameHook;
class InputState;
class Renderer;
class TaskQueue;
class TextTable;
template <class T> class Array;

using CriticalSection = std::recursive_mutex;

// A display mode. A screen ratio of 0 means: the ratio of width to height.
struct DisplayMode
{
    int mWidth = 0;
    int mHeight = 0;
    bool mFullscreen = false;
    int mBitsPerPixel = 0;
    int mRefreshRate = 0;
    float mScreenRatio = 0.0f;
};

// The frame buffer the renderer asks for. The first six words are the renderer's;
// the last four are copied unread by it and hold the display mode's fullscreen
// flag, refresh rate, width and height.
struct FrameBufferSettings
{
    // 1: 16-bit colour; any other value: 32-bit.
    int mColorFormat = 0;
    // 0 none, 1 16 bits, 2 24 bits, 3 32 bits.
    int mDepthFormat = 3;
    // 1: 8 stencil bits; any other value: none.
    int mStencilFormat = 1;
    // 1: double-buffered.
    int mBuffering = 1;
    int mMultisampling = 0;
    int mRenderToTexture = 0;
    int mFullscreen = 0;
    int mRefreshRate = 0;
    int mWidth = 0;
    int mHeight = 0;
};

// The application system's base and the engine's static helpers.
//
// The helpers wrap the C run time and the platform layer: a clock, critical
// sections, file helpers that accept '/' or '\' in paths (a '\' is turned into '/'
// and names are found as Windows would find them), bounded copies, a tokenizer and
// a splitter, number formatting, and the conversions between narrow, UTF-8 and
// UTF-16 text. They keep no state but the clock's start.
//
// The instance part is the one application system of the process, reached through
// the singleton that System::Initialize sets: it keeps the search path, the text
// table, the task queue, the display mode, the installation id and game name from
// the command line, and the message-loop synchronisation that a script host
// drives, and knows the application object. The Windows system derives from it;
// its operations (implemented by the application layer, which a program that makes
// a system links) are declared here in the order the application layer fills them.
class System
{
public:
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    // Clears the singleton when it is this system, then deletes the input state,
    // the task queue (waiting for an attached drainer to stop), the text table, the
    // display listener and the modules, and releases the search path.
    virtual ~System();

    // ---- application system ----
    // Makes this system the one of the process, keeps the locator (counted), the
    // text table (owned), the frame hook and the application, and adds the font
    // folders to the locator as plain entries. Then reads the option
    // "installation", which is required: 32 hexadecimal characters are stored as
    // the Base64 text of their 16 bytes, 24 characters as they are; and the option
    // "game". Fails with one log line when a system exists already or the
    // installation id is missing or invalid; what was stored before a failure stays
    // stored (the system stays the singleton), and callers may go on regardless.
    virtual bool Initialize(FileLocator* locator, CommandLine* commandLine, TextTable* textTable,
        FrameHook* frameHook, Application* application);
    // The run loop; answers the process's exit code.
    virtual int Run(int argument) = 0;
    virtual Renderer* GetRenderer() = 0;
    // The process's command line text, and the parsed command line the system was
    // initialized with.
    virtual String GetCommandLine() = 0;
    virtual CommandLine* GetCommandLineObject() = 0;
    // Overwrites every byte of the array (its count is the number wanted) with
    // unpredictable values.
    virtual void GetEntropySeed(Array<unsigned char>& bytes) = 0;

    using ThreadFunction = unsigned int (*)(void* argument);
    // Starts a worker thread running function(argument) and lists it; false, with a
    // log line, when it cannot be started.
    virtual bool StartThread(ThreadFunction function, void* argument) = 0;
    virtual void LowerThreadPriorities() = 0;
    // Lets the calling thread give up the processor for a while.
    virtual void Sleep(int milliseconds) = 0;

    // Message-loop synchronisation: with it on, each NextMessageLoopIteration lets
    // exactly one SyncMessageLoop of the run loop through.
    virtual void SetMessageLoopSync(bool on);
    virtual void NextMessageLoopIteration();
    // Waits for every listed worker thread to end and empties the list.
    virtual void WaitForThreads() = 0;
    // Called once per run-loop iteration: tells the modules, then waits (sleeping
    // 0 ms between looks) until the synchronisation lets the iteration run, then
    // tells the modules again.
    virtual void SyncMessageLoop();
    virtual void Quit() = 0;

    virtual void SetFirstText(const String& text);
    // Starts a process from a command line (program and arguments, split as the
    // engine's command line is; never through a shell) and answers its id.
    virtual bool Execute(const String& commandLine, int* processId) = 0;
    virtual bool Kill(int processId) = 0;
    // Polls once a second until the process has ended (its exit code is stored) or
    // more than the timeout in milliseconds has passed; a negative timeout waits
    // without limit.
    virtual bool WaitForProcess(int processId, int timeout, int* exitCode) = 0;
    virtual void SetThirdText(const String& text);
    virtual void ShowMessage(const String& caption, const String& text) = 0;
    virtual void OpenUrl(const String& url, bool shown) = 0;

    // ---- input ----
    // GetInputValue with the device type in bits 8-15 of the code and the key in
    // its low 8 bits.
    virtual float GetInputValueByCode(int code);
    // The key's value at the application time (InputState::GetValueAt); 0 without
    // an input state.
    virtual float GetInputValue(int device, int key);
    // The number of keyboards; none here.
    virtual int GetInputDeviceCount();
    // Conversions between scan codes, engine keys and characters (KeyTable).
    virtual int KeyFromScanCode(int scanCode) = 0;
    virtual char16_t CharFromScanCode(int scanCode) = 0;
    virtual int KeyFromChar(int character) = 0;
    virtual int ScanCodeFromKey(int device, int key) = 0;
    virtual int ScanCodeFromVirtualKey(int virtualKey) = 0;
    // Makes the input devices of the window and the input state they feed.
    virtual void CreateInputSource() = 0;
    // The pointer's last position, as fractions of the client area; (0, 0) without
    // an input state.
    virtual void GetMousePosition(float& x, float& y);
    // The movement since the last call (InputState::TakeMouseMovement); (0, 0)
    // without an input state.
    virtual void GetMouseMovement(float& x, float& y);

    virtual void CenterCursor() = 0;
    virtual void SetCursorVisible(bool visible);
    virtual bool IsCursorVisible() const;
    virtual void SetSecondFlag(bool flag);
    virtual bool GetSecondFlag() const;

    // The user's desktop folder, ending in '/'; empty when it is not known.
    virtual String GetDesktopFolder() = 0;
    // The current UTC year, month, day, hour and minute joined by '-' ("2026-1-5-9-3").
    virtual String GetSystemTimeString() = 0;
    // Appends the folders that Initialize adds to the search path; none here.
    virtual void GetFontFolders(Array<String>& folders);
    // Hands an input event to the application, when there is one.
    virtual void CallApplicationSlot42(Event* event);
    // Aligns the input devices' clock with the application's; nothing here.
    virtual void SynchronizeInputClock();

    // Keeps the mode and the settings: the settings' formats follow the colour
    // depth (more than 16 bits, or -1: 32-bit colour with a 32-bit depth buffer;
    // else 16-bit colour with a 16-bit one) and their last four words the mode; a
    // screen ratio of 0 becomes width / height. Logs the mode and tells the
    // singleton's display listener the screen ratio.
    virtual void SetDisplayMode(const DisplayMode& mode, const FrameBufferSettings& settings);
    virtual void GetDisplayMode(DisplayMode& mode, FrameBufferSettings& settings) const;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual float GetScreenRatio() const = 0;
    virtual float GetPixelAspect() const = 0;
    // Minimises or restores the window; false when it was hidden.
    virtual bool SetMinimized(bool minimized) = 0;
    virtual bool IsMinimized() const = 0;
    // The picture of the window that offers to continue while minimised.
    virtual void SetContinueWindowPicture(const char* path) = 0;
    // A value the game's race data reads once; 0 in every system of the engine.
    virtual int QueryRaceValue() = 0;

    // Splices the include elements among the element's descendants: an element
    // "include" names a file in its attribute "src" and is replaced by copies of the
    // child elements of that file's root, which must be named like the element
    // holding the include. Every attribute of the include that names a setting of
    // the configuration object must match it (ignoring case), else the include is
    // skipped. Included files may include others, up to a fixed depth and never one
    // that is being included already. A null locator means the System's.
    static void ExpandIncludes(TiXmlElement* element, FileLocator* locator, Application* configuration);

    FileLocator* GetFileLocator() const { return mLocator; }
    FrameHook* GetFrameHook() const { return mFrameHook; }
    const String& GetGameName() const { return mGameName; }
    // Base64 text of the 16-byte installation id; empty before Initialize read it.
    const String& GetInstallationId() const { return mInstallationId; }
    const String& GetFirstText() const { return mFirstText; }
    const String& GetThirdText() const { return mThirdText; }
    DisplayListener* GetDisplayListener() const { return mDisplayListener; }
    // Null until the derived system creates its input source.
    InputState* GetInputState() const { return mInputState; }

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
    // listed too, in name order, each real directory once: one reached again
    // through a link (even one leading back up) is passed over. False when the
    // directory cannot be listed or nothing in it matches.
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

    // System::Initialize makes its system the singleton.
    static void SetSingleton(System* system);
    // Installs the object told the screen ratio whenever the display mode is set;
    // the system owns it and deletes the one it replaces.
    void SetDisplayListener(DisplayListener* listener);

    Application* mApplication = nullptr;
    // Owned; given to Initialize.
    TextTable* mTextTable = nullptr;
    // One counted reference, taken by Initialize.
    FileLocator* mLocator = nullptr;
    FrameHook* mFrameHook = nullptr;
    String mGameName;
    String mInstallationId;
    bool mMinimized = false;
    DisplayMode mDisplayMode;
    FrameBufferSettings mFrameBufferSettings;
    // The run loop's frame timer.
    Timer mTimer;
    // Owned; made with the input source.
    InputState* mInputState = nullptr;

private:
    TaskQueue* mTaskQueue = nullptr;
    DisplayListener* mDisplayListener = nullptr;
    // 0 free running, 1 one iteration granted, 2 iteration running, 3 waiting.
    int mMessageLoopState = 0;
    CriticalSection mMessageLoopLock;
    String mFirstText;
    String mThirdText;
    bool mCursorVisible = true;
    bool mSecondFlag = false;
};

}
