#ifndef CLISTMODELCATEGORY_H
#define CLISTMODELCATEGORY_H

#include "clistmodel.h"

// The template list of the open module. A set-top box keeps its address, software version
// and disk size in the template's comment, "|"-separated; the list shows them apart.
class CListModelCategory : public CListModel
{
    Q_OBJECT

public:
    explicit CListModelCategory(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A set-top box row's cloud account (the template's id) and hardware address (its
    // page's "mac" row, "" until the page has loaded); "" for a row the list does not have.
    // The device information dialog reads them for the row it was opened for.
    Q_INVOKABLE QString accountAt(int nRow) const;
    Q_INVOKABLE QString macAt(int nRow) const;
    // Whether the row's box is offline, by the same test the manager counts hidden boxes
    // with; false for a row the list does not have.
    Q_INVOKABLE bool isOfflineAt(int nRow) const;

    // The disk size as the list shows it: the comment's third part without its unit letter,
    // "0" when the comment has no third part.
    static QString diskSizeOf(const QString& strComment);

public slots:
    void onCacheTemplatesReady();
    void onTemplateAppend(int nIndex);
    void onTemplateRemove(int nIndex);
    void onTemplateUpdate(int nIndex);
};

#endif
