/*
 * Maps scan codes to virtual keys through an 89-entry table indexed by the low byte, and virtual
 * keys to characters by ranges for digits, letters and the numeric pad, then a switch for
 * punctuation and control keys. The two lookups are independent and keep no state.
 */
#include "platform/KeyboardLayout.h"

#include "platform/WinConstants.h"

namespace Platform
{

namespace
{

// Virtual keys of scan codes 0-88 on a US keyboard, as Windows maps them: the
// modifiers without their side, the numeric pad as it is with num lock off.
constexpr unsigned char gsVirtualKeys[89] = {
    0, VK_ESCAPE, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS, VK_BACK, VK_TAB,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6, VK_RETURN, VK_CONTROL, 'A', 'S',
    'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, VK_OEM_3, VK_SHIFT, VK_OEM_5, 'Z', 'X', 'C', 'V',
    'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_SHIFT, VK_MULTIPLY, VK_MENU, VK_SPACE, VK_CAPITAL,
    VK_F1, VK_F1 + 1, VK_F1 + 2, VK_F1 + 3, VK_F1 + 4, VK_F1 + 5, VK_F1 + 6, VK_F1 + 7, VK_F1 + 8, VK_F1 + 9,
    VK_NUMLOCK, VK_SCROLL, VK_HOME, VK_UP, VK_PRIOR, VK_SUBTRACT, VK_LEFT, 0x0C, VK_RIGHT, VK_ADD, VK_END,
    VK_DOWN, VK_NEXT, VK_INSERT, VK_DELETE, VK_SNAPSHOT, 0, VK_OEM_102, VK_F1 + 10, VK_F1 + 11};

}

unsigned int VirtualKeyFromScanCode(unsigned int scanCode)
{
    // Only the low byte counts: 0x11E is taken as 0x1E (30), which the table maps to 'A'.
    scanCode &= 0xFF;
    // Codes 89 to 255, beyond the table, give 0, as do the table's 0 entries.
    return scanCode < sizeof(gsVirtualKeys) ? gsVirtualKeys[scanCode] : 0;
}

char16_t CharFromVirtualKey(unsigned int virtualKey)
{
    // Digit and letter keys are their own unshifted character, letters in upper case: 'Q' gives
    // 'Q'.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
    {
        return static_cast<char16_t>(virtualKey);
    }
    // Numeric pad keys map by offset: VK_NUMPAD0 + 7 gives '0' + 7, which is '7'.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
    {
        return static_cast<char16_t>('0' + (virtualKey - VK_NUMPAD0));
    }
    switch (virtualKey)
    {
    // Control keys give their ASCII control codes: backspace 8, tab 9, enter 13, escape 27.
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_SPACE:
        return ' ';
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return ';';
    case VK_OEM_PLUS:
        return '=';
    case VK_OEM_COMMA:
        return ',';
    case VK_OEM_MINUS:
        return '-';
    case VK_OEM_PERIOD:
        return '.';
    case VK_OEM_2:
        return '/';
    case VK_OEM_3:
        return '`';
    case VK_OEM_4:
        return '[';
    case VK_OEM_5:
    case VK_OEM_102:
        return '\\';
    case VK_OEM_6:
        return ']';
    case VK_OEM_7:
        return '\'';
    default:
        return 0;
    }
}

}
