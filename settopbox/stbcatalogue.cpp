/*
 * Holds the fixed tables for a set-top box's parameter page and the small lookups that read them.
 * A type string is first turned into one model flag by modelOf, and that flag then selects page
 * rows, read-only state and option lists. A row's pszList names an option list, optionList finds
 * the variant for the model, and numberOf turns a position in it into the number to upload. The
 * tables are function-local statics built on first use and never changed, so references and
 * pointers into them stay valid while the program runs.
 */
#include "stbcatalogue.h"

#include <cstring>

// Tries the three known type strings in turn and returns exactly one flag, never zero and never a
// combination. isReadOnly compares the result with ==, and optionList tests it against a mask, so
// both rely on that single bit. A new model needs a flag in the header, a branch here, a place in
// AllModels and a decision for the masks in the tables below.
unsigned StbCatalogue::modelOf(const QString& strType)
{
    // The comparison covers the whole string and is case-sensitive, so "ma-a1-q9" or "MA-A1-Q9 "
    // with a trailing space does not match and ends up as ModelOther.
    if (strType == QLatin1String("MA-A1-Q9"))
        return ModelA;
    if (strType == QLatin1String("MB-B2-Q9"))
        return ModelB;
    if (strType == QLatin1String("MC-C3-Q9"))
        return ModelC;
    // An empty or null string also arrives here. ModelOther is a full model with rows and lists of
    // its own, not an error value, so callers need no special case for an unknown type.
    return ModelOther;
}

// Decides from row.access alone. It does not look at shownFor, so whether the model has the row at
// all must be settled separately. For example, the upgradeLevel row is ReadOnlyForBasicUsers: with
// bAdvanced false the result is true, with bAdvanced true it is false, whatever the model.
bool StbCatalogue::isReadOnly(const PageRow& row, unsigned model, bool bAdvanced)
{
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added Access value that has no case here.
    switch (row.access) {
    case Editable:
        return false;
    case ReadOnly:
        return true;
    // The model plays no part in this case; the advanced flag by itself unlocks the row.
    case ReadOnlyForBasicUsers:
        return !bAdvanced;
    // An advanced user gets no exception here. The test is for equality, so model has to be the
    // single flag from modelOf: a mask such as ModelA | ModelB would compare unequal and leave the
    // row editable. The defaultLanguage row uses this case.
    case ReadOnlyOnModelA:
        return model == ModelA;
    }
    // Reached only for a value outside the four cases above; such a row counts as editable.
    return false;
}

