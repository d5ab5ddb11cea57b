#ifndef ZQKTV_WORKERPOOL_H
#define ZQKTV_WORKERPOOL_H

#include <memory>

namespace zqKtv {

class WorkerTask;
// A worker thread of a pool; callers only compare handles.
struct Worker;

// Worker threads that run submitted tasks and wait, idle, for the next one.
class WorkerPool
{
public:
    // How long shutdown() waits for running tasks before it leaves them behind.
    static constexpr int kShutdownGraceMs = 6000;

    WorkerPool();
    // Shuts the pool down.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs pTask->run(nArg, 0) on an idle worker, or on a new one. The worker's handle;
    // null for a null task, after shutdown() or when no thread can be started.
    Worker* submit(WorkerTask* pTask, int nArg);

    // Refuses further tasks, tells each running task to stop (WorkerTask::StopRequested)
    // and waits up to kShutdownGraceMs for them, then ends the idle workers. A task still
    // running after the grace is left to finish on its own; its worker then ends and frees
    // itself. A second call does nothing.
    void shutdown();

    int idleCount() const;
    int busyCount() const;

    struct State;

private:
    std::shared_ptr<State> d; // shared with the workers, which may outlive the pool
};

// The process-wide pool, created on first use and shut down at process exit.
WorkerPool& workerPool();

} // namespace zqKtv

#endif
