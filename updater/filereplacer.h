#ifndef FILEREPLACER_H
#define FILEREPLACER_H

#include <QList>
#include <QString>
#include <QStringList>

// The "-new"/"-old" file convention of the Updater folder and the file operations on it.
//
// X stands for the name of a file of the installation folder (the Updater folder's parent):
// - X-new waits in the Updater folder to replace X;
// - X-old holds the content X had before the last replacement;
// - X-added (empty) says that the last replacement created X, which did not exist before;
// - X-old.pending and X-added.pending are one of those two, written before X is replaced
//   and renamed to its final name once the replacement is complete.
// Every step keeps the installed content and the new content in a file that the next run
// finds under a fixed name, so a process killed between any two steps loses nothing, and a
// "-new" name only ever holds new content. The Updater and Quillane change files through this
// class only while they hold the installation's lock (CInstallationLock), so neither ever
// takes the other's work in progress for a leftover.
//
// One update at a time: the record of the last update (CLastUpdate) names its files before
// the first of them is replaced, and only those files keep backups; a rollback undoes that
// update and nothing else, and while one is unfinished nothing is replaced.
class FileReplacer
{
public:
    // The steps of the replacement of one file, in their order.
    enum class Step {
        BackupCopied,      // the installed content (or an empty note) waits beside X-new under a
                           // temporary name
        BackupWritten,     // the installed content is saved as X-old.pending (or X-added.pending)
        Installed,         // X holds the new content
        NewRemoved,        // X-new is gone
        OtherBackupRemoved, // the X-added (or X-old) of an earlier replacement is gone
        BackupCommitted,   // X-old.pending is now X-old (or X-added.pending X-added)
        // The steps that undo a replacement whose backup could not be committed.
        NewRestored,       // X-new holds the new content again
        Undone,            // X is back as it was; the pending backup is gone
        // The steps of the rollback of one file.
        Restored,          // X holds the content of X-old again (and X-old is gone, where
                           // the two lie on one file system)
        OldRemoved,        // X-old is gone (a copy was put back: another file system)
        AddedRemoved,      // X, which the last replacement created, is gone
        AddedNoteRemoved,  // X-added is gone
        // Steps of both that tie the backups to one update.
        CopyWritten,       // a complete copy waits beside X under a temporary name
        UpdateRecorded,    // the record names the files of the update being replaced
        BackupRetired,     // an X-old or X-added that is not the last update's is gone
        TemporaryRemoved,  // a copy that a killed run left beside X is gone
        UpdateCompleted,   // the record says every file of the update is in place
        RollbackRecorded,  // the record holds the plan of the rollback under way
        NewDiscarded,      // X-new of the update being undone is gone
        RollbackCompleted, // the record is gone: the rollback is complete
    };

    static constexpr const char* kNewSuffix = "-new";
    static constexpr const char* kOldSuffix = "-old";
    static constexpr const char* kAddedSuffix = "-added";
    static constexpr const char* kPendingSuffix = ".pending";
    // The Updater's own executable: replaced by the main program once the Updater has ended.
    static constexpr const char* kUpdaterImage = "Updater";

    FileReplacer() = default;
    virtual ~FileReplacer() = default;

    // The names of dir's readable plain files (no links) ending in "-new", sorted by name.
    static void listNewFiles(const QString& dir, QStringList& out);
    // The same for "-old".
    static void listOldFiles(const QString& dir, QStringList& out);
    static bool hasNewFiles(const QString& dir);
    // True when dir holds a "-new" file other than the Updater's own executable.
    static bool hasPendingUpdate(const QString& dir);
    // True when the replacement of the last update was cut short and some of its files still
    // wait: the next replacement finishes that update before another one is taken up.
    static bool isUpdateUnfinished(const QString& dir);
    // True when a rollback was cut short: nothing is replaced until Quillane has finished it.
    static bool isRollbackUnfinished(const QString& dir);

    // Exchanges the contents (with their permission bits) of two files, or copies first to
    // second when only first exists. Both files keep their content when anything fails. On a
    // file system that can exchange two names in one step, that is how it is done.
    static bool swapFileContents(const QString& first, const QString& second);
    // swapFileContents, but only when both files exist.
    static bool swapFiles(const QString& first, const QString& second);
    // Replaces target by a complete copy of source in one step (a copy written beside target
    // and renamed over it); source stays as it is. The copy gets source's permission bits,
    // plus the execute bits of the target it replaces: an installed program stays executable.
    static bool installFile(const QString& source, const QString& target);

