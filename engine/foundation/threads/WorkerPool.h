#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace Wm3
{

// Threads for work that splits into independent pieces, such as bands of DXT
// blocks or of mipmap rows. Run hands the pieces' indices out to the workers and
// to the calling thread and returns once every piece has run. A piece writes only
// its own part of the result, so the result never depends on how many threads ran
// it, nor in which order the pieces ran.
//
// The process has one pool, which starts with one thread: the caller, who then
// runs every piece in order as a plain loop would. Several threads may call Run
// at once, and a piece may call Run itself; the pieces of all such calls share
// the workers. Post hands a task to the workers without waiting for it. Workers
// take the pieces of the latest Run first and posted tasks in the order they
// came: a Run has a caller waiting for it, and work begun ends before more
// begins.
class WorkerPool
{
public:
    static WorkerPool& Get();

    // The threads that work on a Run, the caller included: at least 1. Workers
    // are started or stopped here, never while a Run is going on.
    void SetThreadCount(int count);
    int GetThreadCount() const;
    // One thread per processor the system offers, at least 1.
    static int GetProcessorCount();

    // Runs piece(i) for every i from 0 to count - 1. Piece 0 always runs on the
    // caller, so it may use what the caller holds, a lock included.
    void Run(int count, const std::function<void(int)>& piece);
    // Runs the task on a worker and returns at once; with one thread, runs it on
    // the caller before returning. The poster learns of its end from the task
    // itself, and lets every task end before it changes the thread count.
    void Post(std::function<void()> task);
    // Lends the caller to the pool until done answers true: it runs pieces and
    // posted tasks as a worker does, and sleeps while there are none. done is
    // asked under the pool's lock, so it must not call the pool; whoever makes it
    // true calls Wake afterwards.
    void WorkUntil(const std::function<bool()>& done);
    // Has the callers of WorkUntil ask their done again.
    void Wake();

private:
    struct Job
    {
        const std::function<void(int)>* mPiece = nullptr;
        int mCount = 0;
        int mNext = 0;
        int mDone = 0;
        // A posted task's own piece; the job then belongs to the pool.
        std::function<void(int)> mPostedPiece;
        // Its place in mJobs while it has pieces to hand out: it leaves at once,
        // however many jobs wait behind it.
        std::list<Job*>::iterator mPosition;
    };

    WorkerPool() = default;
    ~WorkerPool() = delete;

    // Runs the job's next piece; called under the lock, which it leaves while the
    // piece runs.
    void Work(Job& job, std::unique_lock<std::mutex>& lock);
    void Serve();

    mutable std::mutex mLock;
    std::condition_variable mWork;
    std::condition_variable mFinished;
    std::list<Job*> mJobs;
    std::vector<std::thread> mWorkers;
    bool mStopping = false;
};

}
