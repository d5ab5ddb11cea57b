#include "cmodulecontroller.h"

namespace {

#define CONTROLLER_TEXT(text) QT_TRANSLATE_NOOP("CModuleController", text)

struct GroupLayout
{
    const char* pszTitle;
    int nWidth;
    int nLabelWidth;
};

// Groups 1 to 5; group 0 is the common group.
const GroupLayout kGroups[] = {
    {CONTROLLER_TEXT("音乐音量"), 250, 70},
    {CONTROLLER_TEXT("Mic音量"), 250, 70},
    {CONTROLLER_TEXT("墙板设置"), 320, 170},
    {CONTROLLER_TEXT("主机发送"), 320, 170},
    {CONTROLLER_TEXT("空调"), 320, 170},
};

// Groups 1 and 2: one row per volume step 0 to 100, labelled with the step and ":".
const char* const kVolumeKeys[] = {"musicVolume", "micVolume"};
const int kVolumeSteps = 101;

// "recv": the codes that the wall-panel keys send, by position.
const char* const kRecvLabels[] = {
    CONTROLLER_TEXT("音乐音量+:"),
    CONTROLLER_TEXT("音乐音量-:"),
    CONTROLLER_TEXT("Mic音量+:"),
    CONTROLLER_TEXT("Mic音量-:"),
    CONTROLLER_TEXT("发送呼叫:"),
    CONTROLLER_TEXT("原/伴唱:"),
    CONTROLLER_TEXT("重唱:"),
    CONTROLLER_TEXT("暂停/播放:"),
    CONTROLLER_TEXT("切歌:"),
    CONTROLLER_TEXT("气氛1(喇叭):"),
    CONTROLLER_TEXT("气氛2(鼓掌):"),
    CONTROLLER_TEXT("气氛3(口哨):"),
    CONTROLLER_TEXT("气氛4(鼓点):"),
    CONTROLLER_TEXT("音效1(标准):"),
    CONTROLLER_TEXT("音效2(专业):"),
    CONTROLLER_TEXT("音效3(抒情):"),
    CONTROLLER_TEXT("音效4(动感):"),
    CONTROLLER_TEXT("音乐静音:"),
    CONTROLLER_TEXT("设备断电:"),
    CONTROLLER_TEXT("取消呼叫:"),
};

// "send": the codes that the host sends, in page order; the door-sign lights stand together
// on the page although the ventilation codes sit between them in the value.
struct SendRow
{
    int nPosition;
    const char* pszLabel;
};

const SendRow kSendRows[] = {
    {0, CONTROLLER_TEXT("发送呼叫:")},
    {1, CONTROLLER_TEXT("原调:")},
    {2, CONTROLLER_TEXT("升调:")},
    {3, CONTROLLER_TEXT("降调:")},
    {4, CONTROLLER_TEXT("音效1(标准):")},
    {5, CONTROLLER_TEXT("音效2(专业):")},
    {6, CONTROLLER_TEXT("音效3(抒情):")},
    {7, CONTROLLER_TEXT("音效4(动感):")},
    {8, CONTROLLER_TEXT("音乐静音:")},
    {9, CONTROLLER_TEXT("音乐放音:")},
    {10, CONTROLLER_TEXT("灯光全关:")},
    {11, CONTROLLER_TEXT("音效器音量+:")},
    {12, CONTROLLER_TEXT("音效器音量-:")},
    {13, CONTROLLER_TEXT("Mic音量+:")},
    {14, CONTROLLER_TEXT("Mic音量-:")},
    {15, CONTROLLER_TEXT("取消呼叫:")},
    {16, CONTROLLER_TEXT("设备断电:")},
    {17, CONTROLLER_TEXT("门牌灯(未开房):")},
    {18, CONTROLLER_TEXT("门牌灯(已开房):")},
    {19, CONTROLLER_TEXT("门牌灯(待清洁):")},
    {22, CONTROLLER_TEXT("门牌灯(预定):")},
    {23, CONTROLLER_TEXT("门牌灯(已结账):")},
    {24, CONTROLLER_TEXT("门牌灯(故障):")},
    {25, CONTROLLER_TEXT("门牌灯(带客):")},
    {20, CONTROLLER_TEXT("排风开:")},
    {21, CONTROLLER_TEXT("排风关:")},
};

const int kSendCount = int(sizeof kSendRows / sizeof kSendRows[0]);

// "light": the light scenes, by position. The scene name is the row's tag and hint; it is a
// fixed text, not translated.
struct LightRow
{
    const char* pszLabel;
    int nNumber; // replaces %1 in the label; 0 for a label without one
    const char* pszScene;
};

const LightRow kLightRows[] = {
    {CONTROLLER_TEXT("灯光%1"), 1, "标准/Ｋ歌"},
    {CONTROLLER_TEXT("灯光%1"), 2, "浪漫/选秀"},
    {CONTROLLER_TEXT("灯光%1"), 3, "明亮/商务"},
    {CONTROLLER_TEXT("灯光%1"), 4, "动感"},
    {CONTROLLER_TEXT("灯光%1"), 5, "抒情"},
    {CONTROLLER_TEXT("灯光%1"), 6, "柔和"},
    {CONTROLLER_TEXT("灯光%1"), 7, "慢摇"},
    {CONTROLLER_TEXT("灯光%1"), 8, "演唱会"},
    {CONTROLLER_TEXT("灯光%1"), 9, "电影/清洁"},
    {CONTROLLER_TEXT("全开"), 0, ""},
};

const int kLightCount = int(sizeof kLightRows / sizeof kLightRows[0]);

// "airConditioner": the air-conditioner commands, by position.
const char* const kAirConditionerLabels[] = {
    CONTROLLER_TEXT("指令发送前缀:"),
    CONTROLLER_TEXT("状态接收前缀:"),
    CONTROLLER_TEXT("模式不变:"),
    CONTROLLER_TEXT("模式循环:"),
    CONTROLLER_TEXT("制冷模式:"),
    CONTROLLER_TEXT("制热模式:"),
    CONTROLLER_TEXT("送风模式:"),
    CONTROLLER_TEXT("风速不变:"),
    CONTROLLER_TEXT("风速自动:"),
    CONTROLLER_TEXT("关闭送风:"),
    CONTROLLER_TEXT("风速低:"),
    CONTROLLER_TEXT("风速中:"),
    CONTROLLER_TEXT("风速高:"),
    CONTROLLER_TEXT("温度不变:"),
    CONTROLLER_TEXT("温度+:"),
    CONTROLLER_TEXT("温度-:"),
    CONTROLLER_TEXT("最低温度:"),
    CONTROLLER_TEXT("最高温度:"),
    CONTROLLER_TEXT("查询空调状态:"),
};

#undef CONTROLLER_TEXT

template<size_t N>
constexpr int countOf(const char* const (&)[N])
{
    return int(N);
}

// The page order of "send" as positions, for the joined value.
const std::vector<int>& sendPositions()
{
    static const std::vector<int> s_positions = [] {
        std::vector<int> positions;
        for (const SendRow& row : kSendRows)
            positions.push_back(row.nPosition);
        return positions;
    }();
    return s_positions;
}

} // namespace

