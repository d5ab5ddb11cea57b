#ifndef PAGETEST_H
#define PAGETEST_H

// Small helpers for the device page tests: build a page from a reply, edit it the way the
// manager does (the first row of the group with the label), and write it back as the upload
// does (an entry that already holds "id" and "name").

#include "cmodule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace pagetest {

inline QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A joined value of the codes "<prefix>0" to "<prefix>n-1".
inline QString codes(const QString& strPrefix, int nCount)
{
    QStringList parts;
    for (int i = 0; i < nCount; ++i)
        parts << strPrefix + QString::number(i);
    return parts.join(QLatin1Char('|'));
}

inline Template build(CModule& module, int nId, const QJsonObject& reply)
{
    Template tmpl;
    tmpl.nId = nId;
    tmpl.strName = reply.value(QStringLiteral("name")).toString();
    module.buildParamGroups(tmpl, reply);
    return tmpl;
}

inline QStringList labels(const ParamGroup& group)
{
    QStringList list;
    for (const Param& row : group.params)
        list << row.strLabel;
    return list;
}

inline QStringList values(const ParamGroup& group)
{
    QStringList list;
    for (const Param& row : group.params)
        list << row.strValue;
    return list;
}

inline QList<int> groupSizes(const Template& tmpl)
{
    QList<int> sizes;
    for (const ParamGroup& group : tmpl.groups)
        sizes << int(group.params.size());
    return sizes;
}

// Sets the value of the first row of the group that bears the label; false when none does.
inline bool edit(Template& tmpl, size_t nGroup, const QString& strLabel, const QString& strValue)
{
    if (nGroup >= tmpl.groups.size())
        return false;
    for (Param& row : tmpl.groups[nGroup].params) {
        if (row.strLabel == strLabel) {
            row.strValue = strValue;
            return true;
        }
    }
    return false;
}

// Edits given as "group/label=value", applied in order.
inline bool applyEdits(Template& tmpl, const QStringList& edits)
{
    for (const QString& strEdit : edits) {
        const int nSlash = strEdit.indexOf(QLatin1Char('/'));
        const int nEquals = strEdit.indexOf(QLatin1Char('='), nSlash);
        if (nSlash < 0 || nEquals < 0)
            return false;
        if (!edit(tmpl, size_t(strEdit.left(nSlash).toInt()), strEdit.mid(nSlash + 1, nEquals - nSlash - 1),
                  strEdit.mid(nEquals + 1)))
            return false;
    }
    return true;
}

struct Written
{
    bool bWrote = false;
    QJsonObject keys; // what writeParams put into the entry besides "id" and "name"
};

inline Written writePage(CModule& module, const Template& edited, const std::vector<ParamGroup>& stored)
{
    QJsonObject entry{{"id", QString::number(uint(edited.nId))}, {"name", edited.strName}};
    Written written;
    written.bWrote = module.writeParams(entry, edited.groups, stored, QString(), false);
    entry.remove(QStringLiteral("id"));
    entry.remove(QStringLiteral("name"));
    written.keys = entry;
    return written;
}

} // namespace pagetest

#endif
