#include "parameditcheck.h"

#include "param.h"

#include <QCoreApplication>

namespace {

enum class Check {
    Range,                // a whole number between nLow and nHigh
    WholeNumber,          // the value is uploaded as a number: a whole number, nothing else
    NoJoinSeparator,      // one code of a "|"-joined value: a "|" would shift every later code
    NoSettingsSeparators, // goes into a box's settings string, where "^" and "=" separate
};

// One row, or every row of a group, of one module's page. A row is named by its key where
// the page keeps one (set-top boxes), else by its label as shown: the source text translated
// in pszContext (as written when pszContext is null), followed by pszSuffix.
struct EditRule
{
    const char* pszModule;
    int nGroup;              // -1: any group
    const char* pszTag;      // the row's key; null: matched by label
    const char* pszContext;  // translation context of the label
    const char* pszLabel;    // null together with pszTag: every row of the group
    const char* pszSuffix;   // appended to the translated label
    Check check;
    int nLow;
    int nHigh;
    const char* pszWideModel; // on a box of this model the highest value is nWideHigh
    int nWideHigh;
};

#define STB_RANGE(label, low, high) \
    {"setTopBox", -1, nullptr, "CModuleManager", QT_TRANSLATE_NOOP("CModuleManager", label), nullptr, Check::Range, low, high, nullptr, 0}
#define STB_NUMBER(label) \
    {"setTopBox", -1, nullptr, "CModuleSetTopBox", QT_TRANSLATE_NOOP("CModuleSetTopBox", label), nullptr, Check::WholeNumber, 0, 0, nullptr, 0}
#define STB_SETTINGS_TEXT(tag) \
    {"setTopBox", -1, tag, nullptr, nullptr, nullptr, Check::NoSettingsSeparators, 0, 0, nullptr, 0}
#define TOUCH_NUMBER(label) \
    {"touchScreen", 1, nullptr, nullptr, label, nullptr, Check::WholeNumber, 0, 0, nullptr, 0}
#define SERIAL_NUMBER(label) \
    {"serialPort", 0, nullptr, "CModuleSerialPort", QT_TRANSLATE_NOOP("CModuleSerialPort", label), nullptr, Check::WholeNumber, 0, 0, nullptr, 0}
#define JOINED_GROUP(module, group) \
    {module, group, nullptr, nullptr, nullptr, nullptr, Check::NoJoinSeparator, 0, 0, nullptr, 0}
#define EFFECTOR_CONNECT(suffix) \
    {"effector", 0, nullptr, "CModuleEffector", QT_TRANSLATE_NOOP("CModuleEffector", "连接指令"), suffix, Check::NoJoinSeparator, 0, 0, nullptr, 0}

const EditRule kRules[] = {
    // Set-top box volumes and screen areas (the settings key in the comment).
    STB_RANGE("初始音量:", 0, 100),     // volumeStarup
    STB_RANGE("最大音量:", 0, 100),     // volumeMax
    STB_RANGE("气氛音量:", 0, 100),     // volumeAtomsphere
    STB_RANGE("公播音量:", 0, 100),     // volumeDefaultSong
    STB_RANGE("TV水平安全区:", 0, 100), // tvSafeWidth
    STB_RANGE("TV垂直安全区:", 0, 100), // tvSafeHeight
    STB_RANGE("串烧音量:", 0, 150),     // volumeDisco
    STB_RANGE("原唱增益:", 50, 200),    // volumeOrig
    {"setTopBox", -1, nullptr, "CModuleManager", QT_TRANSLATE_NOOP("CModuleManager", "伴唱增益:"), nullptr,
     Check::Range, 50, 150, "MC-C3-Q9", 200}, // volumeVocal
    STB_RANGE("语音灵敏度:", 1, 50),    // voiceSensitivity
    // Further set-top box rows uploaded as numbers.
    STB_NUMBER("评分灵敏度:"),          // scoreSensitivity
    STB_NUMBER("评分识别最小阈值:"),    // scoreThreshold
    STB_NUMBER("评分识别最大阈值:"),    // scoreThresholdMax
    STB_NUMBER("升级等级:"),            // upgradeLevel
    // Set-top box text rows that travel inside the settings string.
    STB_SETTINGS_TEXT("ipConfiguration"),
    STB_SETTINGS_TEXT("muralScreenIP"),
    STB_SETTINGS_TEXT("playHostAccount"),
    STB_SETTINGS_TEXT("scrollText"),
    STB_SETTINGS_TEXT("defaultSongs"),
    STB_SETTINGS_TEXT("autoPoweroffParam"),
    STB_SETTINGS_TEXT("systemPassword"),
    // Touch-screen data protocol: every row but the lead tag is a number.
    TOUCH_NUMBER("leadTagLength:"),
    TOUCH_NUMBER("dataLength:"),
    TOUCH_NUMBER("crcIndex:"),
    TOUCH_NUMBER("crcAdd:"),
    TOUCH_NUMBER("xLowIndex:"),
    TOUCH_NUMBER("xHighIndex:"),
    TOUCH_NUMBER("yLowIndex:"),
    TOUCH_NUMBER("yHighIndex:"),
    TOUCH_NUMBER("buttonTypeIndex:"),
    TOUCH_NUMBER("buttonDown:"),
    TOUCH_NUMBER("buttonUp:"),
    TOUCH_NUMBER("buttonPress:"),
    TOUCH_NUMBER("point1X:"),
    TOUCH_NUMBER("point1Y:"),
    TOUCH_NUMBER("point2X:"),
    TOUCH_NUMBER("point2Y:"),
    TOUCH_NUMBER("point3X:"),
    TOUCH_NUMBER("point3Y:"),
    TOUCH_NUMBER("point4X:"),
    TOUCH_NUMBER("point4Y:"),
    // Serial line settings; the parity is a character.
    SERIAL_NUMBER("波特率:"),
    SERIAL_NUMBER("数据位:"),
    SERIAL_NUMBER("停止位:"),
    // Controller: every row after the common group is one code of a joined value.
    JOINED_GROUP("controller", 1), // musicVolume
    JOINED_GROUP("controller", 2), // micVolume
    JOINED_GROUP("controller", 3), // recv
    JOINED_GROUP("controller", 4), // send and light
    JOINED_GROUP("controller", 5), // airConditioner
    // Effector: the connection commands and the four code groups; "命令前:", "命令后:" and
    // "原调:" are whole texts and may hold "|".
    EFFECTOR_CONNECT("1:"),
    EFFECTOR_CONNECT("2:"),
    EFFECTOR_CONNECT("3:"),
    JOINED_GROUP("effector", 1), // profiles
    JOINED_GROUP("effector", 2), // tones
    JOINED_GROUP("effector", 3), // musicVolume
    JOINED_GROUP("effector", 4), // micVolume
};

#undef STB_RANGE
#undef STB_NUMBER
#undef STB_SETTINGS_TEXT
#undef TOUCH_NUMBER
#undef SERIAL_NUMBER
#undef JOINED_GROUP
#undef EFFECTOR_CONNECT

bool matches(const EditRule& rule, const QString& strModuleId, int nGroup, const Param& row)
{
    if (strModuleId != QLatin1String(rule.pszModule) || (rule.nGroup >= 0 && rule.nGroup != nGroup))
        return false;
    if (rule.pszTag)
        return row.strTag == QLatin1String(rule.pszTag);
    if (!rule.pszLabel)
        return true;
    QString strLabel = rule.pszContext ? QCoreApplication::translate(rule.pszContext, rule.pszLabel)
                                       : QString::fromUtf8(rule.pszLabel);
    if (rule.pszSuffix)
        strLabel += QLatin1String(rule.pszSuffix);
    return row.strLabel == strLabel;
}

QString managerText(const char* pszText)
{
    return QCoreApplication::translate("CModuleManager", pszText);
}

} // namespace

