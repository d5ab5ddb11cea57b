/*
 * Strips credentials from text bound for a log in two ways: by pattern, for what looks like an
 * address or a query item, and by value, for strings collected beforehand. The pattern functions
 * are static and need no setup. Removal by value covers only what addSecretsOf has registered, so
 * it must run before text about that address is scrubbed. Escaping control characters is a
 * separate pass, which line() applies last.
 */
#include "logscrubber.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

bool isSecretName(const QString& strName)
{
    // Decoded first, so an escaped spelling such as "pass%77ord" matches too; a name only has to
    // contain the word, as "access_token" does.
    const QString strLower = QUrl::fromPercentEncoding(strName.toUtf8()).toLower();
    return strLower.contains(QLatin1String("password")) || strLower.contains(QLatin1String("token"));
}

// An address: a scheme, "://", then everything up to a blank, a quote or an angle bracket.
const QRegularExpression& addressPattern()
{
    static const QRegularExpression s_pattern(
        QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]*"));
    return s_pattern;
}

// The user-info of an address: from "://" up to the last "@" before the path.
const QRegularExpression& userInfoPattern()
{
    // The greedy match runs to the last "@", so a password holding one goes whole:
    // "://u:p@ss@host" becomes "://host".
    static const QRegularExpression s_pattern(QStringLiteral("(://)[^/?#]*@"));
    return s_pattern;
}

// A query item whose name holds "password" or "token", also outside a well-formed address.
const QRegularExpression& secretItemPattern()
{
    static const QRegularExpression s_pattern(
        QStringLiteral("([?&;][^=&#\\s]*(?:password|token)[^=&#\\s]*=)[^&#\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    return s_pattern;
}

} // namespace

QString LogScrubber::loggableUrl(const QUrl& url)
{
    QUrl clean(url);
    clean.setUserInfo(QString());
    if (url.hasQuery()) {
        QStringList items;
        const QUrlQuery query(url);
        // Names and values stay encoded, so a "%26" inside a value cannot turn into a separator
        // when the items are joined again.
        for (const auto& item : query.queryItems(QUrl::FullyEncoded))
            items << item.first + QLatin1Char('=') + (isSecretName(item.first) ? QString() : item.second);
        clean.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return clean.toString();
}

QString LogScrubber::scrubUrls(const QString& text)
{
    QString result;
    int nAt = 0;
    auto it = addressPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += text.midRef(nAt, match.capturedStart() - nAt);
        QString strAddress = match.captured();
        strAddress.replace(userInfoPattern(), QStringLiteral("\\1"));
        result += strAddress;
        nAt = match.capturedEnd();
    }
    result += text.midRef(nAt);
    // Runs over the whole text, not just the addresses found: "?id=7&Token=abc" becomes
    // "?id=7&Token=" even without a scheme.
    result.replace(secretItemPattern(), QStringLiteral("\\1"));
    return result;
}

QString LogScrubber::printable(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Two hex digits are a minimum width: 0x1B gives "\x1b", U+2028 gives "\x2028".
        const ushort n = c.unicode();
        if (n == '\n')
            result += QLatin1String("\\n");
        else if (n == '\r')
            result += QLatin1String("\\r");
        else if (n == '\t')
            result += QLatin1String("\\t");
        else if (n < 0x20 || n == 0x7F || (n >= 0x80 && n < 0xA0) || n == 0x2028 || n == 0x2029)
            result += QStringLiteral("\\x%1").arg(n, 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

void LogScrubber::addSecretsOf(const QString& strUrl)
{
    const QUrl url(strUrl, QUrl::TolerantMode);
    QStringList values;
    // The user name alone is no secret, and taking it out of every text would garble them.
    if (!url.password().isEmpty()) {
        // Both spellings are kept because a text may quote either: "p%40x" also appears as "p@x".
        values << url.userInfo(QUrl::FullyEncoded) << url.userInfo(QUrl::PrettyDecoded)
               << url.password(QUrl::FullyDecoded) << url.password(QUrl::FullyEncoded);
    }
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (!isSecretName(item.first))
            continue;
        values << item.second;
        values << QUrl::fromPercentEncoding(item.second.toUtf8());
        // "+" is replaced before decoding, so an escaped plus survives: "a+b%2Bc" gives "a b+c".
        values << QUrl::fromPercentEncoding(QByteArray(item.second.toUtf8()).replace('+', ' '));
    }
    for (const QString& strValue : qAsConst(values)) {
        if (!strValue.isEmpty() && !m_secrets.contains(strValue))
            m_secrets << strValue;
    }
    // Longer first, so a secret that holds another is taken out whole.
    std::sort(m_secrets.begin(), m_secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString LogScrubber::scrub(const QString& text) const
{
    QString result = scrubUrls(text);
    // Relies on the longest-first order that addSecretsOf leaves: removing "abc" before "abcdef"
    // would leave "def" behind.
    for (const QString& strSecret : m_secrets)
        result.remove(strSecret);
    return result;
}
