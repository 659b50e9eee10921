#pragma once

#include "foundation/core/String.h"
#include "foundation/math/ColorRGBA.h"

#include <string>

namespace Wm3
{

// The constants the game's front end makes at start-up: its text keys, the message
// names of its messenger bridge (wide text) and its two colours.
class FrontEndConstants
{
public:
    static constexpr int TextQuantity = 13;
    static constexpr int WideTextQuantity = 28;
    static constexpr int ColorQuantity = 2;

    static const String& GetText(int i);
    static const std::u16string& GetWideText(int i);
    static const ColorRGBA& GetColor(int i);
};

}
