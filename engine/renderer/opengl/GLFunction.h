#pragma once

#include "platform/GLContext.h"

#include <type_traits>

namespace Wm3
{

// One imported entry point: its name and the address the loader found for it,
// null until loaded and where the driver does not offer it.
class GLEntryPoint
{
public:
    explicit constexpr GLEntryPoint(const char* name) : mName(name) {}
    GLEntryPoint(const GLEntryPoint&) = delete;
    GLEntryPoint& operator=(const GLEntryPoint&) = delete;

    const char* GetName() const { return mName; }
    Platform::GLProc GetAddress() const { return mAddress; }
    void SetAddress(Platform::GLProc address) { mAddress = address; }
    explicit operator bool() const { return mAddress != nullptr; }

    // Whether every GL call reads the error it left, logs it on "renderer" and
    // keeps it for the program's next glGetError; on in debug builds.
    static bool GetErrorChecks() { return sErrorChecks; }
    static void SetErrorChecks(bool on) { sErrorChecks = on; }

protected:
    // The checked call's second half: reads, logs and keeps the error. Between
    // glBegin and glEnd nothing is read (asking would itself be an error there).
    static void AfterCall(const GLEntryPoint& entry);
    // The same for calls answering an unsigned int; glGetError itself answers
    // the kept error first, as the driver would have.
    static unsigned int AfterCall(const GLEntryPoint& entry, unsigned int result);
    template <class Result>
    static Result AfterCall(const GLEntryPoint& entry, Result result)
    {
        AfterCall(entry);
        return result;
    }

    const char* mName;
    Platform::GLProc mAddress = nullptr;

private:
#ifdef NDEBUG
    static inline bool sErrorChecks = false;
#else
    static inline bool sErrorChecks = true;
#endif
};

template <class Pointer, bool Checked>
class ImportedFunction;

// An entry point called like the function it stands for: glClear(mask). GL
// calls are error-checked when the checks are on; WGL calls never are.
template <class Result, class... Arguments, bool Checked>
class ImportedFunction<Result (*)(Arguments...), Checked> : public GLEntryPoint
{
public:
    using Pointer = Result (*)(Arguments...);

    explicit constexpr ImportedFunction(const char* name) : GLEntryPoint(name) {}

    Pointer Get() const { return reinterpret_cast<Pointer>(mAddress); }

    Result operator()(Arguments... arguments) const
    {
        if (!Checked || !GetErrorChecks())
        {
            return Get()(arguments...);
        }
        if constexpr (std::is_void_v<Result>)
        {
            Get()(arguments...);
            AfterCall(*this);
        }
        else
        {
            return AfterCall(*this, Get()(arguments...));
        }
    }
};

template <class Pointer>
using GLFunction = ImportedFunction<Pointer, true>;
template <class Pointer>
using WGLFunction = ImportedFunction<Pointer, false>;

}
