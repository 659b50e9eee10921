#include "platform/Display.h"

namespace Platform
{

bool GetDesktopSize(int&, int&)
{
    return false;
}

const char* GetFontFolder()
{
    return "/usr/share/fonts/";
}

}
