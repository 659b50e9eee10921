#pragma once

#include <vector>

namespace Wm3
{
class Object;
class Stream;
}

namespace TestSupport
{

// The object-file bytes of the stream's top-level objects; fails the test and
// answers nothing when the save fails.
std::vector<char> SaveStream(Wm3::Stream& stream);
// The object saved alone in an object file, likewise.
std::vector<char> SaveObject(Wm3::Object* object);

}
