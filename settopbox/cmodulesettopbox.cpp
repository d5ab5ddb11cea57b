#include "cmodulesettopbox.h"

#include "cmodulemanager.h"
#include "optiontext.h"
#include "stbcatalogue.h"
#include "settingsjsontext.h"
#include "stbinstallation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QJsonValue>
#include <QVarLengthArray>

#include <algorithm>

#include <cmath>

namespace {

const char kContext[] = "CModuleSetTopBox";

QString translated(const char* pszText)
{
    return QCoreApplication::translate(kContext, pszText);
}

bool isExtendedComment(const QString& strComment)
{
    return strComment.count(QLatin1Char('|')) >= 2;
}

// The six stored network keys, in the order of the fields of the page's composite value.
const char* const kNetworkKeys[] = {"ipAssignment", "staticIp", "netmask", "gateway", "dns", "dns2"};
const int kNetworkKeyCount = 6;

// The keys a settings object is built with, built once: the catalogue keys with their
// defaults written as members of the object's JSON text, the network keys and the page's
// composite value. In descending key order, which the JSON reader sorts fastest.
struct KnownKeys
{
    enum Kind { Catalogue, Network, IpConfiguration };
    struct Key
    {
        QString strKey;
        Kind kind;
        int nNetworkField;     // Network: the field of the composite value
        QByteArray defaultMember; // Catalogue: the member with the default
    };
    std::vector<Key> keys;
    QHash<QStringView, int> indexOf; // views of the keys above, which no longer move
    int nDefaultsSize = 0;           // the length of the defaults' members
};

const KnownKeys& knownKeys()
{
    static const KnownKeys s_known = [] {
        KnownKeys known;
        for (const StbCatalogue::SettingDefault& setting : StbCatalogue::defaults()) {
            const QString strKey = QString::fromLatin1(setting.pszKey);
            const QString strValue = setting.pszDefault ? QString::fromUtf8(setting.pszDefault)
                                                        : StbInstallation::current().strDefaultPassword;
            known.keys.push_back({strKey, KnownKeys::Catalogue, -1, SettingsJsonText::member(strKey, strValue)});
            known.nDefaultsSize += known.keys.back().defaultMember.size();
        }
        for (int n = 0; n < kNetworkKeyCount; ++n)
            known.keys.push_back({QString::fromLatin1(kNetworkKeys[n]), KnownKeys::Network, n, QByteArray()});
        known.keys.push_back({QStringLiteral("ipConfiguration"), KnownKeys::IpConfiguration, -1, QByteArray()});
        std::sort(known.keys.begin(), known.keys.end(),
                  [](const KnownKeys::Key& a, const KnownKeys::Key& b) { return a.strKey > b.strKey; });
        for (int i = 0; i < int(known.keys.size()); ++i)
            known.indexOf.insert(known.keys[size_t(i)].strKey, i);
        return known;
    }();
    return s_known;
}

// The network keys as the page shows them: mode, address, netmask, gateway, two DNS servers.
QString composeIpConfiguration(const QStringView (&network)[kNetworkKeyCount])
{
    const QChar bar = QLatin1Char('|');
    QString strValue = network[0] == QLatin1String("1") ? QStringLiteral("静态IP") : QStringLiteral("DHCP");
    for (int n = 1; n < kNetworkKeyCount; ++n) {
        strValue += bar;
        strValue += network[n];
    }
    return strValue;
}

// A box without stored network keys: DHCP with a guess from its current address. Always six
// fields, so that the value can be written back whatever the address looks like.
QString defaultIpConfiguration(const QString& strIp)
{
    if (Template::isOfflineAddress(strIp))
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

// The number a box stores for an option text, as decimal text. Every option of the box's
// list keeps its own number, also one that the operator's drop-down does not offer (a basic
// user's list lacks the special skins): such a text reaches a row only from the cloud or
// from another box, and goes back unchanged. So does a stored number that the list has no
// text for, which the page shows as the number itself. Any other text gives the list's
// number for other texts.
QString optionNumber(const StbCatalogue::OptionList* pList, const QString& strValue)
{
    if (!pList)
        return QStringLiteral("0");
    for (int i = 0; i < int(pList->options.size()); ++i) {
        const char* pszOption = pList->options[size_t(i)];
        if (*pszOption && OptionText::is(strValue, pszOption))
            return QString::number(StbCatalogue::numberOf(*pList, i));
    }
    if (!strValue.isEmpty() && isAllDigits(strValue))
        return strValue;
    return QString::number(pList->nOtherText);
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
    const KnownKeys& known = knownKeys();
    const int nKnown = int(known.keys.size());

    // The value each key ends with. The JSON reader keeps an arbitrary one of the values of
    // a key written twice, so every key is written once: the known keys in slots of their
    // own, other keys in a list.
    struct Value
    {
        bool bSet = false;
        QStringView text;
        int nHeld = -1; // the index of a value of the held object that is not a string
    };
    QVarLengthArray<Value, 96> knownValues(nKnown);
    std::vector<QStringView> otherKeys;
    std::vector<Value> otherValues;
    QHash<QStringView, int> otherIndex;
    auto set = [&](QStringView key, const Value& value, bool bHeld) {
        const auto it = known.indexOf.constFind(key);
        if (it != known.indexOf.constEnd()) {
            // The catalogue's defaults replace what the object held; the page's composite
            // value is always composed anew.
            const KnownKeys::Kind kind = known.keys[size_t(*it)].kind;
            if (kind == KnownKeys::IpConfiguration || (kind == KnownKeys::Catalogue && bHeld))
                return;
            knownValues[*it] = value;
            return;
        }
        const auto other = otherIndex.constFind(key);
        if (other != otherIndex.constEnd()) {
            otherValues[size_t(*other)] = value;
        } else {
            otherIndex.insert(key, int(otherKeys.size()));
            otherKeys.push_back(key);
            otherValues.push_back(value);
        }
    };

    // What the object held stays, unless the catalogue or the string sets the key.
    const QJsonObject held = settings;
    std::vector<QString> heldTexts;
    std::vector<QJsonValue> heldValues;
    heldTexts.reserve(size_t(held.size()) * 2);
    for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
        heldTexts.push_back(it.key());
        const QStringView key = heldTexts.back();
        Value value;
        value.bSet = true;
        if (it.value().isString()) {
            heldTexts.push_back(it.value().toString());
            value.text = heldTexts.back();
        } else {
            value.nHeld = int(heldValues.size());
            heldValues.push_back(it.value());
        }
        set(key, value, true);
    }

    // No quoting exists: an entry is taken only when it splits into exactly key and value.
    // A later entry replaces an earlier one.
    const int nSize = strSettings.size();
    for (int nStart = 0; nStart < nSize;) {
        int nEnd = strSettings.indexOf(QLatin1Char('^'), nStart);
        if (nEnd < 0)
            nEnd = nSize;
        const QStringView entry = QStringView(strSettings).mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        const int nEquals = entry.indexOf(QLatin1Char('='));
        if (nEquals < 0 || entry.indexOf(QLatin1Char('='), nEquals + 1) >= 0)
            continue;
        Value value;
        value.bSet = true;
        value.text = entry.mid(nEquals + 1).trimmed();
        set(entry.left(nEquals).trimmed(), value, false);
    }

    // The composite value, from the network keys when the box has them (a value that is
    // not a string reads as ""), else from its address.
    QStringView network[kNetworkKeyCount];
    bool bNetworkStored = false;
    for (int i = 0; i < nKnown; ++i) {
        const KnownKeys::Key& key = known.keys[size_t(i)];
        if (key.kind == KnownKeys::Network) {
            network[key.nNetworkField] = knownValues[i].text;
            bNetworkStored = bNetworkStored || (key.nNetworkField == 0 && knownValues[i].bSet);
        }
    }
    const QString strIpConfiguration = bNetworkStored ? composeIpConfiguration(network)
                                                      : defaultIpConfiguration(strStbIp);

    // Room for the text at its longest: six bytes for a character (an escape).
    SettingsJsonText text(known.nDefaultsSize + strSettings.size() * 6 + strIpConfiguration.size() * 6 + 256);
    auto write = [&](QStringView key, const Value& value) {
        if (value.nHeld >= 0)
            text.appendMember(key, heldValues[size_t(value.nHeld)]);
        else
            text.appendMember(key, value.text);
    };
    for (int i = 0; i < nKnown; ++i) {
        const KnownKeys::Key& key = known.keys[size_t(i)];
        if (key.kind == KnownKeys::IpConfiguration)
            text.appendMember(key.strKey, QStringView(strIpConfiguration));
        else if (knownValues[i].bSet)
            write(key.strKey, knownValues[i]);
        else if (key.kind == KnownKeys::Catalogue)
            text.appendWritten(key.defaultMember);
    }
    // The JSON reader keeps keys that are not ASCII as UTF-8 and orders them by code point,
    // an object filled by insertion by UTF-16 code unit: the two orders differ for keys
    // beyond the basic plane. Such rare keys are inserted one by one, so the object's order
    // is that of insertion.
    std::vector<size_t> wideKeys;
    for (size_t i = 0; i < otherKeys.size(); ++i) {
        if (std::any_of(otherKeys[i].begin(), otherKeys[i].end(), [](QChar c) { return c.unicode() >= 0x80; }))
            wideKeys.push_back(i);
        else
            write(otherKeys[i], otherValues[i]);
    }
    settings = text.object();
    for (size_t i : wideKeys) {
        const Value& value = otherValues[i];
        settings.insert(otherKeys[i], value.nHeld >= 0 ? heldValues[size_t(value.nHeld)]
                                                       : QJsonValue(value.text.toString()));
    }
}

QString CModuleSetTopBox::settingsToString(QJsonObject settings)
{
    if (settings.isEmpty())
        return QString();

    // The page's composite value goes back into the six network keys, which take their
    // places in the key order while the object is walked.
    struct NetworkValue
    {
        QStringView key;
        int nField;
    };
    static const NetworkValue kSorted[] = {
        {u"dns", 4}, {u"dns2", 5}, {u"gateway", 3}, {u"ipAssignment", 0}, {u"netmask", 2}, {u"staticIp", 1},
    };
    const QLatin1String ipConfiguration("ipConfiguration");
    const auto ip = settings.constFind(ipConfiguration);
    const QString strIp = ip != settings.constEnd() ? ip.value().toString() : QString();
    const QVector<QStringRef> parts = strIp.splitRef(QLatin1Char('|'));
    int nNext = kNetworkKeyCount; // the next network key to write; none when they stay
    if (parts.size() == kNetworkKeyCount)
        nNext = 0;
    else
        qDebug() << "Error:ipConfiguration split size:" << parts.size();
    auto fieldValue = [&parts](int nField) {
        if (nField == 0)
            return QStringView(parts[0] == QLatin1String("DHCP") ? u"0" : u"1");
        return QStringView(parts[nField]);
    };

    QString strResult;
    strResult.reserve(settings.size() * 24);
    auto append = [&strResult](QStringView key, QStringView value) {
        if (!strResult.isEmpty())
            strResult += QLatin1Char('^');
        strResult += key;
        strResult += QLatin1Char('=');
        strResult += value;
    };
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QString strKey = it.key();
        while (nNext < kNetworkKeyCount && kSorted[nNext].key < QStringView(strKey)) {
            append(kSorted[nNext].key, fieldValue(kSorted[nNext].nField));
            ++nNext;
        }
        if (nNext < kNetworkKeyCount && kSorted[nNext].key == QStringView(strKey)) {
            append(kSorted[nNext].key, fieldValue(kSorted[nNext].nField));
            ++nNext;
            continue;
        }
        if (strKey == ipConfiguration)
            continue;
        const QJsonValue value = it.value();
        append(strKey, value.isString() ? value.toString() : QString());
    }
    for (; nNext < kNetworkKeyCount; ++nNext)
        append(kSorted[nNext].key, fieldValue(kSorted[nNext].nField));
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

void CModuleSetTopBox::buildParamGroups(Template& tmpl, const QJsonObject& record)
{
    tmpl.groups.resize(StbCatalogue::groupHeaders().size());

    // The default network setting is guessed from the address of this box, not of whatever
    // row happens to be current when the answer arrives.
    QJsonObject settings;
    parseSettings(settings, record.value(QLatin1String("settings")).toString(), tmpl.firstCommentField());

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
        const bool bReadOnly = StbCatalogue::isReadOnly(row, model, bAdvanced);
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
            entry.insert(strKey, OptionText::storedForm(strValue));
            break;
        case StbCatalogue::RecordTemplateId:
            entry.insert(strKey + QStringLiteral("Id"),
                         m_pModuleManager ? m_pModuleManager->templateIdByName(QLatin1String(row.pszList),
                                                                               OptionText::storedForm(strValue))
                                          : 0);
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
            const QString strNumber = optionNumber(StbCatalogue::optionList(row.pszList, model), strValue);
            // Another cashier interface needs another address: the address goes with it as the
            // page holds it, whether typed or not. Changing the interface on the page clears
            // the stored address unless the operator gives one, so the page shows the address
            // sent; without an address row the address is cleared. A box whose stored
            // interface is not known (an interface copied to it before its page came) may
            // already use this one: its address stays as the cloud holds it.
            if (strKey == QLatin1String("drinkInterface") && strNumber != QLatin1String("0")) {
                const Param* pAddress = findParamByTag(edited[g].params, QStringLiteral("drinkAddress"));
                const bool bAddressRow = pAddress && !pAddress->strLabel.isEmpty();
                const bool bStoredKnown = g < stored.size() && findParamByTag(stored[g].params, strKey);
                if (bAddressRow || bStoredKnown)
                    entry.insert(QStringLiteral("drinkAddress"), bAddressRow ? pAddress->strValue : QString());
            }
            changes.insert(strKey, strNumber);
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
    // The user logged in, remembered or not: the settings record no longer holds a login
    // that is not remembered once the login page has gone.
    entry.insert(QStringLiteral("configUser"), m_pModuleManager ? m_pModuleManager->sessionUser() : QString());
    return true;
}
