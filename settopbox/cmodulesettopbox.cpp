#include "cmodulesettopbox.h"

#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "stbcatalogue.h"
#include "stbinstallation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>

#include <cmath>

namespace {

const char kContext[] = "CModuleSetTopBox";

QString translated(const char* pszText)
{
    return QCoreApplication::translate(kContext, pszText);
}

// A box's address is the first "|"-part of its template's comment; an offline box has the
// text "离线" there instead.
QString stbAddressOf(const QString& strComment)
{
    const int nBar = strComment.indexOf(QLatin1Char('|'));
    return nBar < 0 ? strComment : strComment.left(nBar);
}

bool isExtendedComment(const QString& strComment)
{
    return strComment.count(QLatin1Char('|')) >= 2;
}

// The defaults of every catalogue key, built once: most boxes' strings set only a few keys.
const QJsonObject& catalogueDefaults()
{
    static const QJsonObject s_defaults = [] {
        QJsonObject defaults;
        for (const StbCatalogue::SettingDefault& setting : StbCatalogue::defaults()) {
            const QString strValue = setting.pszDefault
                                         ? QString::fromUtf8(setting.pszDefault)
                                         : StbInstallation::current().strDefaultPassword;
            defaults.insert(QLatin1String(setting.pszKey), strValue);
        }
        return defaults;
    }();
    return s_defaults;
}

// The network keys as the page shows them: mode, address, netmask, gateway, two DNS servers.
QString composeIpConfiguration(const QJsonObject& settings)
{
    const QChar bar = QLatin1Char('|');
    const QString strMode = settings.value(QLatin1String("ipAssignment")).toString() == QLatin1String("1")
                          ? QStringLiteral("静态IP")
                          : QStringLiteral("DHCP");
    return strMode + bar + settings.value(QLatin1String("staticIp")).toString() + bar
           + settings.value(QLatin1String("netmask")).toString() + bar
           + settings.value(QLatin1String("gateway")).toString() + bar
           + settings.value(QLatin1String("dns")).toString() + bar
           + settings.value(QLatin1String("dns2")).toString();
}

// A box without stored network keys: DHCP with a guess from its current address. Always six
// fields, so that the value can be written back whatever the address looks like.
QString defaultIpConfiguration(const QString& strIp)
{
    if (strIp == QStringLiteral("离线"))
        return QStringLiteral("DHCP|||||");
    // The address goes back into the settings string as "staticIp": a text that the string
    // cannot carry ("^" would start another setting, "=" spoils the entry) is no address.
    if (strIp.contains(QLatin1Char('^')) || strIp.contains(QLatin1Char('=')))
        return defaultIpConfiguration(QString());
    QString strValue = QStringLiteral("DHCP|") + strIp + QStringLiteral("|255.255.255.0|");
    if (!CModuleManager::isDottedIpv4(strIp))
        return strValue + QStringLiteral("||");
    const QString strGateway = strIp.left(strIp.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".1");
    return strValue + strGateway + QLatin1Char('|') + strGateway + QLatin1Char('|') + strGateway;
}

// A JSON number with a whole value; anything else counts as 0.
qint64 wholeNumber(const QJsonValue& value)
{
    const double d = value.toDouble();
    if (value.isDouble() && std::floor(d) == d && std::fabs(d) < 9.007199254740992e15)
        return qint64(d);
    return 0;
}

// A JSON value as a page shows it: text as it stands, nothing for a missing key, anything
// else as its whole number in decimal.
QString valueText(const QJsonValue& value)
{
    if (value.isUndefined())
        return QString();
    if (value.isString())
        return value.toString();
    return QString::number(wholeNumber(value));
}

void addTextRow(std::vector<Param>& params, const QJsonObject& source, const QString& strLabel,
                const QString& strKey, bool bReadOnly, const QString& strHint, bool bCanApply)
{
    Param param(strKey, strLabel, valueText(source.value(strKey)), bReadOnly, bCanApply);
    param.strComment = strHint;
    params.push_back(param);
}

void addOnOffRow(std::vector<Param>& params, const QJsonObject& source, const QString& strLabel,
                 const QString& strKey, bool bReadOnly, const QString& strHint, bool bInverted)
{
    int n = source.value(strKey).toString().toInt();
    if (bInverted)
        n = n == 0 ? 1 : 0;
    Param param(strKey, strLabel, n != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"), bReadOnly, true);
    param.nType = 1;
    param.strComment = strHint;
    param.strComboData = QStringLiteral("onOff");
    params.push_back(param);
}

bool isAllDigits(const QString& strText)
{
    for (const QChar c : strText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

void addChoiceRow(std::vector<Param>& params, const QJsonObject& source, const QString& strLabel,
                  const QString& strKey, const QString& strListName, const QStringList& options,
                  bool bReadOnly, const QString& strHint)
{
    QString strText = source.value(strKey).toString();
    if (strText.isEmpty()) {
        strText = translated(strKey == QLatin1String("touchTemplate") ? "自动" : "无");
    } else if (!options.isEmpty() && isAllDigits(strText)) {
        const int nIndex = strText.toInt(); // too large for an int: 0
        if (nIndex < options.size())
            strText = options[nIndex];
    }
    Param param(strKey, strLabel, strText, bReadOnly, true);
    param.nType = 1;
    param.strComment = strHint;
    param.strComboData = strListName;
    params.push_back(param);
}

bool applies(unsigned conditions, unsigned model, bool bAdvanced, bool bExtended)
{
    return (conditions & model) && (bAdvanced || !(conditions & StbCatalogue::Advanced))
           && (bExtended || !(conditions & StbCatalogue::Extended));
}

// A page shows option texts in the current language, and the drop-down that offers them is
// translated in the manager's context; the text stands for the same value in any of them.
bool isOptionText(const QString& strValue, const char* pszSource)
{
    return strValue == QString::fromUtf8(pszSource) || strValue == translated(pszSource)
           || strValue == QCoreApplication::translate("CModuleManager", pszSource);
}

// The number uploaded for an option text; a text that is none of the options gives the
// list's number for other texts.
int optionNumber(const StbCatalogue::OptionList* pList, const QString& strValue, bool bAdvanced)
{
    if (!pList)
        return 0;
    for (int i = 0; i < int(pList->options.size()); ++i) {
        const char* pszOption = pList->options[size_t(i)];
        if (!*pszOption || !isOptionText(strValue, pszOption))
            continue;
        if (pList->nAdvancedFrom >= 0 && i >= pList->nAdvancedFrom && !bAdvanced)
            return pList->nOtherText;
        return StbCatalogue::numberOf(*pList, i);
    }
    return pList->nOtherText;
}

// The none and automatic choices of template and port rows in the form the cloud knows,
// whatever language the page showed them in.
QString languageIndependentChoice(const QString& strValue)
{
    for (const char* pszChoice : {"无", "自动"}) {
        if (isOptionText(strValue, pszChoice))
            return QString::fromUtf8(pszChoice);
    }
    return strValue;
}

// The number the last n characters of an option text stand for (text that is not a whole
// number gives 0).
int trailingNumber(const QString& strValue, int n)
{
    return strValue.right(n).toInt();
}

} // namespace

CModuleSetTopBox::CModuleSetTopBox(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("setTopBox");
}

void CModuleSetTopBox::parseSettings(QJsonObject& settings, const QString& strSettings,
                                     const QString& strStbIp)
{
    const QJsonObject& defaults = catalogueDefaults();
    if (settings.isEmpty()) {
        settings = defaults;
    } else {
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
            settings.insert(it.key(), it.value());
    }

    // No quoting exists: an entry is taken only when it splits into exactly key and value.
    const int nSize = strSettings.size();
    for (int nStart = 0; nStart < nSize;) {
        int nEnd = strSettings.indexOf(QLatin1Char('^'), nStart);
        if (nEnd < 0)
            nEnd = nSize;
        const QStringRef entry = strSettings.midRef(nStart, nEnd - nStart);
        const int nEquals = entry.indexOf(QLatin1Char('='));
        if (nEquals >= 0 && entry.indexOf(QLatin1Char('='), nEquals + 1) < 0)
            settings.insert(QStringView(entry.left(nEquals).trimmed()),
                            entry.mid(nEquals + 1).trimmed().toString());
        nStart = nEnd + 1;
    }

    settings.insert(QLatin1String("ipConfiguration"),
                    settings.contains(QLatin1String("ipAssignment")) ? composeIpConfiguration(settings)
                                                                     : defaultIpConfiguration(strStbIp));
}

QString CModuleSetTopBox::settingsToString(QJsonObject settings)
{
    if (settings.isEmpty())
        return QString();

    const QStringList parts = settings.value(QLatin1String("ipConfiguration")).toString().split(QLatin1Char('|'));
    if (parts.size() == 6) {
        settings.insert(QLatin1String("ipAssignment"),
                        parts[0] == QLatin1String("DHCP") ? QStringLiteral("0") : QStringLiteral("1"));
        settings.insert(QLatin1String("staticIp"), parts[1]);
        settings.insert(QLatin1String("netmask"), parts[2]);
        settings.insert(QLatin1String("gateway"), parts[3]);
        settings.insert(QLatin1String("dns"), parts[4]);
        settings.insert(QLatin1String("dns2"), parts[5]);
    } else {
        qDebug() << "Error:ipConfiguration split size:" << parts.size();
    }
    settings.remove(QLatin1String("ipConfiguration"));

    QString strResult;
    strResult.reserve(128);
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        if (it != settings.constBegin())
            strResult += QLatin1Char('^');
        strResult += it.key();
        strResult += QLatin1Char('=');
        strResult += it.value().toString();
    }
    return strResult;
}

const Param* CModuleSetTopBox::findParamByTag(const std::vector<Param>& params, const QString& strTag)
{
    for (const Param& param : params) {
        if (param.strTag == strTag)
            return &param;
    }
    return nullptr;
}

void CModuleSetTopBox::emitTextMac(const QJsonObject& record, const QString& strKey)
{
    if (m_pModuleManager)
        emit m_pModuleManager->textMac(valueText(record.value(strKey)));
}

bool CModuleSetTopBox::isAdvanced() const
{
    return m_pModuleManager && m_pModuleManager->isAdvancedUser();
}

int CModuleSetTopBox::templateIdByName(const QString& strModuleId, const QString& strName) const
{
    if (strName.isEmpty() || strName == QStringLiteral("自动") || strName == QStringLiteral("无")
        || !m_pModuleManager)
        return 0;
    const CModule* pModule = m_pModuleManager->moduleById(strModuleId);
    if (!pModule)
        return 0;
    for (const Template& tmpl : pModule->m_data.templates) {
        if (tmpl.strName == strName)
            return tmpl.nId;
    }
    return 0;
}

void CModuleSetTopBox::buildParamGroups(Template& tmpl, const QJsonObject& record)
{
    tmpl.groups.resize(StbCatalogue::groupHeaders().size());

    // The default network setting is guessed from the address of this box, not of whatever
    // row happens to be current when the answer arrives.
    QJsonObject settings;
    parseSettings(settings, record.value(QLatin1String("settings")).toString(),
                  stbAddressOf(tmpl.strComment));

    const bool bAdvanced = isAdvanced();
    const bool bExtended = isExtendedComment(tmpl.strComment);
    const QString strType = record.value(QLatin1String("stbType")).toString();
    const unsigned model = StbCatalogue::modelOf(strType);

    for (size_t g = 0; g < tmpl.groups.size(); ++g) {
        const StbCatalogue::GroupHeader& header = StbCatalogue::groupHeaders()[g];
        tmpl.groups[g].strTitle = translated(header.pszTitle);
        tmpl.groups[g].nWidth = header.nWidth;
        tmpl.groups[g].nLabelWidth = header.nLabelWidth;
    }

    const qint64 nId = wholeNumber(record.value(QLatin1String("id")));
    if (m_pModuleManager)
        emit m_pModuleManager->textId(QString::number(nId));
    emitTextMac(record, QStringLiteral("mac"));

    QString strAccountHint = translated("云账号: ") + QString::number(nId);
    if (!strType.isEmpty()) {
        const QString strModel = m_pModuleManager ? m_pModuleManager->modelByAccount(unsigned(nId)) : QString();
        strAccountHint += QStringLiteral(";\u3000") + (strModel.isEmpty() ? strType : strModel);
    }
    const int nDrinkInterface = settings.value(QLatin1String("drinkInterface")).toString().toInt();
    const bool bSaasCashier = nDrinkInterface == 2 || nDrinkInterface == 4;

    for (const StbCatalogue::PageRow& row : StbCatalogue::pageRows()) {
        if (!applies(row.shownFor, model, bAdvanced, bExtended))
            continue;
        const QJsonObject& source = row.source == StbCatalogue::FromRecord ? record : settings;
        const QString strKey = QLatin1String(row.pszKey);
        // The cashier address row holds a store id for the two 锦帆SaaS interfaces.
        const QString strLabel = strKey == QLatin1String("drinkAddress") && bSaasCashier
                                     ? translated("锦帆门店ID:")
                                     : translated(row.pszLabel);
        bool bReadOnly = false;
        switch (row.access) {
        case StbCatalogue::Editable: bReadOnly = false; break;
        case StbCatalogue::ReadOnly: bReadOnly = true; break;
        case StbCatalogue::ReadOnlyForBasicUsers: bReadOnly = !bAdvanced; break;
        case StbCatalogue::ReadOnlyOnModelA: bReadOnly = model == StbCatalogue::ModelA; break;
        }
        QString strHint;
        switch (row.hintKind) {
        case StbCatalogue::NoHint: break;
        case StbCatalogue::TranslatedHint: strHint = translated(row.pszHint); break;
        case StbCatalogue::PlainHint: strHint = QString::fromUtf8(row.pszHint); break;
        case StbCatalogue::AccountHint: strHint = strAccountHint; break;
        }

        std::vector<Param>& params = tmpl.groups[size_t(row.nGroup)].params;
        switch (row.kind) {
        case StbCatalogue::TextRow:
            addTextRow(params, source, strLabel, strKey, bReadOnly, strHint, row.bCanApply);
            break;
        case StbCatalogue::SwitchRow:
        case StbCatalogue::InvertedRow:
            addOnOffRow(params, source, strLabel, strKey, bReadOnly, strHint,
                        row.kind == StbCatalogue::InvertedRow);
            break;
        case StbCatalogue::ChoiceRow: {
            QStringList options;
            if (const StbCatalogue::OptionList* pList = StbCatalogue::optionList(row.pszList, model)) {
                for (const char* pszOption : pList->options)
                    options << (pList->bTranslated && *pszOption ? translated(pszOption) : QString::fromUtf8(pszOption));
            }
            addChoiceRow(params, source, strLabel, strKey, QLatin1String(row.pszList), options, bReadOnly, strHint);
            break;
        }
        }
    }
}

bool CModuleSetTopBox::writeParams(QJsonObject& entry, const std::vector<ParamGroup>& edited,
                                   const std::vector<ParamGroup>& stored, const QString& strStoredType,
                                   bool bExtended)
{
    const unsigned model = StbCatalogue::modelOf(strStoredType);
    const bool bAdvanced = isAdvanced();
    QJsonObject changes; // the changed settings, uploaded as one settings string
    bool bWritten = false;

    auto write = [&](const StbCatalogue::PageRow& row) {
        if (!applies(row.uploadedFor, model, bAdvanced, bExtended))
            return;
        const QString strKey = QLatin1String(row.pszKey);
        const size_t g = size_t(row.nGroup);
        const Param* pEdited = g < edited.size() ? findParamByTag(edited[g].params, strKey) : nullptr;
        if (!pEdited || pEdited->strLabel.isEmpty())
            return;
        if (!stored.empty()) {
            const Param* pStored = g < stored.size() ? findParamByTag(stored[g].params, strKey) : nullptr;
            if (pStored && pStored->strValue == pEdited->strValue)
                return;
        }
        const QString& strValue = pEdited->strValue;

        switch (row.upload) {
        case StbCatalogue::NotUploaded:
            return;
        case StbCatalogue::RecordText:
            entry.insert(strKey, strValue);
            break;
        case StbCatalogue::RecordPort:
            entry.insert(strKey, languageIndependentChoice(strValue));
            break;
        case StbCatalogue::RecordTemplateId:
            entry.insert(strKey + QStringLiteral("Id"),
                         templateIdByName(QLatin1String(row.pszList), languageIndependentChoice(strValue)));
            break;
        case StbCatalogue::RecordNumber:
            entry.insert(strKey, strValue.toInt());
            break;
        case StbCatalogue::SettingText:
            changes.insert(strKey, strValue);
            break;
        case StbCatalogue::SettingPassword:
            // The boxes keep these for the maker's service staff.
            if (StbInstallation::current().reservedPasswords.contains(strValue))
                return;
            changes.insert(strKey, strValue);
            break;
        case StbCatalogue::SettingNumber:
            changes.insert(strKey, QString::number(strValue.toInt()));
            break;
        case StbCatalogue::SettingSwitch: {
            const char* pszOn = row.kind == StbCatalogue::InvertedRow ? "OFF" : "ON";
            changes.insert(strKey, strValue == QLatin1String(pszOn) ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
        case StbCatalogue::SettingChoice: {
            const int nNumber = optionNumber(StbCatalogue::optionList(row.pszList, model), strValue, bAdvanced);
            // Another cashier interface needs another address: clear the old one unless the
            // address row brings a new one.
            if (strKey == QLatin1String("drinkInterface") && nNumber != 0)
                entry.insert(QStringLiteral("drinkAddress"), QString());
            changes.insert(strKey, QString::number(nNumber));
            break;
        }
        case StbCatalogue::SettingBackgroundNo:
            changes.insert(strKey, QString::number(strValue.startsWith(QStringLiteral("背景"))
                                                       ? trailingNumber(strValue, 1) : 0));
            break;
        case StbCatalogue::SettingSpareNo:
            changes.insert(strKey, QString::number(trailingNumber(strValue, 1)));
            break;
        case StbCatalogue::SettingLogoNo:
            changes.insert(strKey, QString::number(trailingNumber(strValue, 2) - 1));
            break;
        }
        bWritten = true;
    };

    for (const StbCatalogue::PageRow& row : StbCatalogue::pageRows())
        write(row);
    for (const StbCatalogue::PageRow& row : StbCatalogue::rowlessUploads())
        write(row);

    if (!changes.isEmpty())
        entry.insert(QStringLiteral("settings"), settingsToString(changes));
    if (!bWritten)
        return false;
    entry.insert(QStringLiteral("configHost"), QStringLiteral("winapp"));
    const AppSettings* pSettings = m_pApp ? m_pApp->settings() : nullptr;
    entry.insert(QStringLiteral("configUser"), pSettings ? pSettings->userName : QString());
    return true;
}
