#ifndef CLISTMODELSONGS_H
#define CLISTMODELSONGS_H

#include "clistmodel.h"

// The songs the default-songs dialog shows: the edited default list or the search results.
class CListModelSongs : public CListModel
{
    Q_OBJECT

public:
    explicit CListModelSongs(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The recording kind as the list shows it: "MTV" as "MV", "演唱会" as "Live".
    static QString shownVersion(const QString& strVersion);

public slots:
    void onUpdateSongList();
};

#endif
