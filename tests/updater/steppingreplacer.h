#ifndef STEPPINGREPLACER_H
#define STEPPINGREPLACER_H

#include "filereplacer.h"

#include <QStringList>

// The real file operations, announced step by step on standard output ("N STEP NAME", N
// counting from 1), with the process ended right after a chosen step: killed (SIGKILL, so
// nothing is cleaned up, as a power cut or the watchdog of a session would leave it) or
// halted (SIGSTOP: the process stays in the middle of its work until it is continued).
class SteppingReplacer : public FileReplacer
{
public:
    enum class Action { None, Kill, Stop };

    SteppingReplacer(Action action, int nAfterStep);

    // Reads "kill N" or "stop N" from a helper's arguments; None when neither is given.
    static SteppingReplacer* fromArguments(const QStringList& arguments);
    static const char* stepName(Step step);

    int steps() const { return m_nSteps; }

protected:
    void stepDone(Step step, const QString& strName) override;

private:
    const Action m_action;
    const int m_nAfterStep;
    int m_nSteps = 0;
};

#endif
