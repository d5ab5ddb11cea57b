#ifndef CLEFTOVERS_H
#define CLEFTOVERS_H

#include <QString>
#include <QStringList>

// What a killed Updater run leaves in the Updater folder, removed by the next run before it
// does anything else. Only names that the Updater itself makes, and only plain files (never
// a link, never a folder):
// - "update.zip", the archive of a run that died before its unpacking ended;
// - ".X-new.XXXXXX", a file of a killed unpacking not yet given its "-new" name;
// - ".X.XXXXXX" beside a waiting "X-new", the backup copy of a killed replacement not yet
//   given its ".pending" name (the Updater's own executable excepted: the main program
//   replaces that one, with the same kind of name);
// - "X-new" files that an unpacking had named when its run ended before it could name the
//   rest (unpackFailed.conf lists them): a part of a set is never swapped in;
// - "Update.conf.XXXXXX", "unpackFailed.conf.XXXXXX", "lastUpdate.conf.XXXXXX" and
//   "Updatalog.txt.XXXXXX", the Updater's own files cut short while being rewritten where
//   the file system cannot hold them unnamed.
// XXXXXX is the six letters or digits of a temporary file's name. Files whose replacement
// was cut short between two of its steps are not leftovers: the replacement finishes them.
class CLeftovers
{
public:
    // Removes the leftovers of dir; returns the names removed.
    static QStringList removeIn(const QString& dir);
    // Whether strName, a plain file of dir, is such a leftover.
    static bool isLeftover(const QString& dir, const QString& strName);

private:
    // The same, with the files that an unfinished unpacking was naming already read.
    static bool isLeftover(const QString& dir, const QString& strName, const QStringList& named);
};

#endif
