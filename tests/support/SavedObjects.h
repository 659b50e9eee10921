#pragma once

#include <string>
#include <vector>

namespace Wm3
{
class Object;
class Stream;
template <class T> class SmartPointer;
}

namespace TestSupport
{

// The object-file bytes of the stream's top-level objects; fails the test and
// answers nothing when the save fails.
std::vector<char> SaveStream(Wm3::Stream& stream);
// The object saved alone in an object file, likewise.
std::vector<char> SaveObject(Wm3::Object* object);
// The first top-level object of an object file, loaded and linked; null when the
// file does not load.
Wm3::SmartPointer<Wm3::Object> LoadObject(const std::vector<char>& bytes);

// The bytes of a standard Base64 text; decoding stops at the first '='.
std::vector<char> DecodeBase64(const std::string& text);

}
