/*
 * Checks KeyTable, a fixed table whose rows each pair a scan code, an engine key, a virtual key
 * and a character, along with its name lookup for engine keys. Lookup takes a value, the column
 * the value is in and the column wanted. It returns the wanted column of the first row whose
 * column matches, or the given fallback (-7 here) when no row does. The second test lists every
 * row to check both directions and that no other scan code maps. It then checks the 44 engine key
 * names and that every other key in its sweep has none.
 */
#include "system/input/KeyTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

using Wm3::KeyTable;

TEST(KeyTableTest, LookupsFindTheFirstMatchingRow)
{
    struct Case
    {
        std::int32_t value;
        KeyTable::Column from;
        KeyTable::Column to;
        std::int32_t expected;
    };
    // Lowercase 'a' finds no row, because the character column holds only the uppercase letters 65
    // to 90. The same number, 97, as a virtual key finds the numeric pad row with scan code 79.
    // Engine key 22 is in no row and gets the fallback.
    const Case cases[] = {
        // The first character key row is the letter A; character 0 first meets the
        // right arrow.
        {58, KeyTable::EngineKey, KeyTable::ScanCode, 30},
        {0, KeyTable::Character, KeyTable::EngineKey, 12},
        {205, KeyTable::ScanCode, KeyTable::EngineKey, 12},
        {57, KeyTable::ScanCode, KeyTable::VirtualKey, 32},
        {32, KeyTable::Character, KeyTable::EngineKey, 39},
        {87, KeyTable::ScanCode, KeyTable::EngineKey, 10},
        {123, KeyTable::VirtualKey, KeyTable::ScanCode, 88},
        {156, KeyTable::ScanCode, KeyTable::VirtualKey, 108},
        {44, KeyTable::ScanCode, KeyTable::Character, 'Z'},
        {'0', KeyTable::VirtualKey, KeyTable::ScanCode, 11},
        {'9', KeyTable::Character, KeyTable::ScanCode, 10},
        {97, KeyTable::VirtualKey, KeyTable::ScanCode, 79},
        {13, KeyTable::Character, KeyTable::EngineKey, 17},
        {40, KeyTable::EngineKey, KeyTable::ScanCode, 58},
        {'a', KeyTable::Character, KeyTable::EngineKey, -7},
        {22, KeyTable::EngineKey, KeyTable::ScanCode, -7},
    };
    for (const Case& c : cases)
    {
        // No column holds a negative value, so the fallback -7 cannot be mistaken for a match.
        EXPECT_EQ(KeyTable::Lookup(c.value, c.from, c.to, -7), c.expected) << c.value << " " << c.from << "->" << c.to;
    }
}

