#pragma once

#include "platform/Window.h"

#include <string>
#include <vector>

// Inside the platform layer only: what the display side reads and updates of the
// window records.
namespace Platform::Internal
{

struct ControlInfo
{
    WindowHandle mHandle = 0;
    ControlKind mKind = ControlKind::Text;
    std::string mText;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mId = 0;
    ControlFont mFont;
};

std::vector<ControlInfo> ListControls(WindowHandle parent);
// What the display reports of a window's place and size.
void SetWindowGeometry(WindowHandle window, int x, int y, int width, int height);

}
