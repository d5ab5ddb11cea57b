#include "clistmodelsubtype.h"

#include "cmodulemanager.h"
#include "paramgroup.h"

CListModelSubtype::CListModelSubtype(QObject* parent)
    : CListModel(parent)
{
    addRole("propName");
    if (m_pManager)
        connect(m_pManager, &CModuleManager::cacheParameterReady, this, &CListModelSubtype::onCacheParameterReady);
}

int CListModelSubtype::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_pManager)
        return 0;
    return m_pManager->groupCount();
}

QVariant CListModelSubtype::data(const QModelIndex& index, int role) const
{
    if (!isRowIndex(index) || roleIndex(role) != 0)
        return QVariant();
    return m_pManager->groupAt(index.row()).strTitle;
}

void CListModelSubtype::onCacheParameterReady()
{
    beginResetModel();
    endResetModel();
}
