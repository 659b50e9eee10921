#include "support/SavedObjects.h"

#include "foundation/objectfile/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace TestSupport
{

std::vector<char> SaveStream(Wm3::Stream& stream)
{
    stream.PrepareSave();
    char* buffer = nullptr;
    int size = 0;
    if (!stream.Save(buffer, size))
    {
        ADD_FAILURE() << "the save failed";
        return {};
    }
    std::vector<char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<char> SaveObject(Wm3::Object* object)
{
    Wm3::Stream stream;
    stream.Insert(object);
    return SaveStream(stream);
}

}