    // Replaces every waiting file X-new of dir (the Updater folder) into dir's parent folder,
    // keeping the installed content as X-old. The Updater's own executable is skipped. First
    // the record of the update names its files (together with those of an update cut short,
    // which this one finishes), and the backups of earlier updates go. A file whose
    // replacement fails stays waiting, and its X-old stays as it was. While a rollback is
    // unfinished nothing is replaced. Returns whether dir held any "-new" file; pFailed
    // receives the names X that could not be replaced.
    bool replaceNewFiles(const QString& dir, QStringList* pFailed = nullptr);
    // Undoes the last update: puts X-old back as X of dir's parent (the X-old is gone then)
    // and removes each X that an X-added says the update created, then the X-added, for the
    // files the record of the last update names; of an update cut short, only the files it
    // replaced, its files still waiting are removed. Without a record (an Updater that kept
    // none), every X-old and X-added is undone. The plan is recorded before the first step,
    // so a run cut short at any point and run again ends as an uninterrupted one. Returns
    // whether there was anything to undo; pFailed receives the names X that could not be
    // restored.
    bool rollbackOldFiles(const QString& dir, QStringList* pFailed = nullptr);
    // Called before another update is unpacked. When the record says the last update's
    // replacement is under way but none of its files waits any more (the run ended before it
    // could say so), or only files that a complete run could not replace, records it as
    // complete, without those files.
    void settleLastUpdate(const QString& dir);
    // Completes or undoes replacements that a killed process left between two steps.
    void finishInterrupted(const QString& dir);
    // True when a replacement was cut short after the last of its files had left its "-new"
    // name: a backup is still pending while its X-new is gone, or the record says the update
    // is being replaced while none of its files waits. No waiting file calls the replacement
    // again then; finishCutShort completes it.
    static bool isCutShort(const QString& dir);
    // Completes what isCutShort finds: commits the pending backups whose X-new is gone and
    // records the update as complete when none of its files waits. Only names in dir change
    // (unless a backup cannot take its name: that replacement is undone, as the replacement
    // would undo it, and its X-new waits again); files still waiting are left to the
    // replacement, which ends their program first. Nothing while a rollback is unfinished.
    // Returns whether there was anything to complete.
    bool finishCutShort(const QString& dir);
    // Removes the temporary files that a killed replacement or rollback (of the Updater or of
    // Quillane) left in dir, the Updater folder, and beside the files of the installation
    // folder, named as CTemporaryName names them: the record's rewrite; hidden copies of
    // waiting files ".X-new.zentrovia-temp.XXXXXX"; hidden copies ".X.zentrovia-temp.XXXXXX"
    // in dir of a file X that waits as X-new or that the record of an unfinished replacement
    // or rollback names (the Updater's own executable excepted: the main program copies it
    // under such a name), and beside X in the installation folder for the files that record
    // names. Only plain files, never a link or a folder; a name without the marker, such as a
    // user's ".X.backup", is never one of them. To be called only while holding the
    // installation's lock, so that no run of either program is making them. Returns the names removed (with "../" for those of the
    // installation folder).
    QStringList removeTemporaries(const QString& dir);
    // Whether removeTemporaries would find anything to remove.
    static bool hasTemporaries(const QString& dir);
    // The files removed since the last call that were not the programs' own records or
    // backups: the temporary files a killed run left, and the files of the installation
    // folder that a rollback or an undone replacement removed because the update had added
    // them. Names as removeTemporaries gives them, relative to dir (the Updater folder), for
    // the log.
    QStringList takeRemoved(const QString& dir);

protected:
    // Called after each step of a replacement or a rollback that changed a file.
    virtual void stepDone(Step step, const QString& strName);

private:
    bool replaceOne(const QString& dir, const QString& parent, const QString& strName);
    // Finishes the replacement of strName when its backup is pending; true when it was
    // complete (the backup is then committed). One that cannot be completed is undone.
    bool recoverPending(const QString& dir, const QString& parent, const QString& strName);
    // The last steps of a replacement whose X holds the new content: X-new goes and the
    // pending backup is committed; when either fails, the replacement is undone.
    bool completeReplacement(const QString& dir, const QString& parent, const QString& strName, bool bAdded);
    // Gives the pending backup its final name, the other kind of backup of an earlier
    // replacement going first; false when it cannot, an earlier X-added then kept.
    bool commitBackup(const QString& dir, const QString& strName, bool bAdded);
    // Puts X back from its pending backup, with X-new waiting again.
    bool undoReplacement(const QString& dir, const QString& parent, const QString& strName, bool bAdded);
    // Puts X-old back as X; false when X or X-old is not a plain file or a step failed.
    bool restoreOld(const QString& dir, const QString& parent, const QString& strName);
    // One step that removes path: folder, which held it, is synced and the step reported.
    bool removeStep(const QString& path, const QString& folder, Step step, const QString& strName);
    // installFile, with the copy reported as a step of its own before it is renamed over X.
    bool installStep(const QString& source, const QString& target, const QString& strName);
    // Records the update as complete when none of its files waits, or (bFailedToo) only
    // files that failed in a run that tried them all.
    void recordCompletion(const QString& dir, bool bFailedToo);
    // Removes the X-old and X-added files of dir whose X is not one of keep.
    void retireBackups(const QString& dir, const QStringList& keep);
    // A temporary file strFile of folder, left for the file strBase.
    struct Temporary
    {
        QString folder;
        QString strFile;
        QString strBase;
    };
    static QList<Temporary> findTemporaries(const QString& dir);
    // The copies ".X.zentrovia-temp.XXXXXX" of folder for the files X of names.
    static QList<Temporary> findCopies(const QString& folder, const QStringList& names);
    // Removes the copies that a killed run left in folder for the files of names; returns
    // the names of the copies removed.
    QStringList removeCopies(const QString& folder, const QStringList& names);

    QStringList m_removed; // the paths of the files for takeRemoved
};

#endif
