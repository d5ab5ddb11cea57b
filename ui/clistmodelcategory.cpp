/*
 * Presents the manager's templates as rows and passes its change signals on to the views. The
 * constructor registers the roles and connects the signals; after that each read goes straight to
 * the manager, so no copy can go stale. Rows asked for by number are checked against the manager's
 * current count first.
 */
#include "clistmodelcategory.h"

#include "cmodulemanager.h"
#include "template.h"

CListModelCategory::CListModelCategory(QObject* parent)
    : CListModel(parent)
{
    // The order of these calls fixes the case numbers in data(): "propName" is 0 and "diskSize" is
    // 4. Insert or move a role only together with its case.
    addRole("propName");
    addRole("propReadOnly");
    addRole("propComment");
    addRole("stbVersion");
    addRole("diskSize");

    if (!m_pManager)
        return;
    connect(m_pManager, &CModuleManager::cacheTemplatesReady, this, &CListModelCategory::onCacheTemplatesReady);
    connect(m_pManager, &CModuleManager::templateAppend, this, &CListModelCategory::onTemplateAppend);
    connect(m_pManager, &CModuleManager::templateRemove, this, &CListModelCategory::onTemplateRemove);
    connect(m_pManager, &CModuleManager::templateUpdate, this, &CListModelCategory::onTemplateUpdate);
}

int CListModelCategory::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_pManager)
        return 0;
    return m_pManager->templateCount();
}

QVariant CListModelCategory::data(const QModelIndex& index, int role) const
{
    if (!isRowIndex(index))
        return QVariant();
    const Template& tmpl = m_pManager->templateAt(index.row());
    switch (roleIndex(role)) {
    case 0:
        return tmpl.strName;
    case 1:
        return tmpl.bReadOnly;
    case 2:
        return tmpl.strComment.section(QLatin1Char('|'), 0, 0);
    case 3:
        return tmpl.strComment.section(QLatin1Char('|'), 1, 1);
    case 4:
        return diskSizeOf(tmpl.strComment);
    default:
        return QVariant();
    }
}

QString CListModelCategory::accountAt(int nRow) const
{
    if (!m_pManager || nRow < 0 || nRow >= m_pManager->templateCount())
        return QString();
    // The cast keeps an id from being written with a minus sign.
    return QString::number(unsigned(m_pManager->templateAt(nRow).nId));
}

QString CListModelCategory::macAt(int nRow) const
{
    if (!m_pManager || nRow < 0 || nRow >= m_pManager->templateCount())
        return QString();
    // Searches the groups in order and returns the first "mac" parameter, even when its value is
    // empty.
    for (const ParamGroup& group : m_pManager->templateAt(nRow).groups) {
        for (const Param& param : group.params) {
            if (param.strTag == QLatin1String("mac"))
                return param.strValue;
        }
    }
    return QString();
}

bool CListModelCategory::isOfflineAt(int nRow) const
{
    if (!m_pManager || nRow < 0 || nRow >= m_pManager->templateCount())
        return false;
    return m_pManager->templateAt(nRow).isOffline();
}

QString CListModelCategory::diskSizeOf(const QString& strComment)
{
    const QStringList parts = strComment.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return QStringLiteral("0");
    QString strSize = parts.at(2);
    // Drops the last character whatever it is, so "500G" becomes "500"; an empty third part stays
    // empty.
    strSize.chop(1);
    return strSize;
}

void CListModelCategory::onCacheTemplatesReady()
{
    // The whole list may differ, so a reset makes the views ask for the row count and every row
    // again.
    beginResetModel();
    endResetModel();
}

// The manager has already changed its list when it tells: the announcements below only name
// the row, and a row the list cannot have is not announced.
void CListModelCategory::onTemplateAppend(int nIndex)
{
    if (nIndex < 0 || nIndex >= rowCount())
        return;
    beginInsertRows(QModelIndex(), nIndex, nIndex);
    endInsertRows();
}

void CListModelCategory::onTemplateRemove(int nIndex)
{
    // The count is already one lower here, so an index equal to it is valid: removing the last of
    // three rows arrives as index 2 with a count of 2.
    if (nIndex < 0 || nIndex > rowCount())
        return;
    beginRemoveRows(QModelIndex(), nIndex, nIndex);
    endRemoveRows();
}

void CListModelCategory::onTemplateUpdate(int nIndex)
{
    if (nIndex < 0 || nIndex >= rowCount())
        return;
    const QModelIndex row = index(nIndex, 0);
    emit dataChanged(row, row, {Qt::UserRole});
}
