/*
 * Offers a fixed set of device tiles, built from a constant table into translated entries. The
 * constructor builds them once, and a language change builds them again and tells the views.
 */
#include "clistmodeldeviceconfig.h"

#include "cmodulemanager.h"

namespace {

// Table order is row order. QT_TRANSLATE_NOOP only marks a caption for translation and leaves the
// source text in place; its context must equal the class name, or tr() would not find the
// translation.
const struct
{
    const char* pszModuleId;
    const char* pszImage;
    const char* pszCaption;
} kDevices[] = {
    {"setTopBox", "/images/StbIcon.png", QT_TRANSLATE_NOOP("CListModelDeviceConfig", "机顶盒配置")},
    {"controller", "/images/ControllerIcon.png", QT_TRANSLATE_NOOP("CListModelDeviceConfig", "中控盒模板")},
    {"spotlight", "/images/lightIcon.png", QT_TRANSLATE_NOOP("CListModelDeviceConfig", "智能灯光模板")},
    {"touchScreen", "/images/TouchIcon.png", QT_TRANSLATE_NOOP("CListModelDeviceConfig", "触摸屏模板")},
    {"effector", "/images/EffecterIcon.png", QT_TRANSLATE_NOOP("CListModelDeviceConfig", "音效器模板")},
    {"serialPort", "/images/SerialIcon.png", QT_TRANSLATE_NOOP("CListModelDeviceConfig", "串口模板")},
};

} // namespace

CListModelDeviceConfig::CListModelDeviceConfig(QObject* parent)
    : CListModel(parent)
{
    addRole("deviceName");
    addRole("imgUrl");
    addRole("moduleId");
    buildDeviceList();
    // Without a manager the tiles still show, but they keep the language they were built in.
    if (m_pManager)
        connect(m_pManager, &CModuleManager::languageChanged, this, &CListModelDeviceConfig::onLanguageChanged);
}

int CListModelDeviceConfig::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_vecDevices.size());
}

QVariant CListModelDeviceConfig::data(const QModelIndex& index, int role) const
{
    // The tiles are the model's own: they are there with or without a manager.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() != 0
        || index.row() >= int(m_vecDevices.size()))
        return QVariant();
    const DeviceEntry& entry = m_vecDevices[size_t(index.row())];
    switch (roleIndex(role)) {
    case 0:
        return entry.strDeviceName;
    case 1:
        return entry.strImgUrl;
    case 2:
        return entry.strModuleId;
    default:
        return QVariant();
    }
}

void CListModelDeviceConfig::buildDeviceList()
{
    m_vecDevices.clear();
    for (const auto& device : kDevices) {
        // The caption is translated at this moment and stored as plain text, which is why a new
        // language needs a rebuild.
        m_vecDevices.push_back({tr(device.pszCaption), QString::fromLatin1(device.pszImage),
                                QString::fromLatin1(device.pszModuleId)});
    }
}

void CListModelDeviceConfig::onLanguageChanged()
{
    buildDeviceList();
    // The rebuild uses the same table, so the row count stays at six and a change notice for rows
    // 0 to 5 is enough, with no reset. The empty role list means that all roles may have changed.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {});
}
