/*
 * Answers lookups between engine keys, scan codes, virtual keys and characters by a linear scan of
 * one row table, and names engine keys by a scan of a second list that ends in a sentinel. Lookup
 * returns the first match, so when several rows share a value the earliest row wins: engine key 58
 * yields the row of A, the first character key. GetKeyName stops at the -1 entry and returns null
 * when no name matched before it.
 */
#include "system/input/KeyTable.h"

#include "platform/WinConstants.h"

namespace Wm3
{

namespace
{

using namespace Platform;

// Scan code, engine key, virtual key, character.
constexpr std::int32_t gsRows[KeyTable::RowCount][4] = {
    {DIK_RIGHT, 12, VK_RIGHT, 0},
    {DIK_UP, 13, VK_UP, 0},
    {DIK_LEFT, 14, VK_LEFT, 0},
    {DIK_DOWN, 15, VK_DOWN, 0},
    {DIK_SPACE, 39, VK_SPACE, ' '},
    {DIK_LCONTROL, 24, VK_LCONTROL, 0},
    {DIK_RCONTROL, 25, VK_RCONTROL, 0},
    {DIK_ESCAPE, 16, VK_ESCAPE, 27},
    {DIK_F1, 0, VK_F1, 0},
    {DIK_F2, 1, VK_F1 + 1, 0},
    {DIK_F3, 2, VK_F1 + 2, 0},
    {DIK_F4, 3, VK_F1 + 3, 0},
    {DIK_F5, 4, VK_F1 + 4, 0},
    {DIK_F6, 5, VK_F1 + 5, 0},
    {DIK_F7, 6, VK_F1 + 6, 0},
    {DIK_F8, 7, VK_F1 + 7, 0},
    {DIK_F9, 8, VK_F1 + 8, 0},
    {DIK_F10, 9, VK_F1 + 9, 0},
    {DIK_F11, 10, VK_F1 + 10, 0},
    {DIK_F12, 11, VK_F1 + 11, 0},
    {DIK_RETURN, 17, VK_RETURN, 13},
    {DIK_TAB, 18, VK_TAB, 9},
    {DIK_HOME, 26, VK_HOME, 0},
    {DIK_END, 27, VK_END, 0},
    {DIK_PRIOR, 28, VK_PRIOR, 0},
    {DIK_NEXT, 29, VK_NEXT, 0},
    {DIK_INSERT, 30, VK_INSERT, 0},
    {DIK_DELETE, 31, VK_DELETE, 0},
    {DIK_BACK, 32, VK_BACK, 8},
    {DIK_LMENU, 35, VK_LMENU, 0},
    {DIK_RMENU, 36, VK_RMENU, 0},
    {DIK_LWIN, 37, VK_LWIN, 0},
    {DIK_RWIN, 38, VK_RWIN, 0},
    {DIK_LSHIFT, 33, VK_LSHIFT, 0},
    {DIK_RSHIFT, 34, VK_RSHIFT, 0},
    {DIK_CAPITAL, 40, VK_CAPITAL, 0},
    {DIK_NUMLOCK, 41, VK_NUMLOCK, 0},
    {DIK_NUMPAD0, 42, VK_NUMPAD0, 0},
    {DIK_NUMPAD1, 43, VK_NUMPAD0 + 1, 0},
    {DIK_NUMPAD2, 44, VK_NUMPAD0 + 2, 0},
    {DIK_NUMPAD3, 45, VK_NUMPAD0 + 3, 0},
    {DIK_NUMPAD4, 46, VK_NUMPAD0 + 4, 0},
    {DIK_NUMPAD5, 47, VK_NUMPAD0 + 5, 0},
    {DIK_NUMPAD6, 48, VK_NUMPAD0 + 6, 0},
    {DIK_NUMPAD7, 49, VK_NUMPAD0 + 7, 0},
    {DIK_NUMPAD8, 50, VK_NUMPAD0 + 8, 0},
    {DIK_NUMPAD9, 51, VK_NUMPAD0 + 9, 0},
    {DIK_SUBTRACT, 55, VK_SUBTRACT, 0},
    {DIK_ADD, 54, VK_ADD, 0},
    {DIK_DECIMAL, 57, VK_DECIMAL, 0},
    {DIK_NUMPADENTER, 56, VK_SEPARATOR, 0},
    {DIK_DIVIDE, 52, VK_DIVIDE, 0},
    {DIK_MULTIPLY, 53, VK_MULTIPLY, 0},
    {DIK_A, 58, 'A', 'A'},
    {DIK_B, 58, 'B', 'B'},
    {DIK_C, 58, 'C', 'C'},
    {DIK_D, 58, 'D', 'D'},
    {DIK_E, 58, 'E', 'E'},
    {DIK_F, 58, 'F', 'F'},
    {DIK_G, 58, 'G', 'G'},
    {DIK_H, 58, 'H', 'H'},
    {DIK_I, 58, 'I', 'I'},
    {DIK_J, 58, 'J', 'J'},
    {DIK_K, 58, 'K', 'K'},
    {DIK_L, 58, 'L', 'L'},
    {DIK_M, 58, 'M', 'M'},
    {DIK_N, 58, 'N', 'N'},
    {DIK_O, 58, 'O', 'O'},
    {DIK_P, 58, 'P', 'P'},
    {DIK_Q, 58, 'Q', 'Q'},
    {DIK_R, 58, 'R', 'R'},
    {DIK_S, 58, 'S', 'S'},
    {DIK_T, 58, 'T', 'T'},
    {DIK_U, 58, 'U', 'U'},
    {DIK_V, 58, 'V', 'V'},
    {DIK_W, 58, 'W', 'W'},
    {DIK_X, 58, 'X', 'X'},
    {DIK_Y, 58, 'Y', 'Y'},
    {DIK_Z, 58, 'Z', 'Z'},
    {DIK_0, 58, '0', '0'},
    {DIK_1, 58, '1', '1'},
    {DIK_2, 58, '2', '2'},
    {DIK_3, 58, '3', '3'},
    {DIK_4, 58, '4', '4'},
    {DIK_5, 58, '5', '5'},
    {DIK_6, 58, '6', '6'},
    {DIK_7, 58, '7', '7'},
    {DIK_8, 58, '8', '8'},
    {DIK_9, 58, '9', '9'},
};

// Each entry pairs an engine key with its lower-case name; the list's last entry has key -1 and no
// name.
struct KeyName
{
    std::int32_t mKey;
    const char* mName;
};

// In the system's order, ended by key -1.
constexpr KeyName gsKeyNames[] = {
    {39, "space"}, {12, "right"}, {13, "up"}, {14, "left"}, {15, "down"}, {16, "esc"}, {17, "return"}, {18, "tab"},
    {19, "mouse_left"}, {20, "mouse_middle"}, {21, "mouse_right"}, {24, "control_left"}, {25, "control_right"},
    {26, "home"}, {27, "end"}, {28, "page_up"}, {29, "page_down"}, {30, "insert"}, {31, "delete"},
    {32, "backspace"}, {33, "shift_left"}, {34, "shift_right"}, {35, "alt_left"}, {36, "alt_right"},
    {37, "win_left"}, {38, "win_right"}, {41, "num_lock"}, {42, "num_0"}, {43, "num_1"}, {44, "num_2"},
    {45, "num_3"}, {46, "num_4"}, {47, "num_5"}, {48, "num_6"}, {49, "num_7"}, {50, "num_8"}, {51, "num_9"},
    {52, "num_div"}, {53, "num_mul"}, {54, "num_plus"}, {55, "num_minus"}, {56, "num_enter"}, {57, "num_comma"},
    {40, "caps_lock"}, {-1, nullptr}};

}

std::int32_t KeyTable::Lookup(std::int32_t value, Column fromColumn, Column toColumn, std::int32_t defaultValue)
{
    for (const auto& row : gsRows)
    {
        // The Column values 0 to 3 are the positions in a row, so a column indexes the row
        // directly.
        if (row[fromColumn] == value)
        {
            // Every row whose character is 0 shares that value, so a lookup of character 0 answers
            // from the first row (engine key 12). Letter rows hold upper-case letters, so 'q'
            // matches no row and yields the default.
            return row[toColumn];
        }
    }
    // This also covers engine keys 19 to 23, which have no row: the mouse's buttons and wheel map
    // to no scan code or virtual key.
    return defaultValue;
}

const char* KeyTable::GetKeyName(std::int32_t key)
{
    // The loop stops at the sentinel before comparing it, so GetKeyName(-1) returns null like any
    // other unnamed key.
    for (const KeyName* name = gsKeyNames; name->mKey != -1; ++name)
    {
        if (name->mKey == key)
        {
            // The names are string literals with static storage, so callers may keep the pointer.
            return name->mName;
        }
    }
    return nullptr;
}

}
