#include "clistmodelsubtype.h"

#include "cmodulemanager.h"
#include "paramgroup.h"

CListModelSubtype::CListModelSubtype(QObject* parent)
    : CListModel(parent)
{
    addRole("propName");
    if (!m_pManager)
        return;
    m_nRows = m_pManager->groupCount();
    connect(m_pManager, &CModuleManager::cacheParameterReady, this, &CListModelSubtype::onCacheParameterReady);
    connect(m_pManager, &CModuleManager::cacheParameterUpdate, this, [this] {
        if (m_pManager->groupCount() != m_nRows)
            onCacheParameterReady();
    });
}

int CListModelSubtype::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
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
    m_nRows = m_pManager ? m_pManager->groupCount() : 0;
    endResetModel();
}
