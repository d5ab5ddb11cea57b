/*
 * Finds the application's manager once, at construction, and gives derived models a role table and
 * an index check, so the manager must already exist when a model is made.
 */
#include "clistmodel.h"

#include "cmainapp.h"

#include <QDebug>

CListModel::CListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_pApp(dynamic_cast<CMainApp*>(QCoreApplication::instance()))
    , m_pManager(m_pApp ? m_pApp->moduleManager() : nullptr)
{
    if (!m_pManager)
        qWarning() << "list model created without the main program's manager; it stays empty";
}

QHash<int, QByteArray> CListModel::roleNames() const
{
    return m_roleNames;
}

void CListModel::addRole(const QByteArray& name)
{
    // The size before the insertion is the next free number, so roles stay contiguous and
    // roleIndex() can subtract Qt::UserRole to get the position.
    m_roleNames.insert(Qt::UserRole + m_roleNames.size(), name);
}

int CListModel::roleIndex(int nRole) const
{
    return m_roleNames.contains(nRole) ? nRole - Qt::UserRole : -1;
}

bool CListModel::isRowIndex(const QModelIndex& index) const
{
    return m_pManager && index.isValid() && index.model() == this && index.row() >= 0
        && index.column() == 0 && !index.parent().isValid();
}
