#pragma once

#include <cstdint>

// The Windows numeric values the engine relies on: window messages and commands,
// virtual-key codes, the buffered-input devices' key codes, offsets and result
// codes, media-stream results, display-change and joystick results, pixel-format
// flags. The platform layer speaks in these values, so the engine's tables and
// log lines keep the numbers the system pins.
namespace Platform
{

// ---- window messages and commands ----
constexpr unsigned int WM_DESTROY = 0x0002;
constexpr unsigned int WM_PAINT = 0x000F;
constexpr unsigned int WM_CLOSE = 0x0010;
constexpr unsigned int WM_QUIT = 0x0012;
constexpr unsigned int WM_ERASEBKGND = 0x0014;
constexpr unsigned int WM_KEYDOWN = 0x0100;
constexpr unsigned int WM_KEYUP = 0x0101;
constexpr unsigned int WM_CHAR = 0x0102;
constexpr unsigned int WM_COMMAND = 0x0111;
constexpr unsigned int WM_SYSCOMMAND = 0x0112;

constexpr unsigned int SC_CLOSE = 0xF060;
constexpr unsigned int SC_NEXTWINDOW = 0xF040;
constexpr unsigned int SC_PREVWINDOW = 0xF050;
constexpr unsigned int SC_KEYMENU = 0xF100;
constexpr unsigned int SC_TASKLIST = 0xF130;
constexpr unsigned int SC_SCREENSAVE = 0xF140;
constexpr unsigned int SC_HOTKEY = 0xF150;
constexpr unsigned int SC_MONITORPOWER = 0xF170;
constexpr unsigned int SC_CONTEXTHELP = 0xF180;

// The notification code of a clicked button, in the high word of WM_COMMAND's
// wParam; the control id is the low word.
constexpr unsigned int BN_CLICKED = 0;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Key message lParam: the scan code in bits 16-23, the extended-key flag in bit
// 24, the previous key state in bit 30 and the transition (set on release) in bit
// 31; the repeat count in the low word.
constexpr std::uint32_t KF_EXTENDED_BIT = 1u << 24;
constexpr std::uint32_t KF_REPEAT_BIT = 1u << 30;
constexpr std::uint32_t KF_UP_BIT = 1u << 31;

// ---- virtual-key codes ----
constexpr unsigned int VK_BACK = 8;
constexpr unsigned int VK_TAB = 9;
constexpr unsigned int VK_RETURN = 13;
constexpr unsigned int VK_SHIFT = 16;
constexpr unsigned int VK_CONTROL = 17;
constexpr unsigned int VK_MENU = 18;
constexpr unsigned int VK_PAUSE = 19;
constexpr unsigned int VK_CAPITAL = 20;
constexpr unsigned int VK_ESCAPE = 27;
constexpr unsigned int VK_SPACE = 32;
constexpr unsigned int VK_PRIOR = 33;
constexpr unsigned int VK_NEXT = 34;
constexpr unsigned int VK_END = 35;
constexpr unsigned int VK_HOME = 36;
constexpr unsigned int VK_LEFT = 37;
constexpr unsigned int VK_UP = 38;
constexpr unsigned int VK_RIGHT = 39;
constexpr unsigned int VK_DOWN = 40;
constexpr unsigned int VK_SNAPSHOT = 44;
constexpr unsigned int VK_INSERT = 45;
constexpr unsigned int VK_DELETE = 46;
constexpr unsigned int VK_LWIN = 91;
constexpr unsigned int VK_RWIN = 92;
constexpr unsigned int VK_APPS = 93;
constexpr unsigned int VK_NUMPAD0 = 96;
constexpr unsigned int VK_MULTIPLY = 106;
constexpr unsigned int VK_ADD = 107;
constexpr unsigned int VK_SEPARATOR = 108;
constexpr unsigned int VK_SUBTRACT = 109;
constexpr unsigned int VK_DECIMAL = 110;
constexpr unsigned int VK_DIVIDE = 111;
constexpr unsigned int VK_F1 = 112;
constexpr unsigned int VK_NUMLOCK = 144;
constexpr unsigned int VK_SCROLL = 145;
constexpr unsigned int VK_LSHIFT = 160;
constexpr unsigned int VK_RSHIFT = 161;
constexpr unsigned int VK_LCONTROL = 162;
constexpr unsigned int VK_RCONTROL = 163;
constexpr unsigned int VK_LMENU = 164;
constexpr unsigned int VK_RMENU = 165;
constexpr unsigned int VK_OEM_1 = 0xBA;
constexpr unsigned int VK_OEM_PLUS = 0xBB;
constexpr unsigned int VK_OEM_COMMA = 0xBC;
constexpr unsigned int VK_OEM_MINUS = 0xBD;
constexpr unsigned int VK_OEM_PERIOD = 0xBE;
constexpr unsigned int VK_OEM_2 = 0xBF;
constexpr unsigned int VK_OEM_3 = 0xC0;
constexpr unsigned int VK_OEM_4 = 0xDB;
constexpr unsigned int VK_OEM_5 = 0xDC;
constexpr unsigned int VK_OEM_6 = 0xDD;
constexpr unsigned int VK_OEM_7 = 0xDE;
constexpr unsigned int VK_OEM_102 = 0xE2;

// ---- buffered-input key codes (scan codes of the standard keyboard) ----
constexpr int DIK_ESCAPE = 1;
constexpr int DIK_1 = 2;
constexpr int DIK_2 = 3;
constexpr int DIK_3 = 4;
constexpr int DIK_4 = 5;
constexpr int DIK_5 = 6;
constexpr int DIK_6 = 7;
constexpr int DIK_7 = 8;
constexpr int DIK_8 = 9;
constexpr int DIK_9 = 10;
constexpr int DIK_0 = 11;
constexpr int DIK_MINUS = 12;
constexpr int DIK_EQUALS = 13;
constexpr int DIK_BACK = 14;
constexpr int DIK_TAB = 15;
constexpr int DIK_Q = 16;
constexpr int DIK_W = 17;
constexpr int DIK_E = 18;
constexpr int DIK_R = 19;
constexpr int DIK_T = 20;
constexpr int DIK_Y = 21;
constexpr int DIK_U = 22;
constexpr int DIK_I = 23;
constexpr int DIK_O = 24;
constexpr int DIK_P = 25;
constexpr int DIK_LBRACKET = 26;
constexpr int DIK_RBRACKET = 27;
constexpr int DIK_RETURN = 28;
constexpr int DIK_LCONTROL = 29;
constexpr int DIK_A = 30;
constexpr int DIK_S = 31;
constexpr int DIK_D = 32;
constexpr int DIK_F = 33;
constexpr int DIK_G = 34;
constexpr int DIK_H = 35;
constexpr int DIK_J = 36;
constexpr int DIK_K = 37;
constexpr int DIK_L = 38;
constexpr int DIK_SEMICOLON = 39;
constexpr int DIK_APOSTROPHE = 40;
constexpr int DIK_GRAVE = 41;
constexpr int DIK_LSHIFT = 42;
constexpr int DIK_BACKSLASH = 43;
constexpr int DIK_Z = 44;
constexpr int DIK_X = 45;
constexpr int DIK_C = 46;
constexpr int DIK_V = 47;
constexpr int DIK_B = 48;
constexpr int DIK_N = 49;
constexpr int DIK_M = 50;
constexpr int DIK_COMMA = 51;
constexpr int DIK_PERIOD = 52;
constexpr int DIK_SLASH = 53;
constexpr int DIK_RSHIFT = 54;
constexpr int DIK_MULTIPLY = 55;
constexpr int DIK_LMENU = 56;
constexpr int DIK_SPACE = 57;
constexpr int DIK_CAPITAL = 58;
constexpr int DIK_F1 = 59;
constexpr int DIK_F2 = 60;
constexpr int DIK_F3 = 61;
constexpr int DIK_F4 = 62;
constexpr int DIK_F5 = 63;
constexpr int DIK_F6 = 64;
constexpr int DIK_F7 = 65;
constexpr int DIK_F8 = 66;
constexpr int DIK_F9 = 67;
constexpr int DIK_F10 = 68;
constexpr int DIK_NUMLOCK = 69;
constexpr int DIK_SCROLL = 70;
constexpr int DIK_NUMPAD7 = 71;
constexpr int DIK_NUMPAD8 = 72;
constexpr int DIK_NUMPAD9 = 73;
constexpr int DIK_SUBTRACT = 74;
constexpr int DIK_NUMPAD4 = 75;
constexpr int DIK_NUMPAD5 = 76;
constexpr int DIK_NUMPAD6 = 77;
constexpr int DIK_ADD = 78;
constexpr int DIK_NUMPAD1 = 79;
constexpr int DIK_NUMPAD2 = 80;
constexpr int DIK_NUMPAD3 = 81;
constexpr int DIK_NUMPAD0 = 82;
constexpr int DIK_DECIMAL = 83;
constexpr int DIK_OEM_102 = 86;
constexpr int DIK_F11 = 87;
constexpr int DIK_F12 = 88;
constexpr int DIK_NUMPADENTER = 156;
constexpr int DIK_RCONTROL = 157;
constexpr int DIK_DIVIDE = 181;
constexpr int DIK_SYSRQ = 183;
constexpr int DIK_RMENU = 184;
constexpr int DIK_PAUSE = 197;
constexpr int DIK_HOME = 199;
constexpr int DIK_UP = 200;
constexpr int DIK_PRIOR = 201;
constexpr int DIK_LEFT = 203;
constexpr int DIK_RIGHT = 205;
constexpr int DIK_END = 207;
constexpr int DIK_DOWN = 208;
constexpr int DIK_NEXT = 209;
constexpr int DIK_INSERT = 210;
constexpr int DIK_DELETE = 211;
constexpr int DIK_LWIN = 219;
constexpr int DIK_RWIN = 220;
constexpr int DIK_APPS = 221;

// ---- buffered-input devices ----
// Results: success and the buffer overflow are not failures; the rest are.
constexpr std::int32_t DI_OK = 0;
constexpr std::int32_t DI_BUFFEROVERFLOW = 1;
constexpr std::int32_t DIERR_OTHERAPPHASPRIO = static_cast<std::int32_t>(0x80070005u);
constexpr std::int32_t DIERR_NOTACQUIRED = static_cast<std::int32_t>(0x8007000Cu);
constexpr std::int32_t DIERR_INPUTLOST = static_cast<std::int32_t>(0x8007001Eu);
constexpr std::int32_t DIERR_INVALIDPARAM = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t DIERR_DEVICENOTREG = static_cast<std::int32_t>(0x80040154u);
constexpr std::int32_t DIERR_NOTINITIALIZED = static_cast<std::int32_t>(0x80070015u);

// The capability flag of an attached device.
constexpr std::uint32_t DIDC_ATTACHED = 1;
// Cooperative levels.
constexpr std::uint32_t DISCL_NONEXCLUSIVE = 2;
constexpr std::uint32_t DISCL_FOREGROUND = 4;
// Record offsets of the standard mouse format: axes, wheel, buttons 0-3 (left,
// right, middle, fourth).
constexpr std::uint32_t DIMOFS_X = 0;
constexpr std::uint32_t DIMOFS_Y = 4;
constexpr std::uint32_t DIMOFS_Z = 8;
constexpr std::uint32_t DIMOFS_BUTTON0 = 12;
constexpr std::uint32_t DIMOFS_BUTTON1 = 13;
constexpr std::uint32_t DIMOFS_BUTTON2 = 14;
constexpr std::uint32_t DIMOFS_BUTTON3 = 15;
// One wheel notch.
constexpr int WHEEL_DELTA = 120;

// ---- media streams ----
// Results of the video renderer's operations: success, and the failures it answers.
constexpr std::int32_t S_OK = 0;
constexpr std::int32_t E_FAIL = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t E_POINTER = static_cast<std::int32_t>(0x80004003u);
constexpr std::int32_t E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t VFW_E_NOT_CONNECTED = static_cast<std::int32_t>(0x80040209u);
constexpr std::int32_t VFW_E_ALREADY_CONNECTED = static_cast<std::int32_t>(0x80040204u);

// ---- display settings ----
constexpr int DISP_CHANGE_SUCCESSFUL = 0;
constexpr int DISP_CHANGE_FAILED = -1;
constexpr int DISP_CHANGE_BADMODE = -2;

// ---- joystick ----
constexpr unsigned int JOYERR_NOERROR = 0;
constexpr unsigned int JOYERR_PARMS = 165;
constexpr unsigned int JOYERR_UNPLUGGED = 167;

// ---- pixel formats ----
constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
// A format of the operating system's own software renderer.
constexpr std::uint32_t PFD_GENERIC_FORMAT = 0x00000040;
constexpr std::uint32_t PFD_GENERIC_ACCELERATED = 0x00001000;
constexpr int PFD_TYPE_RGBA = 0;

// ---- exception codes of faults ----
constexpr std::uint32_t EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr std::uint32_t EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr std::uint32_t EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr std::uint32_t EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr std::uint32_t EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr std::uint32_t EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr std::uint32_t EXCEPTION_INT_OVERFLOW = 0xC0000095;
// What the C run time's abort ends a process with.
constexpr std::uint32_t STATUS_FATAL_APP_EXIT = 0x40000015;

}
