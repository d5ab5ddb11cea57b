#ifndef CLISTMODELSUBTYPE_H
#define CLISTMODELSUBTYPE_H

#include "clistmodel.h"

// The group tabs of the current template.
class CListModelSubtype : public CListModel
{
    Q_OBJECT

public:
    explicit CListModelSubtype(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

public slots:
    void onCacheParameterReady();
};

#endif
