#ifndef CTEMPORARYNAME_H
#define CTEMPORARYNAME_H

#include <QString>

// The names of the temporary files that the Updater and Quillane make, which a later run
// removes when a killed run left them:
// - ".X.zentrovia-temp.XXXXXX", a complete copy of a file X (or the new content of X, or its
//   backup) written beside where it is to be renamed to;
// - "R.zentrovia-temp.XXXXXX", the rewrite of one of the programs' own files R of the Updater
//   folder (a record, the configuration, the log), renamed over R once written whole.
// XXXXXX stands for the six letters or digits that make the name unique. The marker tells
// them apart from the copies that a user keeps beside a file (".X.backup", ".X.240105") and
// from the temporary names of other programs: a clean-up never takes one of those for its
// own. Names of this shape that an earlier Updater made without the marker are left alone,
// since nothing tells them from a user's copy.
class CTemporaryName
{
public:
    static constexpr const char* kMarker = "zentrovia-temp";

    // The template (for QTemporaryFile) of a copy of strBase in folder.
    static QString copyTemplate(const QString& folder, const QString& strBase);
    // The template of the rewrite of the file strPath, beside it.
    static QString rewriteTemplate(const QString& strPath);

    // X, when strFile is the name of a copy of X; empty otherwise.
    static QString copyOf(const QString& strFile);
    // R, when strFile is the name of a rewrite of R; empty otherwise.
    static QString rewriteOf(const QString& strFile);
};

#endif