TEST(KeyTableTest, EveryRowAndEveryNameAsTheSystemGivesThem)
{
    // Scan code, engine key, virtual key and character of the 89 rows in table
    // order: arrows, space, controls, escape, F1-F12, return, tab, the editing keys,
    // alts, windows keys, shifts, caps lock, num lock, the numeric pad, the letters
    // A-Z and the digits 0-9.
    const std::int32_t rows[][4] = {
        {205, 12, 39, 0}, {200, 13, 38, 0}, {203, 14, 37, 0}, {208, 15, 40, 0},
        {57, 39, 32, 32}, {29, 24, 162, 0}, {157, 25, 163, 0}, {1, 16, 27, 27},
        {59, 0, 112, 0}, {60, 1, 113, 0}, {61, 2, 114, 0}, {62, 3, 115, 0},
        {63, 4, 116, 0}, {64, 5, 117, 0}, {65, 6, 118, 0}, {66, 7, 119, 0},
        {67, 8, 120, 0}, {68, 9, 121, 0}, {87, 10, 122, 0}, {88, 11, 123, 0},
        {28, 17, 13, 13}, {15, 18, 9, 9}, {199, 26, 36, 0}, {207, 27, 35, 0},
        {201, 28, 33, 0}, {209, 29, 34, 0}, {210, 30, 45, 0}, {211, 31, 46, 0},
        {14, 32, 8, 8}, {56, 35, 164, 0}, {184, 36, 165, 0}, {219, 37, 91, 0},
        {220, 38, 92, 0}, {42, 33, 160, 0}, {54, 34, 161, 0}, {58, 40, 20, 0},
        {69, 41, 144, 0}, {82, 42, 96, 0}, {79, 43, 97, 0}, {80, 44, 98, 0},
        {81, 45, 99, 0}, {75, 46, 100, 0}, {76, 47, 101, 0}, {77, 48, 102, 0},
        {71, 49, 103, 0}, {72, 50, 104, 0}, {73, 51, 105, 0}, {74, 55, 109, 0},
        {78, 54, 107, 0}, {83, 57, 110, 0}, {156, 56, 108, 0}, {181, 52, 111, 0},
        {55, 53, 106, 0}, {30, 58, 65, 65}, {48, 58, 66, 66}, {46, 58, 67, 67},
        {32, 58, 68, 68}, {18, 58, 69, 69}, {33, 58, 70, 70}, {34, 58, 71, 71},
        {35, 58, 72, 72}, {23, 58, 73, 73}, {36, 58, 74, 74}, {37, 58, 75, 75},
        {38, 58, 76, 76}, {50, 58, 77, 77}, {49, 58, 78, 78}, {24, 58, 79, 79},
        {25, 58, 80, 80}, {16, 58, 81, 81}, {19, 58, 82, 82}, {31, 58, 83, 83},
        {20, 58, 84, 84}, {22, 58, 85, 85}, {47, 58, 86, 86}, {17, 58, 87, 87},
        {45, 58, 88, 88}, {21, 58, 89, 89}, {44, 58, 90, 90}, {11, 58, 48, 48},
        {2, 58, 49, 49}, {3, 58, 50, 50}, {4, 58, 51, 51}, {5, 58, 52, 52},
        {6, 58, 53, 53}, {7, 58, 54, 54}, {8, 58, 55, 55}, {9, 58, 56, 56},
        {10, 58, 57, 57},
    };
    // The list must match the table's row count, so a row added to the table fails here until it
    // is listed.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(KeyTable::RowCount));
    ASSERT_EQ(KeyTable::RowCount, 89);
    std::set<std::int32_t> scanCodes;
    for (const auto& row : rows)
    {
        // Scan codes and virtual keys name one row each.
        scanCodes.insert(row[0]);
        EXPECT_EQ(KeyTable::Lookup(row[0], KeyTable::ScanCode, KeyTable::EngineKey, -7), row[1]) << row[0];
        EXPECT_EQ(KeyTable::Lookup(row[0], KeyTable::ScanCode, KeyTable::VirtualKey, -7), row[2]) << row[0];
        EXPECT_EQ(KeyTable::Lookup(row[0], KeyTable::ScanCode, KeyTable::Character, -7), row[3]) << row[0];
        EXPECT_EQ(KeyTable::Lookup(row[2], KeyTable::VirtualKey, KeyTable::ScanCode, -7), row[0]) << row[2];
    }
    // Sweeps every scan code from 0 to 255, so a code that is in no row, such as 0, must give the
    // fallback.
    for (std::int32_t code = 0; code < 256; ++code)
    {
        if (scanCodes.count(code) == 0)
        {
            EXPECT_EQ(KeyTable::Lookup(code, KeyTable::ScanCode, KeyTable::EngineKey, -7), -7) << code;
        }
    }

    // The 44 names; every other engine key has none.
    const std::pair<std::int32_t, const char*> names[] = {
        {39, "space"}, {12, "right"}, {13, "up"}, {14, "left"}, {15, "down"}, {16, "esc"}, {17, "return"},
        {18, "tab"}, {19, "mouse_left"}, {20, "mouse_middle"}, {21, "mouse_right"}, {24, "control_left"},
        {25, "control_right"}, {26, "home"}, {27, "end"}, {28, "page_up"}, {29, "page_down"}, {30, "insert"},
        {31, "delete"}, {32, "backspace"}, {33, "shift_left"}, {34, "shift_right"}, {35, "alt_left"},
        {36, "alt_right"}, {37, "win_left"}, {38, "win_right"}, {41, "num_lock"}, {42, "num_0"}, {43, "num_1"},
        {44, "num_2"}, {45, "num_3"}, {46, "num_4"}, {47, "num_5"}, {48, "num_6"}, {49, "num_7"}, {50, "num_8"},
        {51, "num_9"}, {52, "num_div"}, {53, "num_mul"}, {54, "num_plus"}, {55, "num_minus"}, {56, "num_enter"},
        {57, "num_comma"}, {40, "caps_lock"},
    };
    // The names cover the mouse buttons 19 to 21, which have no row in the table. The F-keys
    // (engine keys 0 to 11) and the shared letter and digit key 58 have no name.
    ASSERT_EQ(std::size(names), 44u);
    std::set<std::int32_t> named;
    for (const auto& [key, name] : names)
    {
        named.insert(key);
        EXPECT_STREQ(KeyTable::GetKeyName(key), name) << key;
    }
    // Sweeps -1 to 100, so a name given to any other key in that range fails here.
    for (std::int32_t key = -1; key <= 100; ++key)
    {
        if (named.count(key) == 0)
        {
            EXPECT_EQ(KeyTable::GetKeyName(key), nullptr) << key;
        }
    }
}
