#ifndef CLISTMODELDEVICECONFIG_H
#define CLISTMODELDEVICECONFIG_H

#include "clistmodel.h"

#include <QString>

#include <vector>

// The home page's device tiles: one for each device module, captions in the current
// language.
class CListModelDeviceConfig : public CListModel
{
    Q_OBJECT

public:
    struct DeviceEntry
    {
        QString strDeviceName; // the tile's caption, translated
        QString strImgUrl;     // resource path of the tile's image
        QString strModuleId;   // the module manager.open opens
    };

    explicit CListModelDeviceConfig(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

public slots:
    void onLanguageChanged();

private:
    void buildDeviceList();

    std::vector<DeviceEntry> m_vecDevices;
};

#endif
