/*
 * Implements the WGL swap-interval, pixel-format, pbuffer and render-texture entry points on top
 * of Platform functions, and LookUpWGLStandIn hands out their addresses by name. Attribute lists
 * are read as name and value pairs ending in 0, and an attribute the code does not know yields no
 * format or no pbuffer. Binding a pbuffer to a texture is a copy: BindTexImageARB switches to the
 * pbuffer's context, copies its front buffer into the texture bound in the caller's context, and
 * switches back. ReleaseTexImageARB therefore has nothing to undo and only checks its arguments.
 */
#include "renderer/opengl/WGLStandIns.h"

#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WGLConstants.h"

#include <cstring>

namespace Wm3
{

namespace
{

WGLBool SwapIntervalEXT(int interval)
{
    return Platform::SetSwapInterval(interval) ? 1 : 0;
}

// A pixel-format request of integer attributes for pbuffer formats; false for an
// attribute or value no pbuffer format can meet.
bool ReadFormatRequest(const int* attributes, Platform::PbufferFormatRequest& request)
{
    bool drawsToPbuffer = false;
    bool sampleBuffers = false;
    int samples = 0;
    for (const int* at = attributes; at && at[0] != 0; at += 2)
    {
        const int value = at[1];
        switch (at[0])
        {
        case WGL_SUPPORT_OPENGL_ARB:
            if (value == 0)
            {
                return false;
            }
            break;
        case WGL_DRAW_TO_PBUFFER_ARB:
            drawsToPbuffer = value != 0;
            break;
        case WGL_PIXEL_TYPE_ARB:
            if (value != WGL_TYPE_RGBA_ARB)
            {
                return false;
            }
            break;
        case WGL_RED_BITS_ARB:
            request.mRedBits = value;
            break;
        case WGL_GREEN_BITS_ARB:
            request.mGreenBits = value;
            break;
        case WGL_BLUE_BITS_ARB:
            request.mBlueBits = value;
            break;
        case WGL_ALPHA_BITS_ARB:
            request.mAlphaBits = value;
            break;
        case WGL_DEPTH_BITS_ARB:
            request.mDepthBits = value;
            break;
        case WGL_STENCIL_BITS_ARB:
            request.mStencilBits = value;
            break;
        case WGL_SAMPLE_BUFFERS_ARB:
            sampleBuffers = value != 0;
            break;
        case WGL_SAMPLES_ARB:
            samples = value;
            break;
        case WGL_DOUBLE_BUFFER_ARB:
        case WGL_BIND_TO_TEXTURE_RGBA_ARB:
            break;
        // Any attribute not listed refuses the whole request.
        default:
            return false;
        }
    }
    // A sample count counts only when sample buffers are asked for: WGL_SAMPLES_ARB 4 alone gives
    // mSamples 0.
    request.mSamples = sampleBuffers ? samples : 0;
    // A list without WGL_DRAW_TO_PBUFFER_ARB, or with it set to 0, is refused.
    return drawsToPbuffer;
}

WGLBool ChoosePixelFormatARB(WGLDeviceContext deviceContext, const int* integerAttributes,
    const float* floatAttributes, unsigned int maxFormats, int* formats, unsigned int* formatCount)
{
    // Float attributes are not supported beyond an empty list; a null list is accepted.
    if (!formats || !formatCount || (floatAttributes && floatAttributes[0] != 0.0f))
    {
        return 0;
    }
    *formatCount = 0;
    Platform::PbufferFormatRequest request;
    if (!ReadFormatRequest(integerAttributes, request))
    {
        // A request no format can meet is a successful call that finds nothing: it returns 1 with
        // formatCount 0.
        return 1;
    }
    const int format = Platform::ChoosePbufferFormat(deviceContext, request);
    // At most one format is ever reported, and only when the caller has room for it.
    if (format != 0 && maxFormats > 0)
    {
        formats[0] = format;
        *formatCount = 1;
    }
    return 1;
}

WGLPbuffer CreatePbufferARB(WGLDeviceContext deviceContext, int pixelFormat, int width, int height,
    const int* attributes)
{
    bool largest = false;
    for (const int* at = attributes; at && at[0] != 0; at += 2)
    {
        switch (at[0])
        {
        case WGL_PBUFFER_LARGEST_ARB:
            largest = at[1] != 0;
            break;
        // Texture attributes are accepted but have no effect, since binding copies the image
        // instead of sharing it.
        case WGL_TEXTURE_FORMAT_ARB:
        case WGL_TEXTURE_TARGET_ARB:
        case WGL_MIPMAP_TEXTURE_ARB:
            break;
        // Any other attribute makes creation fail with a null handle.
        default:
            return 0;
        }
    }
    return Platform::CreatePbuffer(deviceContext, pixelFormat, width, height, largest);
}

WGLDeviceContext GetPbufferDCARB(WGLPbuffer pbuffer)
{
    return Platform::GetPbufferDevice(pbuffer);
}

int ReleasePbufferDCARB(WGLPbuffer pbuffer, WGLDeviceContext deviceContext)
{
    return Platform::ReleasePbufferDevice(pbuffer, deviceContext) ? 1 : 0;
}

WGLBool DestroyPbufferARB(WGLPbuffer pbuffer)
{
    return Platform::DestroyPbuffer(pbuffer) ? 1 : 0;
}

WGLBool QueryPbufferARB(WGLPbuffer pbuffer, int attribute, int* value)
{
    int width = 0;
    int height = 0;
    // Only width and height can be queried. Anything else, a null output or an unknown pbuffer
    // returns 0 and leaves value untouched.
    if (!value || (attribute != WGL_PBUFFER_WIDTH_ARB && attribute != WGL_PBUFFER_HEIGHT_ARB)
        || !Platform::GetPbufferSize(pbuffer, width, height))
    {
        return 0;
    }
    *value = attribute == WGL_PBUFFER_WIDTH_ARB ? width : height;
    return 1;
}

// In the pbuffer's context: the front buffer into level 0 of the texture, which
// gets storage of the pbuffer's size first when it has none of that size. The
// binding and the read buffer are given back.
void CopyFrontBuffer(GLuint texture, int width, int height)
{
    GLint previousTexture = 0;
    GLint previousReadBuffer = GL_FRONT;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint levelWidth = 0;
    GLint levelHeight = 0;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &levelWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &levelHeight);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // Any min filter other than GL_NEAREST and GL_LINEAR uses mipmaps, so mipmap generation is
    // turned on and the copy refreshes the lower levels too. The initial value matches GL's
    // default min filter.
    const bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmapped ? GL_TRUE : GL_FALSE);
    if (levelWidth != width || levelHeight != height)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glReadBuffer(GL_FRONT);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

WGLBool BindTexImageARB(WGLPbuffer pbuffer, int buffer)
{
    int width = 0;
    int height = 0;
    GLint texture = 0;
    Platform::GLDevice device = 0;
    Platform::GLContext context = 0;
    if (buffer != WGL_FRONT_LEFT_ARB || !Platform::GetPbufferSize(pbuffer, width, height))
    {
        return 0;
    }
    // The texture is read in the caller's context before switching, which is why the caller binds
    // the target texture first; with no texture bound, nothing is copied.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    // The caller's device and context are saved so they can be made current again after the copy.
    if (texture == 0 || !Platform::GetCurrentGLContext(device, context) || !Platform::MakePbufferCurrent(pbuffer))
    {
        return 0;
    }
    CopyFrontBuffer(static_cast<GLuint>(texture), width, height);
    Platform::MakeGLContextCurrent(device, context);
    return 1;
}

WGLBool ReleaseTexImageARB(WGLPbuffer pbuffer, int buffer)
{
    int width = 0;
    int height = 0;
    // Since binding copied the image, release only checks the buffer and that the pbuffer exists.
    return buffer == WGL_FRONT_LEFT_ARB && Platform::GetPbufferSize(pbuffer, width, height) ? 1 : 0;
}

WGLBool SetPbufferAttribARB(WGLPbuffer pbuffer, const int*)
{
    int width = 0;
    int height = 0;
    // The attributes are ignored; only the pbuffer's existence decides the result.
    return Platform::GetPbufferSize(pbuffer, width, height) ? 1 : 0;
}

struct StandIn
{
    const char* mName;
    Platform::GLProc mAddress;
    // Set on the pbuffer entry points, which LookUpWGLStandIn withholds unless the platform offers
    // pbuffers.
    bool mPbuffers;
};

template <class Function>
Platform::GLProc Address(Function function)
{
    return reinterpret_cast<Platform::GLProc>(function);
}

const StandIn STAND_INS[] = {
    {"wglSwapIntervalEXT", Address(&SwapIntervalEXT), false},
    {"wglChoosePixelFormatARB", Address(&ChoosePixelFormatARB), true},
    {"wglCreatePbufferARB", Address(&CreatePbufferARB), true},
    {"wglGetPbufferDCARB", Address(&GetPbufferDCARB), true},
    {"wglReleasePbufferDCARB", Address(&ReleasePbufferDCARB), true},
    {"wglDestroyPbufferARB", Address(&DestroyPbufferARB), true},
    {"wglQueryPbufferARB", Address(&QueryPbufferARB), true},
    {"wglBindTexImageARB", Address(&BindTexImageARB), true},
    {"wglReleaseTexImageARB", Address(&ReleaseTexImageARB), true},
    {"wglSetPbufferAttribARB", Address(&SetPbufferAttribARB), true},
};

}

Platform::GLProc LookUpWGLStandIn(const char* name)
{
    for (const StandIn& standIn : STAND_INS)
    {
        if (std::strcmp(name, standIn.mName) == 0)
        {
            // A known name gives its address, except that a pbuffer entry point gives null when
            // Platform::OffersPbuffers is false.
            return !standIn.mPbuffers || Platform::OffersPbuffers() ? standIn.mAddress : nullptr;
        }
    }
    // Unknown names give null.
    return nullptr;
}

}
