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
// saved top level; empty when the save fails.
std::vector<char> SaveDefaultObjects(const Wm3::Rtti& type, const std::string& name, int copies = 1);
// Whether the object file loads and links to that many top-level objects.
bool LoadsAgain(const std::vector<char>& bytes, int copies = 1);

}
