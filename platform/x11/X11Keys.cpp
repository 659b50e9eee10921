/*
 * Translates X11 key events into Windows terms: DIK_ scan codes from evdev key codes, virtual keys
 * from key symbols, and the typed character from XLookupString's output. Scan codes rest on the
 * key code alone, so they ignore the layout. Virtual keys follow the layout's symbols and fall
 * back on the layout's mapping of the scan code when a symbol has no entry.
 */
#include "platform/x11/X11Keys.h"

#include "platform/KeyboardLayout.h"
#include "platform/WinConstants.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace Platform::X11
{

namespace
{

// Kernel key codes below 84 are the standard keyboard's scan codes; the others
// the keyboard sends with the E0 prefix, which DIK_ codes carry as bit 7.
int ScanCodeFromKernelCode(unsigned int code)
{
    // X key code 38 is kernel code 30, which is below 84 and gives scan code 30 unchanged.
    if (code < 84)
    {
        return static_cast<int>(code);
    }
    // Codes of 84 and above that are not listed here, such as 84, 85 and 89 to 95, give 0.
    switch (code)
    {
    case 86:
        return DIK_OEM_102;
    case 87:
        return DIK_F11;
    case 88:
        return DIK_F12;
    case 96:
        return DIK_NUMPADENTER;
    case 97:
        return DIK_RCONTROL;
    case 98:
        return DIK_DIVIDE;
    case 99:
        return DIK_SYSRQ;
    case 100:
        return DIK_RMENU;
    case 102:
        return DIK_HOME;
    case 103:
        return DIK_UP;
    case 104:
        return DIK_PRIOR;
    case 105:
        return DIK_LEFT;
    case 106:
        return DIK_RIGHT;
    case 107:
        return DIK_END;
    case 108:
        return DIK_DOWN;
    case 109:
        return DIK_NEXT;
    case 110:
        return DIK_INSERT;
    case 111:
        return DIK_DELETE;
    case 119:
        return DIK_PAUSE;
    case 125:
        return DIK_LWIN;
    case 126:
        return DIK_RWIN;
    case 127:
        return DIK_APPS;
    default:
        return 0;
    }
}

unsigned int VirtualKeyFromSymbol(KeySym symbol)
{
    if (symbol >= XK_a && symbol <= XK_z)
    {
        // Lower-case letters map to their capitals: XK_c gives 'A' + 2, which is 'C'.
        return static_cast<unsigned int>('A' + (symbol - XK_a));
    }
    if ((symbol >= XK_A && symbol <= XK_Z) || (symbol >= XK_0 && symbol <= XK_9))
    {
        // Capital letters and digits have key symbols equal to their ASCII codes, which are also
        // their virtual keys.
        return static_cast<unsigned int>(symbol);
    }
    if (symbol >= XK_F1 && symbol <= XK_F24)
    {
        // The F keys form one run on both sides: XK_F5 gives VK_F1 + 4.
        return VK_F1 + static_cast<unsigned int>(symbol - XK_F1);
    }
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9)
    {
        // The same holds for the keypad digits, which VirtualKeyFromEvent's num lock handling
        // produces.
        return VK_NUMPAD0 + static_cast<unsigned int>(symbol - XK_KP_0);
    }
    switch (symbol)
    {
    case XK_BackSpace:
        return VK_BACK;
    case XK_Tab:
    // Shift+Tab reports ISO_Left_Tab, but it is still the Tab key.
    case XK_ISO_Left_Tab:
        return VK_TAB;
    case XK_Return:
    // Both Enter keys give VK_RETURN; the scan code tells them apart.
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Pause:
        return VK_PAUSE;
    case XK_Scroll_Lock:
        return VK_SCROLL;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_space:
        return VK_SPACE;
    case XK_Prior:
    // Keypad keys without num lock share the virtual keys of their navigation counterparts.
    case XK_KP_Prior:
        return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next:
        return VK_NEXT;
    case XK_End:
    case XK_KP_End:
        return VK_END;
    case XK_Home:
    case XK_KP_Home:
        return VK_HOME;
    case XK_Left:
    case XK_KP_Left:
        return VK_LEFT;
    case XK_Up:
    case XK_KP_Up:
        return VK_UP;
    case XK_Right:
    case XK_KP_Right:
        return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down:
        return VK_DOWN;
    case XK_Print:
        return VK_SNAPSHOT;
    case XK_Insert:
    case XK_KP_Insert:
        return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
        return VK_DELETE;
    case XK_Super_L:
        return VK_LWIN;
    case XK_Super_R:
        return VK_RWIN;
    case XK_Menu:
        return VK_APPS;
    case XK_KP_Multiply:
        return VK_MULTIPLY;
    case XK_KP_Add:
        return VK_ADD;
    case XK_KP_Separator:
        return VK_SEPARATOR;
    case XK_KP_Subtract:
        return VK_SUBTRACT;
    case XK_KP_Decimal:
        return VK_DECIMAL;
    case XK_KP_Divide:
        return VK_DIVIDE;
    case XK_KP_Begin:
        return 0x0C;
    case XK_Num_Lock:
        return VK_NUMLOCK;
    case XK_Caps_Lock:
        return VK_CAPITAL;
    case XK_Shift_L:
    case XK_Shift_R:
        return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    // AltGr (ISO_Level3_Shift) and Meta both count as Alt.
    case XK_ISO_Level3_Shift:
        return VK_MENU;
    case XK_semicolon:
        return VK_OEM_1;
    case XK_equal:
        return VK_OEM_PLUS;
    case XK_comma:
        return VK_OEM_COMMA;
    case XK_minus:
        return VK_OEM_MINUS;
    case XK_period:
        return VK_OEM_PERIOD;
    case XK_slash:
        return VK_OEM_2;
    case XK_grave:
        return VK_OEM_3;
    case XK_bracketleft:
        return VK_OEM_4;
    case XK_backslash:
        return VK_OEM_5;
    case XK_bracketright:
        return VK_OEM_6;
    case XK_apostrophe:
        return VK_OEM_7;
    case XK_less:
        return VK_OEM_102;
    default:
        // 0 makes VirtualKeyFromEvent fall back on the scan code.
        return 0;
    }
}

}

