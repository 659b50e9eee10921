/*
 * Shares one mutex-guarded list of jobs among count minus one worker threads and any callers of
 * Run or WorkUntil; Work hands out one piece index at a time and runs the piece outside the lock.
 * A Run's job goes to the list's front and lives on the caller's stack. A posted job goes to the
 * back, is heap-allocated and is deleted by whoever runs it. mWork wakes threads when jobs arrive
 * or the pool stops, and mFinished tells a Run caller that its last piece ended.
 */
#include "foundation/threads/WorkerPool.h"

#include <algorithm>

namespace Wm3
{

WorkerPool& WorkerPool::Get()
{
    // Never destroyed: its workers wait on it until the process ends.
    static WorkerPool* pool = new WorkerPool;
    return *pool;
}

void WorkerPool::SetThreadCount(int count)
{
    std::vector<std::thread> stopping;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStopping = true;
        // Workers are joined outside the lock, because each must take it to see mStopping and
        // leave.
        stopping.swap(mWorkers);
    }
    mWork.notify_all();
    for (std::thread& worker : stopping)
    {
        worker.join();
    }
    std::lock_guard<std::mutex> guard(mLock);
    mStopping = false;
    // Starts at 1 because the caller counts as a thread: a count of 4 starts three workers.
    for (int i = 1; i < count; ++i)
    {
        mWorkers.emplace_back(&WorkerPool::Serve, this);
    }
}

int WorkerPool::GetThreadCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return int(mWorkers.size()) + 1;
}

int WorkerPool::GetProcessorCount()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void WorkerPool::Run(int count, const std::function<void(int)>& piece)
{
    std::unique_lock<std::mutex> lock(mLock);
    if (mWorkers.empty() || count <= 1)
    {
        lock.unlock();
        for (int i = 0; i < count; ++i)
        {
            piece(i);
        }
        return;
    }
    Job job;
    job.mPiece = &piece;
    job.mCount = count;
    job.mPosition = mJobs.insert(mJobs.begin(), &job);
    mWork.notify_all();
    while (job.mNext < job.mCount)
    {
        // The lock has been held since the insert, so this first call takes index 0 before any
        // worker can.
        Work(job, lock);
    }
    // Pieces taken by workers may still be running after the last index has been handed out, so
    // the caller waits on the done count.
    mFinished.wait(lock, [&job] { return job.mDone == job.mCount; });
}

void WorkerPool::Post(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(mLock);
    if (mWorkers.empty())
    {
        lock.unlock();
        task();
        return;
    }
    Job* job = new Job;
    job->mPostedPiece = [task = std::move(task)](int) { task(); };
    job->mPiece = &job->mPostedPiece;
    job->mCount = 1;
    job->mPosition = mJobs.insert(mJobs.end(), job);
    mWork.notify_one();
}

void WorkerPool::WorkUntil(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> lock(mLock);
    while (!done())
    {
        if (mJobs.empty())
        {
            mWork.wait(lock);
        }
        else
        {
            Work(*mJobs.front(), lock);
        }
    }
}

void WorkerPool::Wake()
{
    {
        // A caller of WorkUntil that found done false is waiting by now.
        std::lock_guard<std::mutex> guard(mLock);
    }
    mWork.notify_all();
}

void WorkerPool::Work(Job& job, std::unique_lock<std::mutex>& lock)
{
    const int index = job.mNext++;
    if (job.mNext == job.mCount)
    {
        mJobs.erase(job.mPosition);
    }
    lock.unlock();
    (*job.mPiece)(index);
    lock.lock();
    if (job.mPostedPiece)
    {
        // Nobody waits for a posted task.
        delete &job;
        return;
    }
    if (++job.mDone == job.mCount)
    {
        mFinished.notify_all();
    }
}

void WorkerPool::Serve()
{
    std::unique_lock<std::mutex> lock(mLock);
    for (;;)
    {
        mWork.wait(lock, [this] { return mStopping || !mJobs.empty(); });
        if (mStopping)
        {
            return;
        }
        Work(*mJobs.front(), lock);
    }
}

}
