#ifndef JOINEDCODES_H
#define JOINEDCODES_H

#include "param.h"

#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

// The joined values of the controller and effector pages: one JSON string per key whose
// "|"-separated parts are device codes by position, position 0 first.
//
// A page shows a fixed number of positions of each key. The cloud may hold more parts than
// that (devices of another generation use more codes); those parts are remembered per
// template and key when the page is built and put back after the shown positions when the
// key is written, so that saving a page never drops codes the operator could not see.
class JoinedCodes
{
public:
    // The reply's value of the key split on "|", empty parts kept; a missing key or a value
    // that is not a string has no parts.
    static QStringList split(const QJsonObject& reply, const QString& strKey);
    // Codes by position to one text: each code followed by "|", then every "|" at the end
    // removed, so inner empty positions stay and trailing ones vanish.
    static QString join(const QStringList& codes);
    // The template an upload entry belongs to: its "id" (0 for a template the cloud does not
    // know yet, which has nothing remembered).
    static int entryTemplateId(const QJsonObject& entry);

    // The codes of positions 0 to nShown - 1 of the key (a position beyond the value reads as
    // ""); the parts after them are remembered for the template.
    QStringList read(int nTemplateId, const QJsonObject& reply, const QString& strKey, int nShown);

    // Writes the key into the upload entry when rows nFirst to nFirst + nCount - 1 of edited
    // differ from the same rows of stored (a row that stored lacks counts as changed). Row
    // nFirst + i holds position pPositions[i], or position i without a position table. The
    // remembered parts of the entry's template follow the shown positions. True when written;
    // nothing is written when edited lacks the rows.
    bool write(QJsonObject& entry, const QString& strKey, const std::vector<Param>& edited,
               const std::vector<Param>& stored, size_t nFirst, size_t nCount,
               const int* pPositions = nullptr) const;

    // The parts beyond the shown positions of the key, as last read for the template.
    QStringList tail(int nTemplateId, const QString& strKey) const;

private:
    QHash<QPair<int, QString>, QStringList> m_tails;
};

#endif
