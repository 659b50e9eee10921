/*
 * Scrambles a whole buffer at once by running one fresh ScrambleStream over it.
 */
#include "system/ScrambleFileData.h"

#include "system/ScrambleStream.h"

namespace Wm3
{

void ScrambleFileData(const String& path, char* data, int size)
{
    if (size <= 0)
    {
        return;
    }
    ScrambleStream(path).Apply(data, static_cast<std::size_t>(size));
}

}
