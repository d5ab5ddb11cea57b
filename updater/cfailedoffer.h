#ifndef CFAILEDOFFER_H
#define CFAILEDOFFER_H

#include <QString>
#include <QStringList>

// The offer (version and archive checksum) whose archive could not be unpacked, kept in
// "unpackFailed.conf" of the Updater folder. The same archive would fail again, so that
// offer is not taken up again: the main program is not asked to quit for it at every start.
// A different version or archive is taken up as usual. The offer is recorded before its
// unpacking starts and cleared when the unpacking completes, so a run that dies while it
// unpacks counts as a failure too. Before the unpacking gives its files their "-new" names,
// one after the other, the record names them: a run that died in between left a part of a
// set, which the next run removes (CLeftovers) rather than swap it in.
class CFailedOffer
{
public:
    static bool matches(const QString& dir, quint32 nVersion, quint32 nHash);
    // Records the offer with the reason and the "-new" files about to be named; false when the
    // file could not be written.
    static bool record(const QString& dir, quint32 nVersion, quint32 nHash, const QString& strReason,
                       const QStringList& namedFiles = QStringList());
    static void clear(const QString& dir);
    // The reason recorded with the offer.
    static QString reason(const QString& dir);
    // The "-new" files (names in dir) that an unpacking was naming when its run ended.
    static QStringList namedFiles(const QString& dir);

private:
    static QString path(const QString& dir);
};

#endif
