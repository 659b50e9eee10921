#pragma once

#include <cstdint>

// The keyboard layout's translations between scan codes, virtual keys and
// characters, as Windows' MapVirtualKeyEx makes them for a US layout.
namespace Platform
{

// The virtual key of a scan code of the standard keyboard (the low 8 bits; the
// extended keys' codes, 128 and above, have none); 0 when there is none.
unsigned int VirtualKeyFromScanCode(unsigned int scanCode);
// The unshifted character of a virtual key (letters in upper case); 0 when the key
// makes none.
char16_t CharFromVirtualKey(unsigned int virtualKey);

}
