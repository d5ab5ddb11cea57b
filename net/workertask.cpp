/*
 * Defaults for a task: a stop request is ignored and run() finishes at once.
 */
#include "workertask.h"

namespace zqKtv {

WorkerTask::~WorkerTask() = default;

void WorkerTask::notify(int nState)
{
    (void)nState;
}

int WorkerTask::run(int nArg, int nFlag)
{
    (void)nArg;
    (void)nFlag;
    return 0;
}

} // namespace zqKtv
