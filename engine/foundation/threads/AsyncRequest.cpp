/*
 * Runs an AsyncSource's Produce once per request, either inline in Start or later from task queue
 * 0, and publishes the result by storing it before setting an atomic done flag.
 */
#include "foundation/threads/AsyncRequest.h"

#include "foundation/threads/TaskQueue.h"

namespace Wm3
{

AsyncRequest::AsyncRequest(AsyncSource* source)
    : mSource(source)
{
}

SmartPointer<AsyncRequest> AsyncRequest::Start(AsyncSource* source)
{
    SmartPointer<AsyncRequest> request(new AsyncRequest(source));
    System* system = System::GetSingleton();
    TaskQueue* queue = system ? system->GetTaskQueue() : nullptr;
    if (source->IsDeferred() && queue)
    {
        queue->Post(RunQueued, request, 0);
    }
    else
    {
        request->Execute();
    }
    return request;
}

bool AsyncRequest::RunQueued(Object* request)
{
    // Takes its own reference so the request outlives Execute even if the queue drops its entry
    // meanwhile.
    SmartPointer<AsyncRequest> held(static_cast<AsyncRequest*>(request));
    held->Execute();
    return true;
}

void AsyncRequest::Execute()
{
    mResult = mSource->Produce();
    // The release store pairs with the acquire load in IsDone, so a reader that sees true also
    // sees mResult.
    mDone.store(true, std::memory_order_release);
}

SmartPointer<Object> AsyncRequest::GetResult() const
{
    return IsDone() ? mResult : SmartPointer<Object>();
}

}
