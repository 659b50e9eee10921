#pragma once

namespace Wm3
{

class Object;

// Marks a pass over scene objects that calls code it does not own (controllers,
// the children's own passes) on this thread. While one runs, the lists that such
// code may edit (a node's children, an object's controllers, a spatial's states
// and lights) keep what they drop (KeepAlive) until the outermost pass on the
// thread has ended. Everything a pass reached through those lists when it began
// thus stays alive until it is over, whatever the callees detach, remove or
// replace, and a pass walks a copy of a list's plain pointers (PassSnapshot)
// without a counted reference per member: a frame that edits nothing changes no
// reference count.
class ScenePass
{
public:
    ScenePass() { ++tsDepth; }
    ~ScenePass()
    {
        if (--tsDepth == 0 && tsKeeping)
        {
            ReleaseKept();
        }
    }
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    // Call before a list drops its reference to the object: while a pass runs on
    // this thread, holds the object until the outermost one ends; nothing
    // otherwise. Null is ignored.
    static void KeepAlive(Object* object);

private:
    // Releases what the passes kept, the latest first; a destructor that runs a
    // pass of its own meanwhile keeps and releases its own.
    static void ReleaseKept();

    static inline thread_local int tsDepth = 0;
    static inline thread_local bool tsKeeping = false;
};

}
