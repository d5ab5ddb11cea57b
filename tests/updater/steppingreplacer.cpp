/*
 * Turns the step notifications of a file replacement into numbered output lines and, at one chosen
 * step, into a signal the process sends itself. fromArguments picks the action and the step
 * number, and stepDone counts, prints and then acts on them.
 */
#include "steppingreplacer.h"

#include <csignal>
#include <cstdio>

SteppingReplacer::SteppingReplacer(Action action, int nAfterStep)
    : m_action(action)
    , m_nAfterStep(nAfterStep)
{
}

SteppingReplacer* SteppingReplacer::fromArguments(const QStringList& arguments)
{
    // The first keyword that has a successor wins, so a trailing "kill" without a number is
    // ignored. A number that does not parse becomes 0, which no step matches because counting
    // starts at 1. The caller owns the returned object.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("kill"))
            return new SteppingReplacer(Action::Kill, arguments.at(i + 1).toInt());
        if (arguments.at(i) == QLatin1String("stop"))
            return new SteppingReplacer(Action::Stop, arguments.at(i + 1).toInt());
    }
    return new SteppingReplacer(Action::None, 0);
}

const char* SteppingReplacer::stepName(Step step)
{
    switch (step) {
    case Step::BackupCopied: return "backup-copied";
    case Step::BackupWritten: return "backup-written";
    case Step::Installed: return "installed";
    case Step::NewRemoved: return "new-removed";
    case Step::OtherBackupRemoved: return "other-backup-removed";
    case Step::BackupCommitted: return "backup-committed";
    case Step::NewRestored: return "new-restored";
    case Step::Undone: return "undone";
    case Step::Restored: return "restored";
    case Step::OldRemoved: return "old-removed";
    case Step::AddedRemoved: return "added-removed";
    case Step::AddedNoteRemoved: return "added-note-removed";
    case Step::CopyWritten: return "copy-written";
    case Step::UpdateRecorded: return "update-recorded";
    case Step::BackupRetired: return "backup-retired";
    case Step::TemporaryRemoved: return "temporary-removed";
    case Step::UpdateCompleted: return "update-completed";
    case Step::RollbackRecorded: return "rollback-recorded";
    case Step::NewDiscarded: return "new-discarded";
    case Step::RollbackCompleted: return "rollback-completed";
    }
    return "?";
}

void SteppingReplacer::stepDone(Step step, const QString& strName)
{
    ++m_nSteps;
    std::printf("%d %s %s\n", m_nSteps, stepName(step), qPrintable(strName));
    // Flushed before the signal: SIGKILL would discard the buffered line of the very step that was
    // reached.
    std::fflush(stdout);
    if (m_nSteps != m_nAfterStep)
        return;
    if (m_action == Action::Kill)
        std::raise(SIGKILL);
    else if (m_action == Action::Stop)
        std::raise(SIGSTOP);
}
