/*
 * Serves one named option list at a time, reading entries live from the manager but reporting a
 * row count fixed when the list was named. The list must be named before the current value is set,
 * because the value is looked up in that list.
 */
#include "clistmodelcombolist.h"

#include "cmodulemanager.h"
#include "templateinfo.h"

CListModelComboList::CListModelComboList(QObject* parent)
    : CListModel(parent)
{
    addRole("propName");
    addRole("propComment");
    if (m_pManager)
        m_nRows = m_pManager->comboListCount(m_strModuleId);
}

int CListModelComboList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

QVariant CListModelComboList::data(const QModelIndex& index, int role) const
{
    if (!isRowIndex(index))
        return QVariant();
    switch (roleIndex(role)) {
    case 0:
        return m_pManager->comboListItem(m_strModuleId, index.row()).strName;
    case 1:
        return m_pManager->comboListItem(m_strModuleId, index.row()).strComment;
    default:
        return QVariant();
    }
}

void CListModelComboList::setModuleId(QString strModuleId)
{
    // Name and row count change together inside the reset, so a view never pairs the new list with
    // the old length.
    beginResetModel();
    m_strModuleId = strModuleId;
    m_nRows = m_pManager ? m_pManager->comboListCount(m_strModuleId) : 0;
    endResetModel();
}

void CListModelComboList::setCurItemText(QString strText)
{
    if (m_strModuleId.isEmpty() || !m_pManager)
        return;
    // Found by the option the value stands for, never by comparing the row's translated text
    // with the list's: the two may translate one option differently.
    const int nIndex = m_pManager->comboListIndexOf(m_strModuleId, strText);
    // Views are notified only when the index really moves, including a move to -1 when the value
    // matches no choice.
    if (nIndex != m_nCurIndex) {
        m_nCurIndex = nIndex;
        emit curIndexChanged();
    }
}
