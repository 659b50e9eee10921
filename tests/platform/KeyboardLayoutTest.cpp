/*
 * Table-driven checks of the fixed US layout: scan codes to virtual keys, and virtual keys to the
 * character typed without shift.
 */
#include "platform/KeyboardLayout.h"

#include "platform/WinConstants.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(KeyboardLayoutTest, ScanCodesMapToTheUsLayoutsVirtualKeys)
{
    struct Case
    {
        unsigned int scanCode;
        unsigned int virtualKey;
    };
    // Both shift keys share VK_SHIFT, function keys count up from VK_F1, and the pad's 7 yields
    // VK_HOME rather than a digit.
    const Case cases[] = {{DIK_ESCAPE, VK_ESCAPE}, {DIK_1, '1'}, {DIK_0, '0'}, {DIK_Q, 'Q'}, {DIK_A, 'A'},
        {DIK_Z, 'Z'}, {DIK_M, 'M'}, {DIK_SPACE, VK_SPACE}, {DIK_LSHIFT, VK_SHIFT}, {DIK_RSHIFT, VK_SHIFT},
        {DIK_LCONTROL, VK_CONTROL}, {DIK_LMENU, VK_MENU}, {DIK_F10, VK_F1 + 9}, {DIK_F12, VK_F1 + 11},
        {DIK_NUMPAD7, VK_HOME}, {DIK_SEMICOLON, VK_OEM_1}, {DIK_OEM_102, VK_OEM_102},
        // Extended keys have no mapping of their own; bits above 8 are ignored.
        {DIK_RIGHT, 0}, {DIK_RCONTROL, 0}, {0x100 | DIK_A, 'A'}, {0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(VirtualKeyFromScanCode(c.scanCode), c.virtualKey) << c.scanCode;
    }
}

TEST(KeyboardLayoutTest, VirtualKeysTypeTheirUnshiftedCharacter)
{
    struct Case
    {
        unsigned int virtualKey;
        char16_t character;
    };
    // Control keys give their control codes, keys that type nothing give 0, and pad digits give
    // the digit itself.
    const Case cases[] = {{'A', u'A'}, {'Z', u'Z'}, {'5', u'5'}, {VK_NUMPAD0 + 3, u'3'}, {VK_SPACE, u' '},
        {VK_RETURN, 13}, {VK_TAB, 9}, {VK_BACK, 8}, {VK_ESCAPE, 27}, {VK_OEM_MINUS, u'-'}, {VK_OEM_7, u'\''},
        {VK_DIVIDE, u'/'}, {VK_LEFT, 0}, {VK_F1, 0}, {VK_SHIFT, 0},
        // 97 is no letter but the numeric pad's 1.
        {97, u'1'}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(CharFromVirtualKey(c.virtualKey), c.character) << c.virtualKey;
    }
}
