#ifndef ZQKTV_WORKERTASK_H
#define ZQKTV_WORKERTASK_H

namespace zqKtv {

// Work handed to the worker pool. The pool does not own its tasks: a task may be deleted
// once its run() has returned.
class WorkerTask
{
public:
    enum StopState { StopRequested = 1, Quit = 2 };

    virtual ~WorkerTask();

    // Told that the pool is shutting down while this task runs (StopRequested): run()
    // should return soon. Called from the shutting-down thread with the pool's lock held,
    // possibly while run() is busy on its worker: set a flag, do not wait or call the pool.
    // Does nothing by default.
    virtual void notify(int nState);
    // The work, on a worker thread: the argument given to submit() and a flag of 0.
    // Returns 0 by default.
    virtual int run(int nArg, int nFlag);
};

} // namespace zqKtv

#endif
