#include "workerpool.h"

#include "workertask.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zqKtv {

// Recursive, so that a task's notify() that calls back into the pool gets a refusal
// instead of a deadlock.
using PoolMutex = std::recursive_mutex;
using PoolLock = std::unique_lock<PoolMutex>;

struct WorkerPool::State
{
    mutable PoolMutex mutex;
    std::set<Worker*> idle;
    std::set<Worker*> busy;
    // Workers that finished while shutdown() waited; it ends and frees them.
    std::vector<Worker*> leaving;
    std::condition_variable_any busyChanged;
    bool bClosed = false;
};

// Everything but the thread is guarded by the pool's mutex.
struct Worker
{
    enum { Running = 0, StopRequested = 1, Quit = 2 };

    int nArg = 0;
    WorkerTask* pTask = nullptr; // only while the task is submitted or running
    std::shared_ptr<WorkerPool::State> pPool;
    std::thread thread;
    // The wake-up event: a flag that stays set until the worker takes it, so a signal given
    // before the worker waits is not lost.
    std::condition_variable_any wake;
    bool bSignalled = false;
    int nState = Running;
    bool bAbandoned = false; // still running after shutdown's grace: frees itself
};

namespace {

void workerMain(Worker* pWorker)
{
    const std::shared_ptr<WorkerPool::State> pPool = pWorker->pPool;
    WorkerPool::State& pool = *pPool;
    bool bFreeSelf = false;

    PoolLock lock(pool.mutex);
    for (;;) {
        pWorker->wake.wait(lock, [pWorker] { return pWorker->bSignalled; });
        pWorker->bSignalled = false;
        if (pWorker->nState == Worker::Quit)
            break;

        WorkerTask* pTask = pWorker->pTask;
        const int nArg = pWorker->nArg;
        lock.unlock();
        if (pTask)
            pTask->run(nArg, 0);
        lock.lock();

        // The task may be deleted from now on: nothing touches it again.
        pWorker->pTask = nullptr;
        pool.busy.erase(pWorker);
        pool.busyChanged.notify_all();
        if (pool.bClosed || pWorker->nState == Worker::Quit) {
            if (pWorker->bAbandoned)
                bFreeSelf = true;
            else
                pool.leaving.push_back(pWorker);
            break;
        }
        pool.idle.insert(pWorker);
    }
    lock.unlock();
    if (bFreeSelf)
        delete pWorker; // its thread was detached; the pool state lives on in pPool
}

WorkerPool* g_pSharedPool = nullptr;

} // namespace

WorkerPool::WorkerPool()
    : d(std::make_shared<State>())
{
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

Worker* WorkerPool::submit(WorkerTask* pTask, int nArg)
{
    if (!pTask)
        return nullptr;
    State& pool = *d;
    PoolLock lock(pool.mutex);
    if (pool.bClosed)
        return nullptr;

    Worker* pWorker = nullptr;
    if (!pool.idle.empty()) {
        pWorker = *pool.idle.begin();
        pool.idle.erase(pool.idle.begin());
    } else {
        pWorker = new Worker;
        pWorker->pPool = d;
        try {
            pWorker->thread = std::thread(&workerMain, pWorker);
        } catch (...) {
            delete pWorker;
            return nullptr;
        }
    }
    pool.busy.insert(pWorker);
    pWorker->nArg = nArg;
    pWorker->pTask = pTask;
    pWorker->nState = Worker::Running;
    pWorker->bSignalled = true;
    pWorker->wake.notify_one();
    return pWorker;
}

void WorkerPool::shutdown()
{
    State& pool = *d;
    PoolLock lock(pool.mutex);
    if (pool.bClosed)
        return;
    pool.bClosed = true;

    if (!pool.busy.empty()) {
        for (Worker* pWorker : pool.busy) {
            pWorker->nState = Worker::StopRequested;
            if (pWorker->pTask)
                pWorker->pTask->notify(WorkerTask::StopRequested);
        }
        pool.busyChanged.wait_for(lock, std::chrono::milliseconds(kShutdownGraceMs),
                                  [&pool] { return pool.busy.empty(); });
        // Left behind: each frees its own record when its task returns; the state they
        // lock stays alive through their shared pointer.
        for (Worker* pWorker : pool.busy) {
            pWorker->bAbandoned = true;
            pWorker->thread.detach();
        }
    }

    std::vector<Worker*> ending(pool.idle.begin(), pool.idle.end());
    for (Worker* pWorker : ending) {
        pWorker->nState = Worker::Quit;
        pWorker->bSignalled = true;
        pWorker->wake.notify_one();
    }
    ending.insert(ending.end(), pool.leaving.begin(), pool.leaving.end());
    pool.idle.clear();
    pool.leaving.clear();
    lock.unlock();

    for (Worker* pWorker : ending) {
        if (pWorker->thread.joinable())
            pWorker->thread.join();
        delete pWorker;
    }
}

int WorkerPool::idleCount() const
{
    PoolLock lock(d->mutex);
    return int(d->idle.size());
}

int WorkerPool::busyCount() const
{
    PoolLock lock(d->mutex);
    return int(d->busy.size());
}

WorkerPool& workerPool()
{
    // Never destroyed: a task left running at exit may still reach the pool.
    static WorkerPool* s_pPool = [] {
        g_pSharedPool = new WorkerPool;
        std::atexit([] { g_pSharedPool->shutdown(); });
        return g_pSharedPool;
    }();
    return *s_pPool;
}

} // namespace zqKtv
