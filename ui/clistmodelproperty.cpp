#include "clistmodelproperty.h"

#include "cmodulemanager.h"
#include "param.h"

namespace {

// Rows that the parameter page edits in a dialog of its own, in both languages.
const char* const kDialogLabels[] = {
    "滚动字幕:", "ScrollText:",
    "公播歌曲:", "DefaultSongs:",
    "自动关机:", "autoPoweroffParam:",
    "本地IP配置:", "ipConfiguration:",
};

// Set-top box model strings and the short codes the grid shows for them, tested in this
// order.
const struct
{
    const char* pszModel;
    const char* pszCode;
} kModelCodes[] = {
    {"MF6-Q9", "Q9"},
    {"MD-D4-Q9", "RD"},
    {"MC-C3-Q9", "RC"},
    {"MH-D4-Q9", "RH"},
    {"MG-G7-Q9", "RG"},
    {"MG7-Q9", "RK"},
    {"MA-A1-Q9", "RA"},
    {"MB-B2-Q9", "RB"},
};

// The cashier address is row 2 of the set-top box page's cashier group.
constexpr int kCashierAddressRow = 2;

} // namespace

CListModelProperty::CListModelProperty(QObject* parent)
    : CListModel(parent)
{
    addRole("propName");
    addRole("propValue");
    addRole("propType");
    addRole("propReadOnly");
    addRole("propComment");
    addRole("propComboData");
    addRole("propCanApply");

    if (!m_pManager)
        return;
    m_nRows = m_pManager->paramCount();
    connect(m_pManager, &CModuleManager::cacheParameterUpdate, this, &CListModelProperty::onCacheParameterReady);
    // The cashier address's label follows the chosen cashier interface.
    connect(m_pManager, &CModuleManager::drinkApiChanged, this, [this] {
        if (m_nRows > kCashierAddressRow && m_pManager->paramCount() > kCashierAddressRow) {
            const QModelIndex row = index(kCashierAddressRow, 0);
            emit dataChanged(row, row, {});
        }
    });
}

int CListModelProperty::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

QVariant CListModelProperty::data(const QModelIndex& index, int role) const
{
    if (!isRowIndex(index))
        return QVariant();
    const Param& param = m_pManager->paramAt(index.row());
    switch (roleIndex(role)) {
    case 0:
        return param.strLabel;
    case 1:
        return param.strValue;
    case 2:
        return shownType(param);
    case 3:
        return param.bReadOnly || m_pManager->isCurrentTemplateReadOnly();
    case 4:
        return shortComment(param.strComment);
    case 5:
        return param.strComboData;
    case 6:
        return param.bCanApply;
    default:
        return QVariant();
    }
}

int CListModelProperty::shownType(const Param& param)
{
    for (const char* pszLabel : kDialogLabels) {
        if (param.strLabel == QString::fromUtf8(pszLabel))
            return 2;
    }
    return param.nType;
}

QString CListModelProperty::shortComment(const QString& strComment)
{
    for (const auto& model : kModelCodes) {
        const QString strModel = QString::fromLatin1(model.pszModel);
        if (strComment.endsWith(strModel)) {
            QString strShort = strComment;
            return strShort.replace(strModel, QString::fromLatin1(model.pszCode));
        }
    }
    return strComment;
}

int CListModelProperty::gridCellWidth() const
{
    if (!m_pManager)
        return 0;
    const int nCell = m_pManager->groupWidth();
    if (m_nGridWidth < 1)
        return nCell;
    // The set-top box page keeps a wider margin beside its grid.
    const int nMargin = m_pManager->calculateUiSize(
        m_pManager->currentModule() == CModuleManager::kSetTopBox ? 45 : 15);
    return nCell + nMargin > m_nGridWidth ? m_nGridWidth - nMargin : nCell;
}

int CListModelProperty::labelWidth() const
{
    return m_pManager ? m_pManager->groupLabelWidth() : 0;
}

void CListModelProperty::setGridWidth(int nWidth)
{
    if (nWidth == m_nGridWidth || nWidth <= 0)
        return;
    const int nBefore = gridCellWidth();
    m_nGridWidth = nWidth;
    if (gridCellWidth() != nBefore)
        emit gridCellWidthChanged();
}

QString CListModelProperty::storedValue(int nRow) const
{
    if (!m_pManager || nRow < 0 || nRow >= rowCount())
        return QString();
    return m_pManager->paramAt(nRow).strValue;
}

int CListModelProperty::templateId() const
{
    return m_pManager ? m_pManager->templateAt(m_pManager->cache().curTemplate).nId : 0;
}

void CListModelProperty::onCacheParameterReady()
{
    emit gridCellWidthChanged();
    beginResetModel();
    m_nRows = m_pManager ? m_pManager->paramCount() : 0;
    endResetModel();
}
