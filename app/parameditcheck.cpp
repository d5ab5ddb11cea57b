#include "parameditcheck.h"

#include "param.h"
#include "rowrules.h"

#include <QCoreApplication>

namespace {

enum class Check {
    Range,                // a whole number between nLow and nHigh
    WholeNumber,          // the value is uploaded as a number: a whole number, nothing else
    NoSettingsSeparators, // goes into a box's settings string, where "^" and "=" separate
};

// One row of a set-top box's page, named by its key: the key is the same in every language,
// while the label is in the language the page was built in.
struct BoxRule
{
    const char* pszTag;
    Check check;
    int nLow;
    int nHigh;
    const char* pszWideModel; // on a box of this model the highest value is nWideHigh
    int nWideHigh;
};

#define STB_RANGE(tag, low, high) {tag, Check::Range, low, high, nullptr, 0}
#define STB_NUMBER(tag) {tag, Check::WholeNumber, 0, 0, nullptr, 0}
#define STB_SETTINGS_TEXT(tag) {tag, Check::NoSettingsSeparators, 0, 0, nullptr, 0}

const BoxRule kBoxRules[] = {
    // Volumes and screen areas (the row's label in the comment).
    STB_RANGE("volumeStarup", 0, 100),      // 初始音量:
    STB_RANGE("volumeMax", 0, 100),         // 最大音量:
    STB_RANGE("volumeAtomsphere", 0, 100),  // 气氛音量:
    STB_RANGE("volumeDefaultSong", 0, 100), // 公播音量:
    STB_RANGE("tvSafeWidth", 0, 100),       // TV水平安全区:
    STB_RANGE("tvSafeHeight", 0, 100),      // TV垂直安全区:
    STB_RANGE("volumeDisco", 0, 150),       // 串烧音量:
    STB_RANGE("volumeOrig", 50, 200),       // 原唱增益:
    {"volumeVocal", Check::Range, 50, 150, "MC-C3-Q9", 200}, // 伴唱增益:
    STB_RANGE("voiceSensitivity", 1, 50),   // 语音灵敏度:
    // Further rows uploaded as numbers.
    STB_NUMBER("scoreSensitivity"),         // 评分灵敏度:
    STB_NUMBER("scoreThreshold"),           // 评分识别最小阈值:
    STB_NUMBER("scoreThresholdMax"),        // 评分识别最大阈值:
    STB_NUMBER("upgradeLevel"),             // 升级等级:
    // Text rows that travel inside the settings string.
    STB_SETTINGS_TEXT("ipConfiguration"),
    STB_SETTINGS_TEXT("muralScreenIP"),
    STB_SETTINGS_TEXT("playHostAccount"),
    STB_SETTINGS_TEXT("scrollText"),
    STB_SETTINGS_TEXT("defaultSongs"),
    STB_SETTINGS_TEXT("autoPoweroffParam"),
    STB_SETTINGS_TEXT("systemPassword"),
};

#undef STB_RANGE
#undef STB_NUMBER
#undef STB_SETTINGS_TEXT

// The tooltip for a device row that refuses a value, by the row's kind.
struct DeviceMessage
{
    RowRules::Kind kind;
    const char* pszMessage;
};

const DeviceMessage kDeviceMessages[] = {
    {RowRules::WholeNumber, QT_TRANSLATE_NOOP("CModuleManager", "请输入整数")},
    {RowRules::JoinedCode, QT_TRANSLATE_NOOP("CModuleManager", "代码中不能包含“|”")},
};

bool matches(const BoxRule& rule, const Param& row)
{
    return row.strTag == QLatin1String(rule.pszTag);
}

QString managerText(const char* pszText)
{
    return QCoreApplication::translate("CModuleManager", pszText);
}

ParamEditCheck::Verdict refused(const QString& strMessage)
{
    ParamEditCheck::Verdict verdict;
    verdict.bAccepted = false;
    verdict.strMessage = strMessage;
    return verdict;
}

ParamEditCheck::Verdict checkBoxRow(const Param& row, const QString& strValue, const QString& strStbType)
{
    for (const BoxRule& rule : kBoxRules) {
        if (!matches(rule, row))
            continue;
        switch (rule.check) {
        case Check::Range: {
            const int nHigh = rule.pszWideModel && strStbType == QLatin1String(rule.pszWideModel)
                ? rule.nWideHigh : rule.nHigh;
            int nValue = 0;
            if (!RowRules::isWholeNumber(strValue, &nValue) || nValue < rule.nLow || nValue > nHigh)
                return refused(managerText(QT_TRANSLATE_NOOP("CModuleManager", "请输入%1 ~ %2之间的数字"))
                                   .arg(rule.nLow).arg(nHigh));
            break;
        }
        case Check::WholeNumber:
            if (!RowRules::isWholeNumber(strValue))
                return refused(managerText(QT_TRANSLATE_NOOP("CModuleManager", "请输入整数")));
            break;
        case Check::NoSettingsSeparators:
            if (strValue.contains(QLatin1Char('^')) || strValue.contains(QLatin1Char('=')))
                return refused(managerText(QT_TRANSLATE_NOOP("CModuleManager", "不能包含“^”或“=”")));
            break;
        }
        break;
    }
    return ParamEditCheck::Verdict();
}

} // namespace

ParamEditCheck::Verdict ParamEditCheck::check(const QString& strModuleId, int nGroup, int nRow, const Param& row,
                                              const QString& strValue, const QString& strStbType)
{
    if (strModuleId == QLatin1String("setTopBox"))
        return checkBoxRow(row, strValue, strStbType);

    const RowRules::Kind kind = RowRules::kindOf(strModuleId, nGroup, nRow);
    if (RowRules::accepts(kind, strValue))
        return Verdict();
    for (const DeviceMessage& message : kDeviceMessages) {
        if (message.kind == kind)
            return refused(managerText(message.pszMessage));
    }
    return refused(QString());
}
