#ifndef CLEFTOVERS_H
#define CLEFTOVERS_H

#include <QString>
#include <QStringList>

// What a killed Updater or Quillane run leaves in the Updater folder and beside the installed
// files, removed by the next run of either before it does anything else. Only names that the
// programs themselves make, and only plain files (never a link, never a folder); a file of any
// other name, hidden or not, stays as it is.
//
// The Updater's own leftovers, which only an Updater makes:
// - "update.zip", the archive of a run that died before its unpacking ended;
// - "X-new" files that an unpacking had named when its run ended before it could name the
//   rest (unpackFailed.conf lists them): a part of a set is never swapped in;
// - the rewrites of "Update.conf", "unpackFailed.conf" and "Updatalog.txt" cut short
//   ("Update.conf.zentrovia-temp.XXXXXX", ..., see CTemporaryName).
// The temporary files of the installation's files, which both programs make while holding the
// installation's lock (FileReplacer::removeTemporaries): hidden copies of waiting files
// (".X-new.zentrovia-temp.XXXXXX"), hidden copies ".X.zentrovia-temp.XXXXXX" of the files of
// the update being replaced or rolled back, and the rewrite of "lastUpdate.conf".
// Files whose replacement was cut short between two of its steps are not leftovers: the
// replacement finishes them.
class CLeftovers
{
public:
    // Removes both kinds of leftovers of dir; returns the names removed. The installation's
    // temporary files only when the installation's lock can be taken for a moment (so none of
    // a running Quillane's is touched); for a process that does not hold that lock itself.
    static QStringList removeIn(const QString& dir);
    // Removes the Updater's own leftovers of dir only: for a caller that knows that no
    // Updater runs.
    static QStringList removeUpdaterFiles(const QString& dir);
    // Whether strName, a plain file of dir, is one of the Updater's own leftovers.
    static bool isLeftover(const QString& dir, const QString& strName);

private:
    // The same, with the files that an unfinished unpacking was naming already read.
    static bool isLeftover(const QString& strName, const QStringList& named);
};

#endif
