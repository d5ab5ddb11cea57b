#ifndef CLISTMODELPROPERTY_H
#define CLISTMODELPROPERTY_H

#include "clistmodel.h"

struct Param;

// The parameter grid: the rows of the selected group of the current template.
class CListModelProperty : public CListModel
{
    Q_OBJECT
    Q_PROPERTY(int gridCellWidth READ gridCellWidth NOTIFY gridCellWidthChanged)
    Q_PROPERTY(int labelWidth READ labelWidth NOTIFY labelWidthChanged)

public:
    explicit CListModelProperty(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Width of one grid cell: the group's width, narrowed so that a cell and the page's
    // margin fit into the grid.
    int gridCellWidth() const;
    // The selected group's label width, unscaled.
    int labelWidth() const;

    // The parameter's type as the page treats it: the rows that open a dialog of their own
    // are type 2 whatever their own type.
    static int shownType(const Param& param);
    // A comment that ends with a set-top box model string shows that model's short code.
    static QString shortComment(const QString& strComment);

    Q_INVOKABLE void setGridWidth(int nWidth);
    // The value stored now for the row: a row keeps the value it was created with, while
    // its dialogs and edits change the stored one.
    Q_INVOKABLE QString storedValue(int nRow) const;
    // The id of the template whose rows the model shows; 0 when there is none. Rows are built
    // anew whenever the page is redrawn; the id tells whether they still show the same one.
    Q_INVOKABLE int templateId() const;

signals:
    void gridCellWidthChanged();
    // The page reads the label width again whenever the model resets; never emitted.
    void labelWidthChanged();

public slots:
    void onCacheParameterReady();

private:
    int m_nGridWidth = 0;
    // The rows the views were last told of: the count changes only with a reset.
    int m_nRows = 0;
};

#endif
