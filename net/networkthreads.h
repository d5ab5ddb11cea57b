#ifndef NETWORKTHREADS_H
#define NETWORKTHREADS_H

// The threads on which Qt's network access managers run their connections. A manager ends
// its thread when it is destroyed or its connection cache is cleared, but Qt's wait for the
// thread returns before the thread has run its exit handlers, OpenSSL's release of its
// per-thread state among them. A process that exits meanwhile races those handlers with its
// own clean-up (OpenSSL's handler at exit takes away what they use), and their state is
// lost. So a program ends its managers while it still runs and waits here for their threads.
class NetworkThreads
{
public:
    // How long the threads of ended managers are waited for; their exit takes microseconds
    // on an idle machine and rarely more than a few milliseconds on a busy one.
    static constexpr int kExitWaitMs = 2000;

    // The threads of network access managers now in this process.
    static int count();
    // Waits up to nTimeoutMs until no thread of a network access manager is left in the
    // process; for use once every manager has been destroyed or cleared. True when none is.
    static bool waitUntilGone(int nTimeoutMs = kExitWaitMs);
};

#endif
