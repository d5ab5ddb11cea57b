#ifndef CLISTMODELCOMBOLIST_H
#define CLISTMODELCOMBOLIST_H

#include "clistmodel.h"

// The choices of one option list, for the parameter page's drop-down. The drop-down names
// the list and the current value each time it opens.
class CListModelComboList : public CListModel
{
    Q_OBJECT
    Q_PROPERTY(int curIndex READ curIndex NOTIFY curIndexChanged)

public:
    explicit CListModelComboList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The choice that matches the current value; -1 when none does.
    int curIndex() const { return m_nCurIndex; }

    Q_INVOKABLE void setModuleId(QString strModuleId);
    Q_INVOKABLE void setCurItemText(QString strText);

signals:
    void curIndexChanged();

private:
    QString m_strModuleId; // the option list's name
    int m_nCurIndex = -1;
    // The entries the views were last told of. The list's length may change while it is
    // shown (venue data brings other lights, a login another grade): the views see it
    // the next time the list is named.
    int m_nRows = 0;
};

#endif
