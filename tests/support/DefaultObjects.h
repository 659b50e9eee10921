#pragma once

#include <string>
#include <vector>

namespace Wm3
{
class Rtti;
}

namespace TestSupport
{

// Every class the object stream can create (one with a factory), in type-record
// order.
std::vector<const Wm3::Rtti*> LoadableTypes();

// The object file of copies default objects of the class, each named name and
// saved top level; empty when the save fails or the file does not load and link
// again to that many top-level objects.
std::vector<char> SaveDefaultObjects(const Wm3::Rtti& type, const std::string& name, int copies = 1);

}
