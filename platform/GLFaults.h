#pragma once

// Failures of the GL context facility's steps (GLContext.h), for tests of what a
// caller frees when a step fails. Process-wide and off until set; each switch
// holds for every device, pbuffer and context until it is switched off.
namespace Platform::GLFaults
{

// The steps that can be made to fail, each answering as the facility does when
// EGL refuses it.
enum class Step
{
    OfferPbuffers,
    ChoosePbufferFormat,
    CreatePbuffer,
    GetPbufferDevice,
    CreateContext,
    ShareObjects,
    MakeCurrent,
    Count
};

// Every switch off, no shortfall.
void Reset();
void SetFailure(Step step, bool fails);
bool IsFailing(Step step);
// Pbuffers made with "largest" from now on come out this many pixels narrower and
// lower than asked (at least 1 x 1), as on a display short of memory; 0 ends it.
void SetPbufferShortfall(int pixels);
int GetPbufferShortfall();

}
