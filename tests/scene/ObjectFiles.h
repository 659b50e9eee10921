#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>
#include <string>
#include <vector>

// Object-file helpers of the scene tests.
namespace SceneTest
{

using Bytes = std::vector<char>;

// The object saved alone; fails the test and answers nothing when the save fails.
Bytes Save(Wm3::Object* object);
// Loads and links the bytes and answers the first top-level object, held, or null
// (failing the test) when they do not load.
Wm3::SmartPointer<Wm3::Object> Load(const Bytes& bytes);

template <class T>
Wm3::SmartPointer<T> LoadAs(const Bytes& bytes)
{
    const Wm3::SmartPointer<Wm3::Object> object = Load(bytes);
    return Wm3::DynamicCast<T>(object.Get());
}

// The offset of the first byte after the first saved name equal to the text: where
// the fields after an object's Object part begin when the name is unique.
std::size_t AfterName(const Bytes& bytes, const std::string& name);
std::int32_t ReadInt(const Bytes& bytes, std::size_t offset);
float ReadFloat(const Bytes& bytes, std::size_t offset);

}
