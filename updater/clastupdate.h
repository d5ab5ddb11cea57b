#ifndef CLASTUPDATE_H
#define CLASTUPDATE_H

#include <QString>
#include <QStringList>

// The record of the last update, "lastUpdate.conf" in the Updater folder: the files X whose
// replacement it is, and how far it got. It ties the "-old" and "-added" backups to one
// update: the Updater writes it before the first file of an update is replaced and removes
// the backups of earlier updates, so a rollback puts back exactly what the last update
// changed. Quillane turns it into the plan of its rollback before its first step and removes
// it after its last, so a rollback cut short is finished by the next Quillane run, and the
// Updater replaces nothing meanwhile.
//
// Written as a whole or not at all (a new file renamed over the old one), so a kill never
// leaves half a record.
class CLastUpdate
{
public:
    enum class State {
        None,        // no record: backups (if any) left by an Updater that kept none
        Replacing,   // files is the update whose replacement is under way or cut short
        Replaced,    // every file of the update is in place
        RollingBack, // Quillane undoes the update: files are put back, discard removed
    };

    static constexpr const char* kFileName = "lastUpdate.conf";

    State state = State::None;
    // Replacing, Replaced: the files the update replaces. RollingBack: the files to put back
    // from their backups.
    QStringList files;
    // RollingBack: the files whose update still waits, its "-new" file to be removed.
    QStringList discard;
    // Replacing: the files that a replacement which went through every waiting file could not
    // replace. Their update does not hold back the next one.
    QStringList failed;

    // The record of the Updater folder dir; State::None when there is none, or when it cannot
    // be read (a name that is not a plain file name is left out).
    static CLastUpdate read(const QString& dir);
    // Writes the record into dir, replacing the one before in one step; false when it could
    // not be written (the one before is then unchanged).
    bool write(const QString& dir) const;
    // Removes the record of dir; false when it exists and cannot be removed.
    static bool remove(const QString& dir);
};

#endif
