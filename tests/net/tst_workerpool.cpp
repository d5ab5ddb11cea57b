/*
 * Tests the worker pool with tasks that record, under their own lock, what the pool does to them:
 * the arguments of run(), its thread and the states passed to notify(). A test submits such a
 * task, waits until it has started or the pool's counts have settled, and then checks the record.
 * The shutdown tests hold a task inside run() to see how the pool treats work that ends at once,
 * within the grace period or after it. Tasks live on the test's stack or heap, so a test must see
 * a worker finished with a task before destroying it.
 */
#include "testenvironment.h"
#include "workerpool.h"
#include "workertask.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <vector>

using zqKtv::Worker;
using zqKtv::WorkerPool;
using zqKtv::WorkerTask;

namespace {

// Records what the pool does with it; run() may be held until released or stopped.
class Task : public WorkerTask
{
public:
    // UntilStopped ends on the first notify(), UntilReleased only on release() whatever the pool
    // says, and Sleep400 after 400 ms.
    enum Mode { Quick, UntilStopped, UntilReleased, Sleep400 };

    explicit Task(Mode mode = Quick)
        : m_mode(mode)
    {
    }

    void notify(int nState) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecNotified.push_back(nState);
        m_changed.notify_all();
    }

    int run(int nArg, int nFlag) override
    {
        // Held for the whole of run() except inside the waits, which give it up so that notify(),
        // release() and the getters can get in.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_nArg = nArg;
        m_nFlag = nFlag;
        m_threadId = std::this_thread::get_id();
        m_bStarted = true;
        m_changed.notify_all();
        if (m_mode == UntilStopped)
            m_changed.wait(lock, [this] { return !m_vecNotified.empty(); });
        else if (m_mode == UntilReleased)
            m_changed.wait(lock, [this] { return m_bReleased; });
        else if (m_mode == Sleep400)
            m_changed.wait_for(lock, std::chrono::milliseconds(400), [] { return false; });
        // Counted after the wait, so runs() == 1 means the task got past its hold, while
        // waitStarted() only means it was entered.
        ++m_nRuns;
        m_bFinished = true;
        m_changed.notify_all();
        return 0;
    }

    bool waitStarted(int nMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return m_bStarted; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }

    int runs() { return locked(m_nRuns); }
    int arg() { return locked(m_nArg); }
    int flag() { return locked(m_nFlag); }
    bool finished() { return locked(m_bFinished); }
    std::thread::id threadId() { return locked(m_threadId); }
    std::vector<int> notified() { return locked(m_vecNotified); }

private:
    // Takes a reference so that the field is read only once the lock is held; the returned copy is
    // made before the lock is released.
    template<typename T>
    T locked(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return value;
    }

    const Mode m_mode;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_vecNotified;
    int m_nRuns = 0;
    // run() is given 0 or more in these tests, so -1 shows that it has not set the field yet.
    int m_nArg = -1;
    int m_nFlag = -1;
    std::thread::id m_threadId;
    bool m_bStarted = false;
    bool m_bReleased = false;
    bool m_bFinished = false;
};

// Counts its runs and nothing else: cheap enough for a thousand.
class CountingTask : public WorkerTask
{
public:
    explicit CountingTask(std::atomic<int>& total)
        : m_total(total)
    {
    }
    int run(int nArg, int) override
    {
        m_nArg = nArg;
        ++m_nRuns;
        // Raised last, so a test that sees the total also sees this run's argument and count.
        ++m_total;
        return 0;
    }
    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nArg{-1};

private:
    std::atomic<int>& m_total;
};

// Its notify() calls back into the pool while the pool's lock is held.
class CallbackTask : public Task
{
public:
    CallbackTask(WorkerPool& pool)
        : Task(UntilStopped)
        , m_pool(pool)
    {
    }
    void notify(int nState) override
    {
        // Called with the pool's lock held, so both calls must return at once instead of waiting
        // for that lock.
        m_pResubmitted = m_pool.submit(this, 9);
        m_nBusyInNotify = m_pool.busyCount();
        // Comes last because it lets run() finish; by then both results are stored.
        Task::notify(nState);
    }
    WorkerPool& m_pool;
    // Starts as a non-null marker that is never dereferenced, so a null afterwards can only have
    // come from submit().
    Worker* m_pResubmitted = reinterpret_cast<Worker*>(1);
    int m_nBusyInNotify = -1;
};