CModuleController::CModuleController(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("controller");
}

void CModuleController::buildParamGroups(Template& tmpl, const QJsonObject& reply)
{
    tmpl.groups.resize(6);
    buildCommonGroup(tmpl.groups[0], reply);
    for (int g = 1; g < 6; ++g) {
        ParamGroup& group = tmpl.groups[size_t(g)];
        const GroupLayout& layout = kGroups[g - 1];
        group.nWidth = layout.nWidth;
        group.nLabelWidth = layout.nLabelWidth;
        group.strTitle = tr(layout.pszTitle);
        group.params.clear(); // rows are bound to positions: a second build starts afresh
    }
    const int nId = tmpl.nId;
    auto append = [](ParamGroup& group, const QString& strLabel, const QString& strCode) {
        group.params.emplace_back(QString(), strLabel, strCode);
    };

    for (int v = 0; v < 2; ++v) {
        const QStringList codes = m_joinedCodes.read(nId, reply, QLatin1String(kVolumeKeys[v]), kVolumeSteps);
        for (int i = 0; i < kVolumeSteps; ++i)
            append(tmpl.groups[size_t(1 + v)], QString::number(i) + QLatin1Char(':'), codes[i]);
    }

    const QStringList recv = m_joinedCodes.read(nId, reply, QStringLiteral("recv"), countOf(kRecvLabels));
    for (int i = 0; i < countOf(kRecvLabels); ++i)
        append(tmpl.groups[3], tr(kRecvLabels[i]), recv[i]);

    const QStringList send = m_joinedCodes.read(nId, reply, QStringLiteral("send"), kSendCount);
    for (const SendRow& row : kSendRows)
        append(tmpl.groups[4], tr(row.pszLabel), send[row.nPosition]);
    const QStringList light = m_joinedCodes.read(nId, reply, QStringLiteral("light"), kLightCount);
    for (int i = 0; i < kLightCount; ++i) {
        const LightRow& row = kLightRows[i];
        const QString strLabel = row.nNumber ? tr(row.pszLabel).arg(row.nNumber) : tr(row.pszLabel);
        const QString strScene = QString::fromUtf8(row.pszScene);
        Param param(strScene, strLabel, light[i]);
        param.strComment = strScene;
        tmpl.groups[4].params.push_back(param);
    }

    const QStringList airConditioner = m_joinedCodes.read(nId, reply, QStringLiteral("airConditioner"),
                                                          countOf(kAirConditionerLabels));
    for (int i = 0; i < countOf(kAirConditionerLabels); ++i)
        append(tmpl.groups[5], tr(kAirConditionerLabels[i]), airConditioner[i]);
}

bool CModuleController::writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                                    const std::vector<ParamGroup>& stored,
                                    const QString& strStoredType, bool bExtended)
{
    Q_UNUSED(strStoredType)
    Q_UNUSED(bExtended)
    bool bWrote = writeCommonGroup(out, edited, stored);
    if (edited.size() < 6)
        return bWrote;

    auto writeGroup = [&](size_t g, const char* pszKey, size_t nFirst, size_t nCount,
                          const int* pPositions = nullptr) {
        if (m_joinedCodes.write(out, QLatin1String(pszKey), edited[g].params, groupRows(stored, g), nFirst,
                                nCount, pPositions))
            bWrote = true;
    };

    for (size_t v = 0; v < 2; ++v)
        writeGroup(1 + v, kVolumeKeys[v], 0, edited[1 + v].params.size());
    writeGroup(3, "recv", 0, edited[3].params.size());
    writeGroup(4, "send", 0, size_t(kSendCount), sendPositions().data());
    const size_t nHostRows = edited[4].params.size();
    if (nHostRows > size_t(kSendCount))
        writeGroup(4, "light", size_t(kSendCount), nHostRows - size_t(kSendCount));
    writeGroup(5, "airConditioner", 0, size_t(countOf(kAirConditionerLabels)));
    return bWrote;
}

RowRules::Kind CModuleController::rowKind(int nGroup, int nRow)
{
    // Every row after the common group is one position of a joined value.
    if (nGroup >= 1 && nGroup <= 5 && nRow >= 0)
        return RowRules::JoinedCode;
    return RowRules::FreeText;
}