// Every key a box has, with the value it takes when its settings string lacks the key.
const std::vector<StbCatalogue::SettingDefault>& StbCatalogue::defaults()
{
    // Values are kept in the stored form, not as the page shows them. The "1" of disableDrinkMenu,
    // an inverted row, therefore appears as "OFF", and the "1" of autoShowTv, a plain switch, as
    // "ON". An empty text is a real default, as for defaultSongs, whereas the null of
    // systemPassword is a marker, so test the pointer before making a string from it. The tvMode
    // default is a mode name, while the other choice rows listed here have an index. Keys must
    // match pszKey in the page rows letter for letter, odd spellings such as volumeStarup
    // included.
    static const std::vector<SettingDefault> s_defaults = {
        {"autoShowTv", "1"},
        {"enableAirConditioner", "0"},
        {"autoSwitchAccompany", "1"},
        {"handwritingSystem", "0"},
        {"closeRoomOnStartup", "0"},
        {"defaultSongs", ""},
        {"autoPoweroffParam", "0|星期一 星期二 星期三 星期四 星期五 |02:00|poweroff|1"},
        {"defaultLanguage", "0"},
        {"disableDebugInfo", "1"},
        {"disableDrinkMenu", "1"},
        {"disableHdmiAudio", "1"},
        {"disableShutdownPassword", "0"},
        {"disableSongRecord", "1"},
        {"disableSongScore", "1"},
        {"songScoreOnStartup", "0"},
        {"bootSelfTest", "0"},
        {"hideCloudSongs", "0"},
        {"keepPickedSongs", "0"},
        {"hideHdSongs", "1"},
        {"hideDiscoSongs", "0"},
        {"specialSongEntry", "0"},
        {"muralScreenManufacturer", "0"},
        {"vgaDisplayMode", "0"},
        {"outputFormatCVBS", "0"},
        {"autoCloseTv", "0"},
        {"hideTouchPoint", "0"},
        {"openedRoomTv", "0"},
        {"openedHpplay", "0"},
        {"scrollText", "欢迎光临，祝您欢唱愉快！"},
        {"playHostAccount", ""},
        {"stopPlayWhenCloseRoom", "0"},
        {"closeRoomQuickly", "0"},
        {"systemPassword", nullptr},
        {"touchReverse", "2"},
        {"tvMode", "1080i"},
        {"tvSafeHeight", "0"},
        {"tvSafeWidth", "0"},
        {"uiOrientation", "0"},
        {"uiStyle", "0"},
        {"volumeAtomsphere", "50"},
        {"volumeDefaultSong", "40"},
        {"volumeDisco", "80"},
        {"volumeMax", "100"},
        {"volumeStarup", "50"},
        {"voiceRecognize", "0"},
        {"voiceRecognizeEx", "0"},
        {"voiceSensitivity", "15"},
        {"scoreSensitivity", "15"},
        {"scoreThreshold", "10"},
        {"scoreThresholdMax", "0"},
        {"balanceVolMode", "0"},
        {"tvMulticast", "0"},
        {"serverType", "0"},
        {"closeDuoScreen", "0"},
        {"disableControlRoom", "0"},
        {"enableAdjustTone", "1"},
        {"isGiftEnabled", "1"},
        {"isGiftMusic", "1"},
        {"wechatPickSong", "1"},
        {"userChoiceSkin", "1"},
        {"bkgrndUrlNo", "0"},
        {"bkgrndUrlUserNo", "1"},
        {"checkHddSmart", "1"},
        {"uiLogoUrl", "0"},
        {"drinkInterface", "0"},
        {"drinkDebugging", "0"},
        {"syncCloudRoomStatus", "1"},
        {"setVocalOnStart", "1"},
        {"autoDspEq", "0"},
        {"customEqOnStartup", "0"},
        {"customEqMode", "0"},
        {"wifiMode", "0"},
        {"disableTouchCalibration", "0"},
        {"playerSdk", "0"},
        {"volumeVocal", "100"},
        {"scrollTextSize", "1"},
        {"tvLogoSize", "1"},
        {"stopScrollPhoneNum", "0"},
        {"screenAspectRatio", "0"},
        {"drinkOrderPageStyle", "0"},
        {"adDisplayMode", "0"},
        {"bassCtrlSmartLight", "0"},
    };
    // The caller gets a reference to the one shared table, so nothing is copied and addresses of
    // its entries may be kept.
    return s_defaults;
}

// The order matters: the nGroup values 0, 1 and 2 in the page rows stand for these entries by
// position. Inserting or swapping a header moves whole blocks of rows under another title unless
// the group numbers in pageRows and rowlessUploads are changed with it.
const std::vector<StbCatalogue::GroupHeader>& StbCatalogue::groupHeaders()
{
    // Columns are title, width and label width, as in GroupHeader. The titles are source texts for
    // translation, so editing one also breaks its match with an existing translation entry.
    static const std::vector<GroupHeader> s_groups = {
        {"常用配置", 450, 150},
        {"收银配置", 370, 170},
        {"高级配置", 450, 150},
    };
    return s_groups;
}

