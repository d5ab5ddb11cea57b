#ifndef CLISTMODEL_H
#define CLISTMODEL_H

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

class CMainApp;
class CModuleManager;

// Base of the list models that show the manager's data to the QML pages. A model keeps no
// copy of that data: every data() request reads the manager's accessors, and the model
// learns of changes only through the manager's signals.
class CListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CListModel(QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    // Appends a role; numbers start at Qt::UserRole in the order of the calls.
    void addRole(const QByteArray& name);
    // The role's position in the model's table (0 for Qt::UserRole), -1 for any other role.
    int roleIndex(int nRole) const;
    // A row the manager may be asked about: a valid index of this model without a parent.
    bool isRowIndex(const QModelIndex& index) const;

    // Both are null when the running application is not the main program's, so a model
    // made elsewhere (a QML tool, a test without the application object) is empty.
    CMainApp* m_pApp;
    CModuleManager* m_pManager;
    QHash<int, QByteArray> m_roleNames;
};

#endif