int ScanCodeFromKeycode(unsigned int keycode)
{
    // Key codes below 8 have no kernel code; key code 8 is kernel code 0, which gives scan code 0.
    return keycode < 8 ? 0 : ScanCodeFromKernelCode(keycode - 8);
}

unsigned int VirtualKeyFromEvent(XKeyEvent& event, int scanCode)
{
    // Index 0 is the symbol with no modifiers, so Shift+1 still names the 1 key.
    KeySym symbol = XLookupKeysym(&event, 0);
    if (IsKeypadKey(symbol))
    {
        KeySym shifted = NoSymbol;
        // XLookupString applies the modifiers, num lock among them. A key whose symbols are
        // KP_Home and KP_7 yields KP_7 with num lock on, and so VK_NUMPAD7.
        XLookupString(&event, nullptr, 0, &shifted, nullptr);
        // NoSymbol keeps the unshifted symbol.
        if (shifted != NoSymbol)
        {
            symbol = shifted;
        }
    }
    const unsigned int virtualKey = VirtualKeyFromSymbol(symbol);
    return virtualKey ? virtualKey : VirtualKeyFromScanCode(static_cast<unsigned int>(scanCode));
}

char16_t CharFromLookup(KeySym symbol, const char* text, int length)
{
    // Symbols of Unicode characters beyond Latin-1 carry the code point.
    if (symbol >= 0x01000100 && symbol <= 0x0100FFFF)
    {
        // For example, symbol 0x010020AC gives 0x20AC. Only the low 16 bits are kept, since the
        // range stops at 0xFFFF.
        return static_cast<char16_t>(symbol & 0xFFFF);
    }
    // XLookupString's text is Latin-1; Delete types nothing on Windows.
    if (length == 1 && static_cast<unsigned char>(text[0]) != 0x7F)
    {
        return static_cast<char16_t>(static_cast<unsigned char>(text[0]));
    }
    // No text, several bytes, or Delete alone give 0.
    return 0;
}

}
