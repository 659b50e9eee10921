#pragma once

#include "foundation/object/SmartPointer.h"

namespace Wm3
{

// An object that produces a result for an AsyncRequest, at once or, when it asks
// for deferral and the system has a task queue, when the application's loop runs
// the request.
class AsyncSource : public Object
{
public:
    virtual SmartPointer<Object> Produce() = 0;
    virtual bool IsDeferred() = 0;
};

}
