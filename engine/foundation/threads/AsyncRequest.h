#pragma once

#include "foundation/threads/AsyncSource.h"

#include <atomic>

namespace Wm3
{

// Asks a source for its result, at once or through queue 0 of the system's task
// queue. The result becomes visible through the done flag, which is set after the
// result is stored; the request takes no lock itself.
class AsyncRequest : public Object
{
public:
    explicit AsyncRequest(AsyncSource* source);

    // A request for the source. It runs at once unless the source asks for deferral
    // and the system has a task queue; then it is posted to queue 0, holding a
    // reference for the queue.
    static SmartPointer<AsyncRequest> Start(AsyncSource* source);
    // The task queue's callback: runs the request, holding a reference meanwhile.
    static bool RunQueued(Object* request);

    // Asks the source for the result, keeps it and sets the done flag.
    void Execute();
    bool IsDone() const { return mDone.load(std::memory_order_acquire); }
    // The result once done, else null.
    SmartPointer<Object> GetResult() const;

private:
    SmartPointer<AsyncSource> mSource;
    std::atomic<bool> mDone{false};
    SmartPointer<Object> mResult;
};

}
