#ifndef ZIP_H
#define ZIP_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class ZipResponse;

// Archive operations on a thread of Qt's global pool, with libzip: entries are read and
// written piece by piece, so memory stays the same whatever their sizes.
// Each operation returns at once with the response through which it reports, and starts
// once the caller's event loop runs again (so the caller connects to the response first);
// the caller owns the response.
class Zip
{
public:
    // Called, on the extraction's thread, with the names of the "-new" files once every file
    // is extracted and before they are given those names; false fails the extraction.
    using NamingHook = std::function<bool(const QStringList& names)>;

    // Unpacks every file of the archive zip into dir under its name followed by "-new"; the
    // archive is deleted afterwards, whatever the result. The archive must hold plain files
    // at its top level: a truncated or damaged archive, an entry inside a folder and an entry
    // name that could lead elsewhere fail the whole extraction, and then no "-new" file of
    // it is left behind. Folder and link entries produce nothing. The files get their names
    // one after the other: beforeNaming lets the caller record them first, so that the part
    // of a set that a killed process named can be told from a complete one.
    static ZipResponse* decompressionAsync(const QString& zip, const QString& dir,
                                           const NamingHook& beforeNaming = NamingHook());
    // Creates zip from the listed files, each stored under its path relative to dir.
    static ZipResponse* compressAsync(const QString& dir, const QStringList& files, const QString& zip);
    // Creates an empty archive.
    static ZipResponse* compressAsync(const QString& dir, const QString& zip);

    // The extraction itself, run by the calling thread with a few helper threads that
    // stream entries side by side, reporting progress to pResponse when given; the archive
    // is left in place. Returns why it failed, or an empty text. Every
    // name must be UTF-8, as the local 8-bit codec that decompressionAsync sets reads it.
    static QString decompress(const QString& zip, const QString& dir, ZipResponse* pResponse = nullptr,
                              const NamingHook& beforeNaming = NamingHook());
    // Whether an entry name as stored in the archive is one the extraction accepts: not
    // empty, relative, not hidden, without "\" or NUL, without "." or ".." elements or empty
    // elements (a folder's name ends with one "/").
    static bool isSafeEntryName(const QByteArray& name, bool bFolder);
};

#endif
