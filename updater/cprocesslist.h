#ifndef CPROCESSLIST_H
#define CPROCESSLIST_H

#include <QList>
#include <QString>

// The running programs of this user, found by their executable: a small layer over /proc in
// place of the "tasklist" and "taskkill" commands of the programs' first platform. Only
// processes of the same user are ever seen, and the caller's own process never.
class CProcessList
{
public:
    static constexpr int kGraceMs = 3000; // how long an ended program may take to quit

    // Processes whose executable's file name is strImage (exact, case-sensitive).
    static QList<qint64> findByImage(const QString& strImage);
    static bool isRunning(const QString& strImage);
    // Processes whose executable is the file strExecutable, also when that file has been
    // replaced or deleted since they started.
    static QList<qint64> findByExecutable(const QString& strExecutable);
    // Ends the processes that run strExecutable: asks them to quit (SIGTERM), gives them
    // nGraceMs, then kills those still running (SIGKILL). Returns how many there were.
    static int endExecutable(const QString& strExecutable, int nGraceMs = kGraceMs);
};

#endif