namespace {

// Short names for the row table's model and condition columns.
constexpr unsigned A = StbCatalogue::ModelA;
// These names stay inside the unnamed namespace because identifiers this short would easily clash
// with others if they had external linkage.
constexpr unsigned B = StbCatalogue::ModelB;
constexpr unsigned C = StbCatalogue::ModelC;
// Other is a model bit like the three before it, not a wildcard: a row marked with Other alone is
// meant for boxes of unrecognised type only.
constexpr unsigned Other = StbCatalogue::ModelOther;
// All joins just the four model bits, 1 + 2 + 4 + 8 = 15. It does not include Adv or Ext, so a row
// marked All carries no further condition.
constexpr unsigned All = StbCatalogue::AllModels;
// Model bits in a mask are alternatives, but Adv is a demand on top of them. A | B | Adv is 1 + 2
// + 16 = 19 and means model A or B, and an advanced user. A plain overlap test with the model and
// Adv joined, such as 19 & (4 + 16), gives 16 and would wrongly admit model C, so the two parts
// have to be tested separately.
constexpr unsigned Adv = StbCatalogue::Advanced;
// Works like Adv: All | Ext, 15 + 32 = 47, means any model, provided that the Extended condition
// holds as well.
constexpr unsigned Ext = StbCatalogue::Extended;

} // namespace

