#pragma once

#include <X11/Xlib.h>

// Inside the platform layer only: X11 keys in Windows terms.
namespace Platform::X11
{

// The DIK_ scan code of an X key code (evdev numbering: the kernel's key code + 8);
// 0 for keys the standard keyboard does not have.
int ScanCodeFromKeycode(unsigned int keycode);
// The virtual key of a key event: its unshifted key symbol, except on the numeric
// pad, whose keys follow num lock as Windows' do. Falls back on the scan code.
unsigned int VirtualKeyFromEvent(XKeyEvent& event, int scanCode);
// The character a key press types (0 for none), from the symbol and text that
// XLookupString produced.
char16_t CharFromLookup(KeySym symbol, const char* text, int length);

}
