#ifndef CHILDMEASURE_H
#define CHILDMEASURE_H

#include <QString>
#include <QStringList>

// One child program run to its end, measured by the kernel's account of that child alone:
// wall time, user and system time, and peak resident memory.
struct ChildMeasure
{
    bool ok = false; // exited with 0
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the child
    long peakKb = 0;

    // Runs command (the program's full path first) in strDir with exactly the variables of
    // environment; its standard output and error go to strOutput, appended to or truncated.
    static ChildMeasure run(const QStringList& command, const QString& strDir,
                            const QStringList& environment, const QString& strOutput,
                            bool bAppend);
};

#endif
