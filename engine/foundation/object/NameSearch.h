#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

class Object;

// The walk of one name search through the objects a searched object links to.
// Object::FindObjectByName and FindAllObjectsByName begin a search with Search and
// SearchAll; each object's share (Object::SearchObjectByName and
// SearchAllObjectsByName) tests its own name and follows its links through Find
// and FindAll. Within one search each object is asked once, so links that meet
// again or close a cycle end the walk there, and the walk nests at most MAX_DEPTH
// links: an object further down is asked once the walk has come back to the
// object the search began at, which changes only the order of what lies that
// deep. A search begun while another runs on the thread (from an override, a
// callback, any code an object runs while it is asked) keeps a record of its
// own, so it answers as it would alone and the other goes on where it was.
class NameSearch
{
public:
    static constexpr int MAX_DEPTH = 1024;

    // A search from the object: its answer, and every object found.
    static Object* Search(Object& object, const String& name);
    static void SearchAll(Object& object, const String& name, Array<Object*>& objects);
    // Within the search in progress: the linked object's answer; null for a null
    // link and for an object this search has asked already. Outside a search,
    // a search from the linked object.
    static Object* Find(Object* linked, const String& name);
    // Appends the linked object's matches, as Find.
    static void FindAll(Object* linked, const String& name, Array<Object*>& objects);
};

}
