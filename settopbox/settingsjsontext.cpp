/*
 * Writes a JSON object as UTF-8 text in one growing buffer and parses it once at the end. The
 * constructor puts down the opening brace, each append adds a member with a trailing comma, and
 * object() turns the last comma into the closing brace before parsing. Writers ask reserve() for
 * room, fill it, then advance m_nSize, which marks where the next byte goes.
 */
#include "settingsjsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstring>

namespace {

const char kHexDigits[] = "0123456789abcdef";

char* writeEscape(char* pOut, char16_t c)
{
    *pOut++ = '\\';
    *pOut++ = 'u';
    *pOut++ = kHexDigits[(c >> 12) & 0xF];
    *pOut++ = kHexDigits[(c >> 8) & 0xF];
    *pOut++ = kHexDigits[(c >> 4) & 0xF];
    *pOut++ = kHexDigits[c & 0xF];
    return pOut;
}

} // namespace

SettingsJsonText::SettingsJsonText(int nReserve)
{
    // The minimum of 16 leaves room for the brace even when nReserve is zero or negative.
    m_buffer.resize(qMax(nReserve, 16));
    m_buffer[0] = '{';
    m_nSize = 1;
}

// The pointer holds only until the next call, since a resize may move the buffer; m_nSize is left
// for the caller to advance.
char* SettingsJsonText::reserve(int n)
{
    if (m_buffer.size() - m_nSize < n)
        m_buffer.resize(qMax(m_buffer.size() * 2, m_nSize + n));
    return m_buffer.data() + m_nSize;
}

void SettingsJsonText::appendBytes(const char* pBytes, int n)
{
    std::memcpy(reserve(n), pBytes, size_t(n));
    m_nSize += n;
}

void SettingsJsonText::appendMember(QStringView key, QStringView value)
{
    appendString(key);
    appendBytes(":", 1);
    appendString(value);
    appendBytes(",", 1);
}

void SettingsJsonText::appendMember(QStringView key, const QJsonValue& value)
{
    if (value.isString()) {
        appendMember(key, QStringView(value.toString()));
        return;
    }
    // Other values come from an object a caller filled; the JSON writer knows them all.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    appendString(key);
    appendBytes(":", 1);
    // The value was wrapped in an array, so 5 comes out as "[5]"; dropping the first and last byte
    // leaves "5".
    appendBytes(array.constData() + 1, array.size() - 2);
    appendBytes(",", 1);
}

void SettingsJsonText::appendWritten(const QByteArray& member)
{
    appendBytes(member.constData(), member.size());
}

QJsonObject SettingsJsonText::object()
{
    // With no members the last byte is the brace, which stays, giving "{}".
    if (m_buffer[m_nSize - 1] == ',')
        --m_nSize;
    appendBytes("}", 1);
    return QJsonDocument::fromJson(QByteArray::fromRawData(m_buffer.constData(), m_nSize)).object();
}

QByteArray SettingsJsonText::member(QStringView key, QStringView value)
{
    // The 8 covers four quotes, colon, comma and opening brace, so the buffer need not grow.
    SettingsJsonText text(int(key.size() + value.size()) * 6 + 8);
    text.appendMember(key, value);
    // Skips the brace but keeps the comma, so the piece fits after any other member.
    return QByteArray(text.m_buffer.constData() + 1, text.m_nSize - 1);
}

void SettingsJsonText::appendString(QStringView text)
{
    // At most six bytes for a UTF-16 unit (an escape), and the two quotes.
    char* const pStart = reserve(int(text.size()) * 6 + 2);
    char* pOut = pStart;
    *pOut++ = '"';
    const char16_t* p = text.utf16();
    const char16_t* const pEnd = p + text.size();
    while (p < pEnd) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *pOut++ = char(c);
            } else if (c == u'"' || c == u'\\') {
                *pOut++ = '\\';
                *pOut++ = char(c);
            } else {
                pOut = writeEscape(pOut, c);
            }
        } else if (c < 0x800) {
            *pOut++ = char(0xC0 | (c >> 6));
            *pOut++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < pEnd && QChar::isLowSurrogate(*p)) {
            // Consumes the low half too: D83D DE00 becomes F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *pOut++ = char(0xF0 | (u >> 18));
            *pOut++ = char(0x80 | ((u >> 12) & 0x3F));
            *pOut++ = char(0x80 | ((u >> 6) & 0x3F));
            *pOut++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            pOut = writeEscape(pOut, c);
        } else {
            *pOut++ = char(0xE0 | (c >> 12));
            *pOut++ = char(0x80 | ((c >> 6) & 0x3F));
            *pOut++ = char(0x80 | (c & 0x3F));
        }
    }
    *pOut++ = '"';
    m_nSize += int(pOut - pStart);
}