bool ParamEditCheck::isWholeNumber(const QString& strText, int* pValue)
{
    const int nStart = strText.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (strText.size() <= nStart)
        return false;
    for (int i = nStart; i < strText.size(); ++i) {
        if (strText.at(i) < QLatin1Char('0') || strText.at(i) > QLatin1Char('9'))
            return false;
    }
    bool bOk = false;
    const int nValue = strText.toInt(&bOk, 10);
    if (bOk && pValue)
        *pValue = nValue;
    return bOk;
}

ParamEditCheck::Verdict ParamEditCheck::check(const QString& strModuleId, int nGroup, const Param& row,
                                              const QString& strValue, const QString& strStbType)
{
    Verdict verdict;
    for (const EditRule& rule : kRules) {
        if (!matches(rule, strModuleId, nGroup, row))
            continue;
        switch (rule.check) {
        case Check::Range: {
            const int nHigh = rule.pszWideModel && strStbType == QLatin1String(rule.pszWideModel)
                ? rule.nWideHigh : rule.nHigh;
            int nValue = 0;
            if (!isWholeNumber(strValue, &nValue) || nValue < rule.nLow || nValue > nHigh) {
                verdict.bAccepted = false;
                verdict.strMessage = managerText(QT_TRANSLATE_NOOP("CModuleManager", "请输入%1 ~ %2之间的数字"))
                                         .arg(rule.nLow).arg(nHigh);
            }
            break;
        }
        case Check::WholeNumber:
            if (!isWholeNumber(strValue)) {
                verdict.bAccepted = false;
                verdict.strMessage = managerText(QT_TRANSLATE_NOOP("CModuleManager", "请输入整数"));
            }
            break;
        case Check::NoJoinSeparator:
            if (strValue.contains(QLatin1Char('|'))) {
                verdict.bAccepted = false;
                verdict.strMessage = managerText(QT_TRANSLATE_NOOP("CModuleManager", "代码中不能包含“|”"));
            }
            break;
        case Check::NoSettingsSeparators:
            if (strValue.contains(QLatin1Char('^')) || strValue.contains(QLatin1Char('='))) {
                verdict.bAccepted = false;
                verdict.strMessage = managerText(QT_TRANSLATE_NOOP("CModuleManager", "不能包含“^”或“=”"));
            }
            break;
        }
        return verdict;
    }
    return verdict;
}
