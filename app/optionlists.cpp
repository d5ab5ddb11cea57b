#include "optionlists.h"

#include <QCoreApplication>

#include <type_traits>

namespace {

#define TR(text) QT_TRANSLATE_NOOP("CModuleManager", text)

enum class Translate { All, None, FirstOnly };
constexpr int kAnyUser = -1;
constexpr int kEmpty = -1; // an index beyond the list gives the empty entry
constexpr int kMaxEntries = 20;

// A list of fixed texts. pszModel names the box model it is for; null stands for every model
// that no other line of the tag names. nGrade: kAnyUser, 1 for advanced users, 0 for others.
struct FixedList
{
    const char* pszTag;
    const char* pszModel;
    int nGrade;
    Translate translate;
    int nBeyond; // the entry an index beyond the list gives
    const char* entries[kMaxEntries + 1];
};

const FixedList kFixedLists[] = {
    {"orientation", nullptr, kAnyUser, Translate::All, 3,
     {TR("横屏"), TR("竖屏-顺时针右旋"), TR("竖屏-逆时针左旋"), TR("横屏-翻转")}},
    {"defaultLanguage", nullptr, kAnyUser, Translate::All, 0,
     {TR("简体中文"), TR("繁體中文"), TR("English"), TR("日本語の"), TR("한글"), TR("မြန်မာ"), TR("越南语")}},
    {"openedRoomTv", nullptr, kAnyUser, Translate::All, 3,
     {TR("关闭"), TR("电视高清直播"), TR("看看TV"), TR("飞沙TV")}},
    {"touchReverse", nullptr, kAnyUser, Translate::All, 0,
     {TR("保持原状"), TR("水平反向"), TR("垂直反向"), TR("水平、垂直都反向")}},
    {"tvMulticast", nullptr, kAnyUser, Translate::All, 0, {TR("内部集成"), TR("外部App")}},
    {"balanceVolMode", nullptr, kAnyUser, Translate::All, 0,
     {TR("自动"), TR("振幅"), TR("声压级"), TR("振幅V2.0")}},
    {"autoDspEq", nullptr, kAnyUser, Translate::All, 0, {TR("固定"), TR("匹配歌曲风格")}},
    {"bassCtrlSmartLight", nullptr, kAnyUser, Translate::All, 0, {TR("关闭"), TR("快速"), TR("极速")}},
    {"customEqMode", nullptr, kAnyUser, Translate::All, 0, {TR("关闭"), TR("声域聚变(DivodUdudi)")}},
    {"setVocalOnStart", nullptr, kAnyUser, Translate::All, 0, {TR("伴唱"), TR("原唱")}},
    {"handwritingSystem", nullptr, kAnyUser, Translate::All, 0, {TR("Android"), TR("IOS")}},
    {"playerSdk", nullptr, kAnyUser, Translate::All, 0, {TR("ExoPlayer"), TR("MediaPlayer")}},
    {"screenType", nullptr, kAnyUser, Translate::All, 0, {TR("双屏"), TR("单屏1080"), TR("单屏720")}},
    {"drinkInterface", nullptr, kAnyUser, Translate::All, 0,
     {TR("通用接口"), TR("禾岚小网"), TR("锦帆SaaS"), TR("锦帆本地"), TR("锦帆SaaS2.0"), TR("锦帆本地2.0"), TR("锦帆连锁")}},
    {"screenAspectRatio", nullptr, kAnyUser, Translate::All, 0, {TR("16:10"), TR("16:9")}},
    {"logLevel", nullptr, kAnyUser, Translate::All, 0,
     {TR("无"), TR("严重错误"), TR("全部信息(NET)"), TR("全部信息(RAM)"), TR("全部信息(EMMC)")}},
    {"ipAssignment", nullptr, kAnyUser, Translate::All, 1, {TR("DHCP"), TR("静态IP")}},
    {"specialSongEntry", nullptr, kAnyUser, Translate::All, 0, {TR("民族"), TR("粤语"), TR("闽南语"), TR("越南语")}},
    {"muralScreenManufacturer", nullptr, kAnyUser, Translate::All, 0, {TR("火山"), TR("融视")}},
    {"vgaDisplayMode", nullptr, kAnyUser, Translate::All, 0, {TR("1280p"), TR("1920p")}},
    {"outputFormatCVBS", nullptr, kAnyUser, Translate::All, 0, {TR("关闭"), TR("PAL"), TR("NTSC")}},
    {"scrollTextSize", nullptr, kAnyUser, Translate::All, 1, {TR("小"), TR("中(默认)"), TR("大")}},
    {"tvLogoSize", nullptr, kAnyUser, Translate::All, 1, {TR("小"), TR("中(默认)"), TR("大")}},
    {"stopScrollPhoneNum", nullptr, kAnyUser, Translate::All, 0, {TR("持续滚动"), TR("不显示")}},
    {"onOff", nullptr, kAnyUser, Translate::None, kEmpty, {"ON", "OFF"}},

    // The serial ports of a box model: "无", then port names, which are not translated.
    {"serialPortList", "MA-A1-Q9", kAnyUser, Translate::FirstOnly, kEmpty,
     {TR("无"), "COM2", "COM3", "COM4", "USB1", "USB2"}},
    {"serialPortList", "MB-B2-Q9", kAnyUser, Translate::FirstOnly, kEmpty,
     {TR("无"), "COM1", "COM2", "COM3", "COM4", "USB1", "USB2"}},
    {"serialPortList", "Q7", kAnyUser, Translate::FirstOnly, kEmpty,
     {TR("无"), "COM1", "COM2", "USB1", "USB2"}},
    {"serialPortList", nullptr, kAnyUser, Translate::FirstOnly, kEmpty,
     {TR("无"), "COM3", "COM4", "USB1", "USB2"}},

    // Interface skins by model and, on the A model, by the operator's grade.
    {"uiStyle", "MA-A1-Q9", 1, Translate::All, kEmpty,
     {TR("经典"), TR("炫彩"), TR("炫夜"), TR("赛博"), TR("黑金"), TR("生日"), TR("国庆"), TR("七夕・中秋"), TR("缤纷")}},
    {"uiStyle", "MA-A1-Q9", 0, Translate::All, kEmpty,
     {TR("经典"), TR("炫彩"), TR("炫夜"), TR("赛博"), TR("黑金")}},
    {"uiStyle", "MB-B2-Q9", kAnyUser, Translate::None, kEmpty, {"赛博", "黑金", "经典", "缤纷"}},
    {"uiStyle", nullptr, kAnyUser, Translate::All, kEmpty, {TR("炫彩"), TR("炫视"), TR("赛博")}},

    // TV output modes by model, never translated.
    {"tvMode", "MB-B2-Q9", kAnyUser, Translate::None, 0,
     {"1920x1080p60Hz", "1920x1080p59Hz", "1920x1080p50Hz", "1920x1080p30Hz", "1920x1080p29Hz",
      "1920x1080i60Hz", "1920x1080i59Hz", "1920x1080i50Hz", "1280x720p60Hz", "1280x720p59Hz",
      "1280x720p50Hz", "720x576p50Hz", "720x576i50Hz", "720x480p60Hz", "720x480p59Hz",
      "720x480i60Hz", "720x480i59Hz", "4096x2160p60Hz", "4096x2160p59Hz", "4096x2160p50Hz"}},
    {"tvMode", nullptr, kAnyUser, Translate::None, 1, {"1080p", "1080i", "720p", "PAL", "NTSC"}},
};

// A list of numbered texts: entry 0 is pszFirst when set, every other entry is pszPrefix
// followed by the index plus nOffset (with a leading "0" below 10 when bTwoDigits). An index
// beyond the list follows the same rule. All texts are translated.
struct NumberedList
{
    const char* pszTag;
    const char* pszModel;
    int nCount;
    const char* pszFirst;
    const char* pszPrefix;
    int nOffset;
    bool bTwoDigits;
};

const NumberedList kNumberedLists[] = {
    {"bkgrndUrlUserNo", nullptr, 2, nullptr, TR("备用图片0"), 1, false},
    {"uiLogoUrl", nullptr, 15, nullptr, TR("Logo"), 1, true},
    {"uiBkgrndUrl", "MA-A1-Q9", 3, TR("背景01"), TR("背景0"), 1, false},
    {"uiBkgrndUrl", nullptr, 7, TR("未锁定"), TR("背景0"), 0, false},
};

#undef TR

QString translated(const char* pszText)
{
    return QCoreApplication::translate("CModuleManager", pszText);
}

int entryCount(const FixedList& list)
{
    int n = 0;
    while (n < kMaxEntries && list.entries[n])
        ++n;
    return n;
}

// The line of a tag for a model and grade: the one naming the model, else the general one.
template<typename List, size_t N>
const List* findList(const List (&lists)[N], const QString& strTag, const QString& strModel,
                     int nGrade)
{
    const List* pGeneral = nullptr;
    for (const List& list : lists) {
        if (strTag != QLatin1String(list.pszTag))
            continue;
        if constexpr (std::is_same<List, FixedList>::value) {
            if (list.nGrade != kAnyUser && list.nGrade != nGrade)
                continue;
        }
        if (!list.pszModel) {
            if (!pGeneral)
                pGeneral = &list;
        } else if (strModel == QLatin1String(list.pszModel)) {
            return &list;
        }
    }
    return pGeneral;
}

} // namespace

