/*
 * Starts a program with fork and execve, waits for it with wait4 and turns the resource usage
 * reported for that child into a ChildMeasure. Whatever allocates memory is prepared before the
 * fork, so the child only changes folder, redirects its output and executes. When fork or wait4
 * fails, the result keeps its defaults, with ok false.
 */
#include "childmeasure.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

ChildMeasure ChildMeasure::run(const QStringList& command, const QString& strDir,
                               const QStringList& environment, const QString& strOutput,
                               bool bAppend)
{
    std::vector<QByteArray> args;
    for (const QString& arg : command)
        args.push_back(QFile::encodeName(arg));
    // These pointers lead into the buffers of args, so args must be complete before this loop and
    // stay untouched until execve; the null pointer marks the end.
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> vars;
    for (const QString& var : environment)
        vars.push_back(var.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& var : vars)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(strDir);
    // O_CLOEXEC drops this descriptor at execve, while the copies dup2 makes as 1 and 2 stay open.
    const int nOut = ::open(QFile::encodeName(strOutput).constData(),
                            O_WRONLY | O_CREAT | O_CLOEXEC | (bAppend ? O_APPEND : O_TRUNC), 0600);

    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
        ::dup2(nOut, 1);
        ::dup2(nOut, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ChildMeasure measure;
    int nStatus = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &nStatus, 0, &usage) == pid) {
        measure.seconds = double(clock.nsecsElapsed()) / 1e9;
        measure.peakKb = usage.ru_maxrss;
        measure.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // A failed chdir (126) or execve (127) ends here as ok false, though the times are filled
        // in.
        measure.ok = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    }
    if (nOut >= 0)
        ::close(nOut);
    return measure;
}