template<typename Condition>
bool waitFor(Condition condition, int nMs = 10000)
{
    // Spins at first, to act the moment it comes true; then sleeps, so a slow machine's
    // workers get the pool's lock.
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time limit, so one that already holds succeeds even with
    // a limit of 0.
    for (int nRound = 0; !condition(); ++nRound) {
        if (timer.elapsed() > nMs)
            return false;
        if (nRound < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// From now on the calling thread (only it) cannot start threads: clone fails with EAGAIN.
bool forbidThreadsOnThisThread()
{
#ifndef __NR_clone3
    constexpr unsigned kClone3 = 435; // the same number on every architecture
#else
    constexpr unsigned kClone3 = __NR_clone3;
#endif
    // Loads the system call number, then compares. A match with clone skips two instructions and
    // one with clone3 skips one, both landing on the EAGAIN return; anything else falls through to
    // the allow. Both calls are covered because the C library may use either to start a thread.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kClone3, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
    };
    sock_fprog program;
    program.len = sizeof filter / sizeof filter[0];
    program.filter = filter;
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process,
    // so it is set first. Neither setting can be undone for the thread.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void nullTaskStartsNothing()
    {
        WorkerPool pool;
        QCOMPARE(pool.submit(nullptr, 1), static_cast<Worker*>(nullptr));
        QCOMPARE(pool.idleCount(), 0);
        QCOMPARE(pool.busyCount(), 0);
    }

    void finishedWorkerIsReused()
    {
        WorkerPool pool;
        Task first, second;
        Worker* pFirst = pool.submit(&first, 41);
        QVERIFY(pFirst);
        // The worker must be idle before the second submit, or the pool would have no worker to
        // reuse.
        QVERIFY(waitFor([&] { return pool.idleCount() == 1; }));
        QCOMPARE(first.runs(), 1);
        QCOMPARE(first.arg(), 41);
        QCOMPARE(first.flag(), 0);

        // The same Worker pointer, and below the same thread id, show that no second thread was
        // started.
        QCOMPARE(pool.submit(&second, 42), pFirst);
        QVERIFY(waitFor([&] { return pool.idleCount() == 1; }));
        QCOMPARE(second.runs(), 1);
        QCOMPARE(second.arg(), 42);
        QCOMPARE(second.threadId(), first.threadId());
        QCOMPARE(first.runs(), 1);
    }

    // The worker offers itself as idle just before it waits again; a task given to it in
    // between must still wake it.
    void quickResubmissionsAreNeverLost()
    {
        WorkerPool pool;
        std::atomic<int> nTotal{0};
        CountingTask task(nTotal);
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(pool.submit(&task, i));
            // Waiting for the idle count as well keeps the next submit from finding the worker
            // still busy. A lost wake-up shows as a timeout naming its round instead of a hang.
            QVERIFY2(waitFor([&] { return nTotal.load() == i + 1 && pool.idleCount() == 1; }, 5000),
                     qPrintable(QStringLiteral("round %1").arg(i)));
        }
        QCOMPARE(task.m_nRuns.load(), 2000);
        QCOMPARE(pool.busyCount(), 0);
        QCOMPARE(pool.idleCount(), 1);
    }

    void thousandShortTasksRunOnceEach()
    {
        WorkerPool pool;
        std::atomic<int> nTotal{0};
        std::vector<std::unique_ptr<CountingTask>> tasks;
        for (int i = 0; i < 1000; ++i)
            tasks.push_back(std::make_unique<CountingTask>(nTotal));
        std::atomic<int> nRefused{0};
        std::vector<std::thread> submitters;
        for (int t = 0; t < 4; ++t) {
            submitters.emplace_back([&, t] {
                // Thread 1 takes tasks 1, 5, 9 and so on, so the four threads submit 250 tasks
                // each and none twice.
                for (int i = t; i < 1000; i += 4) {
                    if (!pool.submit(tasks[size_t(i)].get(), i))
                        ++nRefused;
                }
            });
        }
        for (std::thread& submitter : submitters)
            submitter.join();
        QCOMPARE(nRefused.load(), 0);
        // The total rises inside run(), before the worker is back in the pool, so the busy count
        // has to reach 0 too before the idle count is checked.
        QVERIFY(waitFor([&] { return nTotal.load() == 1000 && pool.busyCount() == 0; }, 30000));
        for (int i = 0; i < 1000; ++i) {
            QCOMPARE(tasks[size_t(i)]->m_nRuns.load(), 1);
            QCOMPARE(tasks[size_t(i)]->m_nArg.load(), i);
        }
        QVERIFY(pool.idleCount() >= 1);
        pool.shutdown();
        QCOMPARE(pool.idleCount(), 0);
        QCOMPARE(nTotal.load(), 1000);
    }

    void shutdownStopsARunningTask()
    {
        WorkerPool pool;
        Task task(Task::UntilStopped);
        QVERIFY(pool.submit(&task, 1));
        // Makes sure shutdown() meets a task that is already inside run().
        QVERIFY(task.waitStarted());
        pool.shutdown();
        QVERIFY(task.finished());
        QCOMPARE(task.notified(), std::vector<int>{WorkerTask::StopRequested});
        QCOMPARE(pool.busyCount(), 0);
        QCOMPARE(pool.idleCount(), 0);
    }

    void shutdownWaitsForATaskWithinTheGrace()
    {
        WorkerPool pool;
        // The stop notice wakes this task's wait, but the predicate stays false and the rest of
        // the 400 ms still passes. So shutdown() has to wait for it, and must return before the
        // grace is over.
        Task task(Task::Sleep400);
        QVERIFY(pool.submit(&task, 1));
        QVERIFY(task.waitStarted());
        QElapsedTimer timer;
        timer.start();
        pool.shutdown();
        QVERIFY(task.finished());
        QVERIFY(timer.elapsed() < WorkerPool::kShutdownGraceMs);
        QCOMPARE(task.notified(), std::vector<int>{WorkerTask::StopRequested});
    }

    // A finished task may be gone: only the task that runs hears of the shutdown.
    void finishedTaskIsNeverNotified()
    {
        WorkerPool pool;
        Task kept;
        QVERIFY(pool.submit(&kept, 1));
        auto* pDeleted = new Task;
        QVERIFY(pool.submit(pDeleted, 2));
        // Only with no busy worker left is it certain that none still uses the task deleted next.
        QVERIFY(waitFor([&] { return kept.runs() == 1 && pDeleted->runs() == 1 && pool.busyCount() == 0; }));
        delete pDeleted;
        Task running(Task::UntilStopped);
        QVERIFY(pool.submit(&running, 3));
        QVERIFY(running.waitStarted());
        pool.shutdown();
        // Reading the kept task shows that no notice went to a finished one; the deleted one could
        // not be asked.
        QCOMPARE(kept.notified(), std::vector<int>{});
        QCOMPARE(running.notified(), std::vector<int>{WorkerTask::StopRequested});
    }

    void shutdownLeavesATaskPastTheGraceBehind()
    {
        auto pPool = std::make_unique<WorkerPool>();
        Task slow(Task::UntilReleased), idle;
        QVERIFY(pPool->submit(&idle, 1));
        QVERIFY(waitFor([&] { return pPool->idleCount() == 1; }));
        QVERIFY(pPool->submit(&slow, 2));
        QVERIFY(slow.waitStarted());

        QElapsedTimer timer;
        timer.start();
        pPool->shutdown();
        // Allows 50 ms for the difference between the two clocks' readings.
        QVERIFY2(timer.elapsed() >= WorkerPool::kShutdownGraceMs - 50, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!slow.finished());
        QCOMPARE(slow.notified(), std::vector<int>{WorkerTask::StopRequested});
        QCOMPARE(idle.notified(), std::vector<int>{});
        // The worker left behind still counts as busy, while the idle one has ended without its
        // task being notified.
        QCOMPARE(pPool->busyCount(), 1);
        QCOMPARE(pPool->idleCount(), 0);
        Task late;
        QCOMPARE(pPool->submit(&late, 3), static_cast<Worker*>(nullptr));

        // The pool object may go; the left-behind worker still ends cleanly on its own.
        WorkerPool* pRaw = pPool.get();
        slow.release();
        // The worker still reports to the pool when its task ends, so the count falls from 1 to 0
        // even after shutdown().
        QVERIFY(waitFor([&] { return pRaw->busyCount() == 0; }));
        QCOMPARE(pRaw->idleCount(), 0);
        QVERIFY(slow.finished());
        QCOMPARE(late.runs(), 0);
        pPool.reset();
    }

    void poolDestroyedWhileATaskIsLeftBehind()
    {
        auto pPool = std::make_unique<WorkerPool>();
        Task slow(Task::UntilReleased);
        QVERIFY(pPool->submit(&slow, 1));
        QVERIFY(slow.waitStarted());
        pPool.reset(); // shuts down: waits the grace, then leaves the task running
        QVERIFY(!slow.finished());
        slow.release();
        // With the pool gone there is no busy count to ask, so the task's own flag tells that
        // run() is about to return.
        QVERIFY(waitFor([&] { return slow.finished(); }));
        // Give the worker time to free itself before the task goes out of scope.
        QThread::msleep(100);
    }

    void notifyThatCallsThePoolIsRefused()
    {
        WorkerPool pool;
        CallbackTask task(pool);
        QVERIFY(pool.submit(&task, 1));
        QVERIFY(task.waitStarted());
        pool.shutdown();
        QVERIFY(task.finished());
        // Null instead of the marker: the submit made from inside notify() was refused. The busy
        // count of 1 is the worker still running this task.
        QCOMPARE(task.m_pResubmitted, static_cast<Worker*>(nullptr));
        QCOMPARE(task.m_nBusyInNotify, 1);
    }

    void submitAfterShutdownIsRefused()
    {
        WorkerPool pool;
        pool.shutdown();
        Task task;
        QCOMPARE(pool.submit(&task, 1), static_cast<Worker*>(nullptr));
        pool.shutdown(); // a second call does nothing
        QCOMPARE(task.runs(), 0);
    }

    void threadThatCannotStartGivesNull()
    {
        WorkerPool pool;
        Task task;
        bool bForbidden = false;
        Worker* pWorker = reinterpret_cast<Worker*>(1);
        // A thread of its own takes the restriction and ends with it, so the test's main thread
        // can still start workers afterwards.
        std::thread restricted([&] {
            bForbidden = forbidThreadsOnThisThread();
            if (bForbidden)
                pWorker = pool.submit(&task, 1);
        });
        restricted.join();
        if (!bForbidden)
            QSKIP("this system does not let a thread forbid itself new threads");
        QCOMPARE(pWorker, static_cast<Worker*>(nullptr));
        // The failed start must leave no trace in the counts, or a later shutdown could wait for a
        // worker that does not exist.
        QCOMPARE(pool.busyCount(), 0);
        QCOMPARE(pool.idleCount(), 0);
        // The pool still works from a thread that may start threads.
        QVERIFY(pool.submit(&task, 2));
        QVERIFY(waitFor([&] { return task.runs() == 1; }));
        QCOMPARE(task.arg(), 2);
    }

    void processWidePool()
    {
        QCOMPARE(&zqKtv::workerPool(), &zqKtv::workerPool());
        Task task;
        QVERIFY(zqKtv::workerPool().submit(&task, 7));
        QVERIFY(waitFor([&] { return task.runs() == 1; }));
        // This pool outlives the test, so its worker must be done with the task before the task
        // goes out of scope; runs() alone changes while run() is still active.
        QVERIFY(waitFor([&] { return zqKtv::workerPool().busyCount() == 0; }));
        QCOMPARE(task.arg(), 7);
    }
};

ZENTRO_TEST_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
