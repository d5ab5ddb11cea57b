#ifndef CLISTMODELSUBTYPE_H
#define CLISTMODELSUBTYPE_H

#include "clistmodel.h"

// The group tabs of the current template. The tabs are reset whenever the template's page
// is rebuilt, and also when another template is selected whose page has another number of
// groups (none while it loads).
class CListModelSubtype : public CListModel
{
    Q_OBJECT

public:
    explicit CListModelSubtype(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

public slots:
    void onCacheParameterReady();

private:
    // The tabs the views were last told of: the count changes only with a reset.
    int m_nRows = 0;
};

#endif
