/*
 * Saves the current alignment for the given pack or unpack name, forces 1, and restores the saved
 * value on destruction.
 */
#include "renderer/opengl/PixelAlignment.h"

#include "renderer/opengl/GLImports.h"

namespace Wm3
{

PixelAlignment::PixelAlignment(unsigned int name) : mName(name)
{
    GLint previous = 4;
    glGetIntegerv(mName, &previous);
    mPrevious = previous;
    glPixelStorei(mName, 1);
}

PixelAlignment::~PixelAlignment()
{
    glPixelStorei(mName, mPrevious);
}

}