bool OptionLists::count(const QString& strTag, const QString& strModel, bool bAdvancedUser, int* pCount)
{
    const int nGrade = bAdvancedUser ? 1 : 0;
    if (const FixedList* pList = findList(kFixedLists, strTag, strModel, nGrade)) {
        *pCount = entryCount(*pList);
        return true;
    }
    if (const NumberedList* pList = findList(kNumberedLists, strTag, strModel, nGrade)) {
        *pCount = pList->nCount;
        return true;
    }
    return false;
}

bool OptionLists::item(const QString& strTag, const QString& strModel, bool bAdvancedUser, int nIndex,
                       TemplateInfo* pItem, QString* pSource)
{
    QString strSource;
    const int nGrade = bAdvancedUser ? 1 : 0;
    if (const FixedList* pList = findList(kFixedLists, strTag, strModel, nGrade)) {
        int n = nIndex;
        if (n >= entryCount(*pList))
            n = pList->nBeyond;
        if (n < 0) {
            *pItem = TemplateInfo(0, QString());
        } else {
            const bool bTranslate = pList->translate == Translate::All
                || (pList->translate == Translate::FirstOnly && n == 0);
            const char* pszText = pList->entries[n];
            strSource = QString::fromUtf8(pszText);
            *pItem = TemplateInfo(n, bTranslate ? translated(pszText) : strSource);
        }
    } else if (const NumberedList* pList = findList(kNumberedLists, strTag, strModel, nGrade)) {
        if (nIndex == 0 && pList->pszFirst) {
            strSource = QString::fromUtf8(pList->pszFirst);
            *pItem = TemplateInfo(0, translated(pList->pszFirst));
        } else {
            const int nNumber = nIndex + pList->nOffset;
            QString strNumber = QString::number(nNumber);
            if (pList->bTwoDigits && nNumber < 10)
                strNumber.prepend(QLatin1Char('0'));
            strSource = QString::fromUtf8(pList->pszPrefix) + strNumber;
            *pItem = TemplateInfo(nIndex, translated(pList->pszPrefix) + strNumber);
        }
    } else {
        return false;
    }
    if (pSource)
        *pSource = strSource;
    return true;
}