// The page, in display order. The last two columns say for which models a changed row is
// uploaded; rows the page shows are uploaded for every model that shows them, so that no
// edit is lost silently.
const std::vector<StbCatalogue::PageRow>& StbCatalogue::pageRows()
{
    // A key may occur twice only if the shownFor masks do not overlap. openedRoomTv is a choice
    // row for model A and a switch for the others, and bkgrndUrlNo has one row for A | B and one
    // for C | Other, so a box gets just one of each. A lookup by key alone would find the wrong
    // variant for some models; it needs the model too. The list column is not always the key:
    // uiOrientation uses "orientation" and closeDuoScreen uses "screenType". Kind and upload rule
    // must also agree, since SettingSwitch reads "ON" as "1" for a SwitchRow but as "0" for an
    // InvertedRow.
    static const std::vector<PageRow> s_rows = {
        // grp, label, key, source, kind, list, access, apply, hint kind, hint, shown for, upload, uploaded for
        {0, "包房名称:", "name", FromRecord, TextRow, nullptr, Editable, false, AccountHint, nullptr, All, RecordText, All},
        {0, "硬件信息:", "mac", FromRecord, TextRow, nullptr, ReadOnly, true, NoHint, nullptr, All, NotUploaded, Never},
        {0, "界面皮肤:", "uiStyle", FromSettings, ChoiceRow, "uiStyle", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {0, "屏幕方向:", "uiOrientation", FromSettings, ChoiceRow, "orientation", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {0, "触摸屏模板:", "touchTemplate", FromRecord, ChoiceRow, "touchScreen", Editable, true, NoHint, nullptr, All, RecordTemplateId, All},
        {0, "触摸屏端口:", "touchPort", FromRecord, ChoiceRow, "serialPortList", Editable, true, NoHint, nullptr, All, RecordPort, All},
        {0, "中控盒模板:", "controllerTemplate", FromRecord, ChoiceRow, "controller", Editable, true, NoHint, nullptr, All, RecordTemplateId, All},
        {0, "中控盒端口:", "controllerPort", FromRecord, ChoiceRow, "serialPortList", Editable, true, NoHint, nullptr, All, RecordPort, All},
        {0, "音效器模板:", "effectorTemplate", FromRecord, ChoiceRow, "effector", Editable, true, NoHint, nullptr, All, RecordTemplateId, All},
        {0, "音效器端口:", "effectorPort", FromRecord, ChoiceRow, "serialPortList", Editable, true, NoHint, nullptr, All, RecordPort, All},
        {0, "智能灯光模板:", "lightTemplate", FromRecord, ChoiceRow, "spotlight", Editable, true, NoHint, nullptr, All, RecordTemplateId, All},

        {1, "酒水点单:", "disableDrinkMenu", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {1, "收银接口:", "drinkInterface", FromSettings, ChoiceRow, "drinkInterface", Editable, true, TranslatedHint, "需开启酒水点单！", All, SettingChoice, All},
        // Labelled "锦帆门店ID:" instead while a 锦帆SaaS interface is chosen.
        {1, "收银系统IP:", "drinkAddress", FromRecord, TextRow, nullptr, Editable, true, TranslatedHint, "需开启酒水点单！", All, RecordText, All},
        {1, "锦帆点单新界面", "drinkOrderPageStyle", FromSettings, SwitchRow, nullptr, Editable, true, TranslatedHint, "需要启用锦帆收银", All, SettingSwitch, All},
        {1, "开机锁房:", "closeRoomOnStartup", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {1, "锁房停播:", "stopPlayWhenCloseRoom", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {1, "锁房立即切歌:", "closeRoomQuickly", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {1, "房态控制:", "disableControlRoom", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {1, "调试模式:", "drinkDebugging", FromSettings, SwitchRow, nullptr, ReadOnlyForBasicUsers, true, NoHint, nullptr, All, SettingSwitch, All},
        {1, "同步云端房态:", "syncCloudRoomStatus", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},

        {2, "升级等级:", "upgradeLevel", FromRecord, TextRow, nullptr, ReadOnlyForBasicUsers, true, NoHint, nullptr, All, RecordNumber, All},
        {2, "本地IP配置:", "ipConfiguration", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, A | B | C, SettingText, A | B | C},
        {2, "联屏厂家:", "muralScreenManufacturer", FromSettings, ChoiceRow, "muralScreenManufacturer", Editable, true, TranslatedHint, "仅用于RA/RB", A | B, SettingChoice, A | B},
        {2, "联屏IP:", "muralScreenIP", FromSettings, TextRow, nullptr, Editable, true, PlainHint, "仅用于RA/RB", A | B, SettingText, A | B},
        {2, "播放主机账号:", "playHostAccount", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingText, All},
        {2, "滚动字幕:", "scrollText", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingText, All},
        {2, "字幕大小:", "scrollTextSize", FromSettings, ChoiceRow, "scrollTextSize", Editable, true, TranslatedHint, "仅用于RA/RB", A | B, SettingChoice, A | B},
        {2, "TV订座电话字幕:", "stopScrollPhoneNum", FromSettings, ChoiceRow, "stopScrollPhoneNum", Editable, true, TranslatedHint, "仅用于RA", A, SettingChoice, A},
        {2, "公播歌曲:", "defaultSongs", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingText, All},
        {2, "自动关机:", "autoPoweroffParam", FromSettings, TextRow, nullptr, Editable, false, NoHint, nullptr, All | Ext, SettingText, All | Ext},
        {2, "系统密码:", "systemPassword", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingPassword, All},
        {2, "关机密码:", "disableShutdownPassword", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "初始音量:", "volumeStarup", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "最大音量:", "volumeMax", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "气氛音量:", "volumeAtomsphere", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "公播音量:", "volumeDefaultSong", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "串烧音量:", "volumeDisco", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "伴唱增益:", "volumeVocal", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "点歌报台:", "announceTableNum", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, A | B, SettingSwitch, A | B},
        {2, "原唱增益:", "volumeOrig", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, C, SettingNumber, C},
        {2, "控制空调:", "enableAirConditioner", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "自动幻影:", "autoShowTv", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "调试信息:", "disableDebugInfo", FromSettings, InvertedRow, nullptr, ReadOnlyForBasicUsers, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "调试信息输出:", "logLevel", FromSettings, ChoiceRow, "logLevel", ReadOnlyForBasicUsers, true, TranslatedHint, "仅用于RA", A, SettingChoice, A},
        {2, "自动原伴唱:", "autoSwitchAccompany", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "公播歌曲原唱:", "musicWhenPlayDefaultSong", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B, SettingSwitch, B},
        {2, "手写风格:", "handwritingSystem", FromSettings, ChoiceRow, "handwritingSystem", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {2, "开机切换到:", "setVocalOnStart", FromSettings, ChoiceRow, "setVocalOnStart", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {2, "触屏坐标模式:", "touchReverse", FromSettings, ChoiceRow, "touchReverse", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {2, "显示触摸点:", "hideTouchPoint", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "触屏显示比例:", "screenAspectRatio", FromSettings, ChoiceRow, "screenAspectRatio", Editable, true, TranslatedHint, "仅用于RA及以上设备", A | B, SettingChoice, A | B},
        {2, "触屏开机校准:", "disableTouchCalibration", FromSettings, InvertedRow, nullptr, Editable, true, TranslatedHint, "仅用于RA及以上设备", A | B, SettingSwitch, A | B},
        {2, "HDMI音频:", "disableHdmiAudio", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "CVBS:", "outputFormatCVBS", FromSettings, ChoiceRow, "outputFormatCVBS", Editable, true, TranslatedHint, "仅用于RB", B, SettingChoice, B},
        {2, "触摸屏分辨率:", "vgaDisplayMode", FromSettings, ChoiceRow, "vgaDisplayMode", Editable, true, TranslatedHint, "仅用于RB", B, SettingChoice, B},
        {2, "TV屏幕模式:", "tvMode", FromSettings, ChoiceRow, "tvMode", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {2, "TV水平安全区:", "tvSafeWidth", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "TV垂直安全区:", "tvSafeHeight", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "自动录音:", "disableSongRecord", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "歌曲评分:", "disableSongScore", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "开机开启评分:", "songScoreOnStartup", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "开机系统自检:", "bootSelfTest", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, A, SettingSwitch, A},
        {2, "语音点播:", "voiceRecognize", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "显示云歌曲:", "hideCloudSongs", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "显示高清歌曲:", "hideHdSongs", FromSettings, InvertedRow, nullptr, Editable, true, TranslatedHint, "仅PMRV5.0有效", All, SettingSwitch, All},
        {2, "显示串烧歌曲:", "hideDiscoSongs", FromSettings, InvertedRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "特色歌曲入口:", "specialSongEntry", FromSettings, ChoiceRow, "specialSongEntry", Editable, true, TranslatedHint, "仅用于RA及以上设备", A | B, SettingChoice, A | B},
        {2, "开启WIFI模块:", "wifiMode", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B, SettingSwitch, B},
        {2, "广告模式:", "adDisplayMode", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, A | B | Adv, SettingSwitch, A | B},
        {2, "广告调试环境:", "adDebugging", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, A | B | Adv, SettingSwitch, A | B},
        {2, "重启保留已点:", "keepPickedSongs", FromSettings, SwitchRow, nullptr, Editable, true, TranslatedHint, "仅用于RA", A, SettingSwitch, A},
        {2, "电视自动关屏:", "autoCloseTv", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "界面语言:", "defaultLanguage", FromSettings, ChoiceRow, "defaultLanguage", ReadOnlyOnModelA, true, NoHint, nullptr, All, SettingChoice, All},
        {2, "包房电视:", "openedRoomTv", FromSettings, ChoiceRow, "openedRoomTv", Editable, true, NoHint, nullptr, A, SettingChoice, A},
        // Uploaded for other boxes too: a row copied from a box of model A may carry it there.
        {2, "禁用第三方App:", "thirdAppDisable", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, A, SettingSwitch, A | Other},
        {2, "大厅转播模式:", "tvMulticast", FromSettings, ChoiceRow, "tvMulticast", Editable, true, TranslatedHint, "仅用于RA", A, SettingChoice, A},
        {2, "无线投屏:", "openedHpplay", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B | C | Other, SettingSwitch, B | C | Other},
        {2, "微视听:", "openedTencentTv", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B | C | Other, SettingSwitch, B | C | Other},
        {2, "酷狗音乐:", "openedKugouTv", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B | C, SettingSwitch, B | C},
        {2, "包房电视:", "openedRoomTv", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B | C | Other, SettingSwitch, B | C | Other},
        {2, "全民K歌:", "openedWeSingTv", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, B | C, SettingSwitch, B | C},
        {2, "语音灵敏度:", "voiceSensitivity", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "评分灵敏度:", "scoreSensitivity", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, All, SettingNumber, All},
        {2, "评分识别最小阈值:", "scoreThreshold", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, B, SettingNumber, B},
        {2, "评分识别最大阈值:", "scoreThresholdMax", FromSettings, TextRow, nullptr, Editable, true, NoHint, nullptr, B, SettingNumber, B},
        {2, "音量平衡:", "balanceVolMode", FromSettings, ChoiceRow, "balanceVolMode", Editable, true, NoHint, nullptr, All, SettingChoice, All},
        {2, "DSP音效EQ:", "autoDspEq", FromSettings, ChoiceRow, "autoDspEq", Editable, true, TranslatedHint, "仅用于RA", A, SettingChoice, A},
        {2, "音效增强模式:", "customEqMode", FromSettings, ChoiceRow, "customEqMode", Editable, true, TranslatedHint, "仅用于RA", A, SettingChoice, A},
        {2, "音效开机默认:", "customEqOnStartup", FromSettings, SwitchRow, nullptr, Editable, true, TranslatedHint, "仅用于RA", A, SettingSwitch, A},
        {2, "低频节奏灯控:", "bassCtrlSmartLight", FromSettings, ChoiceRow, "bassCtrlSmartLight", Editable, true, TranslatedHint, "仅用于RA", A, SettingChoice, A},
        {2, "启用升降调:", "enableAdjustTone", FromSettings, SwitchRow, nullptr, Editable, true, PlainHint, "仅用于RA", A, SettingSwitch, A},
        {2, "服务器模式:", "serverType", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "检测硬盘接入:", "waitExternalStore", FromSettings, SwitchRow, nullptr, Editable, true, PlainHint, "仅用于RA及以上设备", A | B, SettingSwitch, A | B},
        {2, "启用礼物功能:", "isGiftEnabled", FromSettings, SwitchRow, nullptr, Editable, true, TranslatedHint, "仅用于RA及以上设备", A | B, SettingSwitch, A | B},
        {2, "启用礼物音效:", "isGiftMusic", FromSettings, SwitchRow, nullptr, Editable, true, TranslatedHint, "仅用于RA及以上设备", A | B, SettingSwitch, A | B},
        {2, "屏幕界面模式:", "closeDuoScreen", FromSettings, ChoiceRow, "screenType", Editable, true, TranslatedHint, "仅用于RD/RC，重启生效", C | Other, SettingChoice, C | Other},
        {2, "微信点歌:", "wechatPickSong", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "用户自选界面:", "userChoiceSkin", FromSettings, SwitchRow, nullptr, Editable, true, PlainHint, "仅用于RA", A, SettingSwitch, A},
        {2, "背景图:", "bkgrndUrlNo", FromSettings, ChoiceRow, "uiBkgrndUrl", Editable, true, NoHint, nullptr, A | B, SettingBackgroundNo, A | B},
        {2, "炫视背景图:", "bkgrndUrlNo", FromSettings, ChoiceRow, "uiBkgrndUrl", Editable, true, NoHint, nullptr, C | Other, SettingBackgroundNo, C | Other},
        {2, "炫视背景05:", "bkgrndUrlUserNo", FromSettings, ChoiceRow, "bkgrndUrlUserNo", Editable, true, NoHint, nullptr, All, SettingSpareNo, All},
        {2, "SMART(硬盘检测):", "checkHddSmart", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, All, SettingSwitch, All},
        {2, "品牌LOGO:", "uiLogoUrl", FromSettings, ChoiceRow, "uiLogoUrl", ReadOnlyForBasicUsers, true, NoHint, nullptr, All, SettingLogoNo, All},
        {2, "品牌LOGO大小:", "tvLogoSize", FromSettings, ChoiceRow, "tvLogoSize", Editable, true, TranslatedHint, "仅用于RA/RB", All, SettingChoice, All},
    };
    // The vector's order is the display order, with the rows of a group next to each other; a new
    // row belongs inside its group's block.
    return s_rows;
}

// Settings the boxes know that the page builds no row for; a page may still hold one (a
// row copied from elsewhere), and then it is uploaded like a switch.
const std::vector<StbCatalogue::PageRow>& StbCatalogue::rowlessUploads()
{
    // Kept apart from pageRows so that building a page from that table does not create these rows;
    // shownFor is Never, which is 0 and overlaps no model. Code that looks up the upload rule for
    // a key has to search both tables. voiceRecognizeEx carries All | Adv, so it goes up for any
    // model but only for an advanced user, while festivePlayCountdown is limited to models A and
    // B.
    static const std::vector<PageRow> s_rows = {
        {2, "", "voiceRecognizeEx", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, Never, SettingSwitch, All | Adv},
        {2, "", "festivePlayCountdown", FromSettings, SwitchRow, nullptr, Editable, true, NoHint, nullptr, Never, SettingSwitch, A | B},
    };
    return s_rows;
}

// Index order as the boxes store them. The column after the options is the number uploaded
// for a text that is none of them (-1 where the key is uploaded by a numbered-text rule
// instead).
const std::vector<StbCatalogue::OptionList>& StbCatalogue::optionLists()
{
    // Position is meaning here: without a numbers column, an option's index is what gets uploaded.
    // Add new options at the end and keep the empty ones, because removing a gap renumbers all
    // that follow. The same text can have different numbers per model: "赛博" is 3 for model A, 0
    // for model B and 2 for C and Other. Lists sharing a name have disjoint model masks, so at
    // most one fits a box. The number for an unmatched text is independent of the key's default:
    // touchReverse falls back to 3 here, but its default is "2".
    static const std::vector<OptionList> s_lists = {
        {"uiStyle", A, true, {"经典", "炫彩", "炫夜", "赛博", "黑金", "生日", "国庆", "七夕・中秋", "缤纷"}, 0, {}},
        // Model B boxes number their skins as model A boxes do, with gaps.
        {"uiStyle", B, true, {"赛博", "", "", "经典", "黑金", "生日", "", "", "缤纷"}, 0, {}},
        {"uiStyle", C | Other, true, {"炫彩", "炫视", "赛博"}, 0, {}},
        {"orientation", All, true, {"横屏", "竖屏-顺时针右旋", "竖屏-逆时针左旋", "横屏-翻转"}, 0, {}},
        {"drinkInterface", All, true, {"通用接口", "禾岚小网", "锦帆SaaS", "锦帆本地", "锦帆SaaS2.0", "锦帆本地2.0", "锦帆连锁"}, 0, {}},
        {"muralScreenManufacturer", A | B, false, {"火山", "融视"}, 0, {}},
        {"scrollTextSize", A | B, false, {"小", "中(默认)", "大"}, 1, {}},
        {"stopScrollPhoneNum", A, true, {"持续滚动", "不显示"}, 0, {}},
        {"logLevel", A, true, {"无", "无", "严重错误", "全部信息(NET)", "全部信息(RAM)", "全部信息(EMMC)"}, 0, {}},
        {"handwritingSystem", All, false, {"Android", "IOS"}, 0, {}},
        {"setVocalOnStart", All, false, {"伴唱", "原唱"}, 1, {}},
        {"touchReverse", All, true, {"水平反向", "垂直反向", "保持原状", "水平、垂直都反向"}, 3, {}},
        {"screenAspectRatio", A | B, false, {"16:10", "16:9"}, 1, {}},
        {"outputFormatCVBS", B, false, {"关闭", "PAL", "NTSC"}, 0, {}},
        {"vgaDisplayMode", B, false, {"1280p", "1920p"}, 0, {}},
        {"tvMode", B, false, {"1920x1080p60Hz", "1920x1080p59Hz", "1920x1080p50Hz", "1920x1080p30Hz", "1920x1080p29Hz",
                              "1920x1080i60Hz", "1920x1080i59Hz", "1920x1080i50Hz", "1280x720p60Hz", "1280x720p59Hz",
                              "1280x720p50Hz", "720x576p50Hz", "720x576i50Hz", "720x480p60Hz", "720x480p59Hz",
                              "720x480i60Hz", "720x480i59Hz", "4096x2160p60Hz", "4096x2160p59Hz", "4096x2160p50Hz"}, 0, {}},
        // Several indexes show the same mode; choosing 1080i stores 6.
        {"tvMode", A | C | Other, false, {"1080p", "1080p", "1080p", "", "", "1080i", "1080i", "720p", "", "", "", "PAL", "", "", "NTSC"}, 6,
         {0, 0, 0, -1, -1, 6, 6, 7, -1, -1, -1, 11, -1, -1, 14}},
        {"specialSongEntry", A | B, false, {"民族", "粤语", "闽南语", "越南语"}, 0, {}},
        {"defaultLanguage", All, false, {"简体中文", "繁體中文", "English", "日本語の", "한글", "မြန်မာ", "越南语"}, 0, {}},
        {"openedRoomTv", A, false, {"关闭", "电视高清直播", "看看TV", "飞沙TV"}, 0, {}},
        {"tvMulticast", A, true, {"内部集成", "外部App"}, 0, {}},
        // Shown translated like the drop-down that offers it, so both speak one language.
        {"balanceVolMode", All, true, {"自动", "振幅", "声压级", "振幅V2.0"}, 0, {}},
        {"autoDspEq", A, true, {"固定", "匹配歌曲风格"}, 0, {}},
        {"customEqMode", A, true, {"关闭", "声域聚变(DivodUdudi)"}, 0, {}},
        {"bassCtrlSmartLight", A, true, {"关闭", "快速", "极速"}, 0, {}},
        {"screenType", C | Other, true, {"双屏", "单屏1080", "单屏720"}, 0, {}},
        {"uiBkgrndUrl", A | B, false, {"未锁定", "背景01", "背景02", "背景03"}, -1, {}},
        {"uiBkgrndUrl", C | Other, false, {"未锁定", "背景01", "背景02", "背景03", "背景04", "背景05", "背景06"}, -1, {}},
        {"bkgrndUrlUserNo", All, false, {"", "备用图片01", "备用图片02"}, -1, {}},
        {"uiLogoUrl", All, false, {"Logo01", "Logo02", "Logo03", "Logo04", "Logo05", "Logo06", "Logo07", "Logo08",
                                   "Logo09", "Logo10", "Logo11", "Logo12", "Logo13", "Logo14", "Logo15"}, -1, {}},
        {"tvLogoSize", All, false, {"小", "中(默认)", "大"}, 1, {}},
    };
    // The vector must stay unchanged after construction, since optionList hands out pointers to
    // its elements and a reallocation would leave them dangling.
    return s_lists;
}

// Walks the table from the top and returns the first entry that fits both name and model. With a
// single model flag the match is unique; with a mask of several models the earlier entry wins, so
// "uiStyle" with ModelA | ModelB would give the list of model A. The result points into the static
// table: the caller must not delete it and may keep it.
const StbCatalogue::OptionList* StbCatalogue::optionList(const char* pszName, unsigned model)
{
    // Text and switch rows have a null pszList, and std::strcmp must not be given a null pointer,
    // so such rows can be passed in without a check by the caller.
    if (!pszName)
        return nullptr;
    // Iterating by reference is essential, because the address of list is returned; with a copy
    // the pointer would dangle as soon as the loop moved on.
    for (const OptionList& list : optionLists()) {
        // The mask is tested by overlap, as one entry can serve several models. Names are compared
        // by content, since equal string literals in two tables need not share an address.
        if ((list.models & model) && std::strcmp(list.pszName, pszName) == 0)
            return &list;
    }
    // Null is an ordinary result that callers must handle. It comes back for template and port
    // rows, whose "touchScreen" or "serialPortList" has no entry in this table, and for a list the
    // model lacks, such as "logLevel" with ModelB.
    return nullptr;
}

// Translates a position in options into the number to upload. For tvMode on model A, "1080i"
// stands at positions 5 and 6 and both give 6, "1080p" at 0 to 2 gives 0, and "720p" at 7 gives 7.
// The empty entries give -1, which marks positions without a mode. In lists without numbers, as
// with uiStyle, position 4 simply gives 4.
int StbCatalogue::numberOf(const OptionList& list, int nIndex)
{
    // No range check is made, so nIndex must be a valid position in options; a "not found" value
    // of -1 would become a huge index after the cast. For the same reason a numbers column, where
    // present, has to be as long as options, as the 15 entries of tvMode are.
    return list.numbers.empty() ? nIndex : list.numbers[size_t(nIndex)];
}
