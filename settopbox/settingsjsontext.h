#ifndef SETTINGSJSONTEXT_H
#define SETTINGSJSONTEXT_H

#include <QByteArray>
#include <QJsonObject>
#include <QStringView>

class QJsonValue;

// Builds an object of settings in one go: the members are written as JSON text, which the
// JSON reader turns into an object with a single sort. Inserting the keys of a box's
// settings one by one costs a search and a move of the object's storage per key, several
// times as much. Each key must be written once: of a key written twice, the reader keeps
// either value.
class SettingsJsonText
{
public:
    // nReserve: the expected length of the text in bytes.
    explicit SettingsJsonText(int nReserve);

    void appendMember(QStringView key, QStringView value);
    void appendMember(QStringView key, const QJsonValue& value);
    // A member as member() wrote it.
    void appendWritten(const QByteArray& member);
    // The object of the members; the text is complete then, nothing more may be appended.
    QJsonObject object();

    // The text of one member with a string value, for appendWritten.
    static QByteArray member(QStringView key, QStringView value);

private:
    // Room for n more bytes.
    char* reserve(int n);
    void appendBytes(const char* pBytes, int n);
    // The text as a JSON string: UTF-8 with the escapes JSON needs. A lone surrogate is
    // written as an escape, which the reader keeps as it stands.
    void appendString(QStringView text);

    QByteArray m_buffer; // the text is its first m_nSize bytes
    int m_nSize = 0;
};

#endif
