#include "joinedcodes.h"

#include <QJsonValue>
#include <QVariant>

QStringList JoinedCodes::split(const QJsonObject& reply, const QString& strKey)
{
    const QJsonValue value = reply.value(strKey);
    if (!value.isString())
        return QStringList();
    return value.toString().split(QLatin1Char('|'));
}

QString JoinedCodes::join(const QStringList& codes)
{
    QString strJoined;
    for (const QString& strCode : codes)
        strJoined += strCode + QLatin1Char('|');
    while (strJoined.endsWith(QLatin1Char('|')))
        strJoined.chop(1);
    return strJoined;
}

int JoinedCodes::entryTemplateId(const QJsonObject& entry)
{
    // The upload sends the id as an unsigned decimal text; the cast gives back the record's id.
    return int(entry.value(QStringLiteral("id")).toVariant().toLongLong());
}

QStringList JoinedCodes::read(int nTemplateId, const QJsonObject& reply, const QString& strKey,
                              int nShown)
{
    const QStringList parts = split(reply, strKey);
    QStringList codes;
    for (int p = 0; p < nShown; ++p)
        codes << parts.value(p);
    const QPair<int, QString> key(nTemplateId, strKey);
    if (nTemplateId != 0 && parts.size() > nShown)
        m_tails.insert(key, parts.mid(nShown));
    else
        m_tails.remove(key);
    return codes;
}

bool JoinedCodes::write(QJsonObject& entry, const QString& strKey, const std::vector<Param>& edited,
                        const std::vector<Param>& stored, size_t nFirst, size_t nCount,
                        const int* pPositions) const
{
    if (nCount == 0 || edited.size() < nFirst + nCount)
        return false;
    bool bChanged = false;
    for (size_t i = nFirst; i < nFirst + nCount && !bChanged; ++i)
        bChanged = i >= stored.size() || edited[i].strValue != stored[i].strValue;
    if (!bChanged)
        return false;

    QStringList codes;
    for (size_t i = 0; i < nCount; ++i) {
        const int nPosition = pPositions ? pPositions[i] : int(i);
        while (codes.size() <= nPosition)
            codes << QString();
        codes[nPosition] = edited[nFirst + i].strValue;
    }
    codes += tail(entryTemplateId(entry), strKey);
    entry.insert(strKey, join(codes));
    return true;
}

QStringList JoinedCodes::tail(int nTemplateId, const QString& strKey) const
{
    if (nTemplateId == 0)
        return QStringList();
    return m_tails.value(qMakePair(nTemplateId, strKey));
}
