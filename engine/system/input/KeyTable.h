#pragma once

#include <cstdint>

namespace Wm3
{

// The fixed table between the engine's key codes and the buffered-input key codes
// (DIK_), virtual-key codes (VK_) and characters. Engine keys 0-18 and 24-57 are
// special keys, 19-23 the mouse's buttons and wheel (not in the table: 19 left, 20
// middle, 21 right, 22 wheel up, 23 wheel down), and 58 any character key, which
// its character then names: letters and digits are rows of key 58.
class KeyTable
{
public:
    enum Column
    {
        ScanCode = 0,
        EngineKey = 1,
        VirtualKey = 2,
        Character = 3
    };

    static constexpr int RowCount = 89;
    // The engine key of every character key.
    static constexpr std::int32_t CharacterKey = 58;

    // The toColumn entry of the first row whose fromColumn entry equals the value;
    // the default when no row does.
    static std::int32_t Lookup(std::int32_t value, Column fromColumn, Column toColumn, std::int32_t defaultValue);

    // The name of an engine key ("space", "mouse_left", ...); null for keys
    // without one (F1-F12, the wheel, 58).
    static const char* GetKeyName(std::int32_t key);
};

}
