#pragma once

#include "platform/WinConstants.h"
#include "platform/Window.h"

#include <cstdint>

// OpenGL drawing into a window, in the steps a Windows program takes: the
// window's device, its pixel formats (chosen from a description, described, set
// once), rendering contexts made current on the calling thread, buffer swaps and
// entry points by name; and drawing into offscreen pbuffers beside a window.
//
// GL is Mesa's through EGL, opened when first needed: a program that never asks
// for a device never loads it, and a machine without it has devices without
// pixel formats. A window that has an X11 window draws into it (double-buffered,
// EGL's window surface); every other window, which is every window while the
// process is headless, draws into an offscreen surface of its client size (an
// EGL pbuffer on Mesa's surfaceless platform) that follows the window's client
// size at each swap and is never shown. Contexts are of the compatibility
// profile, so fixed-function GL 1.x works.
//
// A device's formats are the EGL configurations that can draw into it with
// OpenGL in RGBA, without multisampling and with at most 8 bits a colour
// channel, numbered from 1 in EGL's order. Every format draws to the window and
// is double-buffered; a format counts as generic (the system's software
// renderer on Windows) when EGL marks its configuration slow.
namespace Platform
{

// 0 is no device, no context.
using GLDevice = std::uintptr_t;
using GLContext = std::uintptr_t;
using GLProc = void (*)();

// The pixel-format fields the system fills and reads; colour bits count every
// channel, alpha included.
struct PixelFormatDescriptor
{
    // PFD_DRAW_TO_WINDOW, PFD_SUPPORT_OPENGL, PFD_DOUBLEBUFFER, PFD_GENERIC_FORMAT ...
    std::uint32_t mFlags = 0;
    int mPixelType = PFD_TYPE_RGBA;
    int mColorBits = 0;
    int mAlphaBits = 0;
    int mDepthBits = 0;
    int mStencilBits = 0;
};

// The window's device; 0 when the window does not exist. Asking again for the
// same window gives the same device, which then needs one more release.
GLDevice GetGLDevice(WindowHandle window);
// Gives the device back; the last release frees its surface.
void ReleaseGLDevice(GLDevice device);

// The format closest to the description, or 0 when the device has none. Generic
// formats come last; before them, formats that lack a buffer the description
// asks for (depth, stencil) come after those that have it, then fewer missing
// colour, depth and stencil bits come first, then fewer bits beyond those asked
// for; ties go to the lower number.
int ChoosePixelFormat(GLDevice device, const PixelFormatDescriptor& wanted);
// Fills the description of the format and answers the device's highest format
// number; 0, leaving the description, for an unknown device or format.
int DescribePixelFormat(GLDevice device, int format, PixelFormatDescriptor& descriptor);
// Gives the device its format and with it its surface. A device's format is set
// once: setting another later fails.
bool SetPixelFormat(GLDevice device, int format);

// A context for the device's format; 0 before the device has one or when EGL
// refuses. It shares its objects (textures, display lists) with shareWith when
// one is given, on the same display: EGL settles sharing at creation only.
GLContext CreateGLContext(GLDevice device, GLContext shareWith = 0);
// True when the two contexts share their objects: one was created sharing with
// the other, or both with a third. Nothing is shared later, so false otherwise.
bool ShareGLObjects(GLContext first, GLContext second);
// Makes the context current on the calling thread, drawing into the device; a
// device and context of 0 release the thread's current context.
bool MakeGLContextCurrent(GLDevice device, GLContext context);
// The device and context current on the calling thread; false, with both 0, when
// none of this layer's contexts is current.
bool GetCurrentGLContext(GLDevice& device, GLContext& context);
// Deletes the context, releasing it first where it is current on this thread.
bool DeleteGLContext(GLContext context);

// The devices, contexts and pbuffers the layer holds, for checks that whatever a
// caller made was given back.
struct GLObjectCounts
{
    int mDevices = 0;
    int mContexts = 0;
    int mPbuffers = 0;

    bool operator==(const GLObjectCounts& other) const = default;
};
GLObjectCounts CountGLObjects();

// Presents the device's back buffer.
bool SwapGLBuffers(GLDevice device);

// ---- pbuffers ----
// Offscreen surfaces of a size of their own on a device's display (EGL pbuffers),
// drawn into through devices of their own (GetPbufferDevice), on which contexts
// are created and made current as on a window's device. A pbuffer has one colour
// buffer, the front one; its formats are numbered apart from the device's window
// formats.

// 0 is no pbuffer.
using GLPbuffer = std::uintptr_t;

// What a pbuffer format must have at least: bits per colour channel, depth and
// stencil bits, and samples (0 asks for no multisampling).
struct PbufferFormatRequest
{
    int mRedBits = 0;
    int mGreenBits = 0;
    int mBlueBits = 0;
    int mAlphaBits = 0;
    int mDepthBits = 0;
    int mStencilBits = 0;
    int mSamples = 0;
};

// Whether the display of the context current on this thread can make pbuffers.
bool OffersPbuffers();
// The pbuffer format of the device's display with everything asked for and the
// fewest bits and samples beyond it (ties to the lower number); formats count
// from 1 among the display's OpenGL pbuffer formats in plain RGBA of at most 8
// bits a channel. 0 when none has what is asked.
int ChoosePbufferFormat(GLDevice device, const PbufferFormatRequest& wanted);
// A pbuffer of the format and size on the device's display; 0 when EGL refuses.
// A size the display cannot give fails, or with largest gives the largest
// pbuffer the display can make instead.
GLPbuffer CreatePbuffer(GLDevice device, int format, int width, int height, bool largest);
// The pbuffer's size as made; false, leaving both, for an unknown pbuffer.
bool GetPbufferSize(GLPbuffer pbuffer, int& width, int& height);
// A new device that draws into the pbuffer, or 0; given back with
// ReleasePbufferDevice.
GLDevice GetPbufferDevice(GLPbuffer pbuffer);
// False when the device is not one of the pbuffer's.
bool ReleasePbufferDevice(GLPbuffer pbuffer, GLDevice device);
// Destroys the pbuffer, releasing it first where it is current on this thread;
// its devices draw into nothing from then on.
bool DestroyPbuffer(GLPbuffer pbuffer);
// Makes the pbuffer current on this thread with the context last made current on
// one of its devices; false when there is none.
bool MakePbufferCurrent(GLPbuffer pbuffer);
// The number of frames a swap of the current context's device waits for (0: none).
bool SetSwapInterval(int interval);

// True when the space-separated extension list (GL's or EGL's) names the
// extension as a whole word; false for a null list.
bool ListsExtension(const char* extensions, const char* name);

// The address of a GL entry point by name, or null when GL is not available.
// Mesa answers every "gl..." name, offered or not: whether the current context
// offers an entry point follows from its version and extension string.
GLProc GetGLProcAddress(const char* name);

}
