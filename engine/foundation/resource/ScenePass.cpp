/*
 * Holds what lists drop during a pass as counted references in a per-thread vector until the
 * outermost pass ends.
 */
#include "foundation/resource/ScenePass.h"

#include "foundation/object/SmartPointer.h"

#include <utility>
#include <vector>

namespace Wm3
{

namespace
{

std::vector<SmartPointer<Object>>& Kept()
{
    static thread_local std::vector<SmartPointer<Object>> tsKept;
    return tsKept;
}

}

void ScenePass::KeepAlive(Object* object)
{
    if (tsDepth > 0 && object)
    {
        Kept().emplace_back(object);
        tsKeeping = true;
    }
}

void ScenePass::ReleaseKept()
{
    std::vector<SmartPointer<Object>>& kept = Kept();
    while (!kept.empty())
    {
        // Moved out before the pop, so the release runs only after the vector is consistent again.
        SmartPointer<Object> last = std::move(kept.back());
        kept.pop_back();
    }
    tsKeeping = false;
}

}
