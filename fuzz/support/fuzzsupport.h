#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target needs around the function it feeds: a private place for files,
// quiet Qt messages and a way to report a broken property.
namespace FuzzSupport
{

// Drops Qt's messages: the parsers write a debug line for most malformed inputs, which
// would slow the run down and bury libFuzzer's report. ZENTRO_FUZZ_VERBOSE=1 keeps them.
void quietQt();

// A folder of the process's own, removed at a normal exit. XDG_DATA_HOME and
// XDG_CONFIG_HOME point into it from the first call on, so no target reads or writes the
// user's settings, password key or commit log. Call it before any application object.
QString workspace();

// Ends the process unless it runs inside the private namespaces of tests/support/netns-run.
// Targets that bind the programs' ports or whose objects send discovery datagrams must never
// reach a real network.
void requirePrivateNetwork(const char* pszTarget);

// Writes the bytes as the whole file; false when it cannot.
bool writeFile(const QString& strPath, const QByteArray& data);

// The input as a byte array (a deep copy: the parsers may keep it).
QByteArray bytes(const std::uint8_t* pData, std::size_t nSize);

// The input cut at every separator, for targets whose input is a sequence of messages.
QList<QByteArray> split(const QByteArray& input, const QByteArray& separator);

// The separator of such sequences: a line holding two tildes.
inline QByteArray messageSeparator()
{
    return QByteArrayLiteral("\n~~\n");
}

// Reports a broken property and ends the process as a crash, so that libFuzzer keeps the
// input as the reproducer.
[[noreturn]] void fail(const char* pszWhat, const QString& strDetail = QString());

} // namespace FuzzSupport

#endif
