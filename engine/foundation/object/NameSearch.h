#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

class Object;

// The walk of one name search (Object::FindObjectByName, FindAllObjectsByName)
// through the objects a searched object links to. A search begins where an
// object's own name is tested while no link is being followed on the thread; the
// searches of linked objects go through Find and FindAll. Within one search each
// object is asked once, so links that meet again or close a cycle end the walk
// there, and the walk nests at most MAX_DEPTH links: an object further down is
// asked once the walk has come back to the object the search began at, which
// changes only the order of what lies that deep.
class NameSearch
{
public:
    static constexpr int MAX_DEPTH = 1024;

    // Called by Object's name tests: begins a new search unless a link is being
    // followed, and counts the object as asked.
    static void Begin(const Object& object);
    // The linked object's answer; null for a null link and for an object this
    // search has asked already.
    static Object* Find(Object* linked, const String& name);
    // Appends the linked object's matches; nothing for a null link and for an
    // object this search has asked already.
    static void FindAll(Object* linked, const String& name, Array<Object*>& objects);
};

}
