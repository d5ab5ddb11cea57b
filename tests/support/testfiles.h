#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>

// Small helpers for tests that work on real files.
namespace TestFiles {

// The file's whole content; "<missing>" when it cannot be read, so a missing file never
// passes for an empty one.
QByteArray read(const QString& strPath);
// Writes data as the file's whole content.
bool write(const QString& strPath, const QByteArray& data);
// The update server's archive checksum (CRC-32/JAMCRC), computed bit by bit, independently
// of the Updater's table.
quint32 jamcrc(const QByteArray& data);

} // namespace TestFiles

#endif
