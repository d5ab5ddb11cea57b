#include "tickclock.h"

#include <time.h>

namespace zqKtv {

namespace {

int64_t monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

uint64_t getTickMs()
{
    // A function-local static is initialised exactly once, even when two threads make the
    // first call together.
    static const int64_t s_nStartNs = monotonicNs();
    const int64_t nElapsedNs = monotonicNs() - s_nStartNs;
    return uint64_t((nElapsedNs + 500000) / 1000000);
}

} // namespace zqKtv
