// The English translation as the program carries it: every entry by context and source text,
// and nothing else in the compiled file.

#include "testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <tuple>

namespace {

const char kEnglishFile[] = ":/language/zentro_EN.qm";

struct Entry
{
    const char* pszContext;
    const char* pszSource;
    const char* pszEnglish;
    bool bShown; // false: no code asks for the text; the entry stays all the same
};

// Every entry of the file, in the file's order; blanks are part of the texts.
const Entry kEntries[] = {
    // CListModelComboList (2)
    {"CListModelComboList", "无", "None", true},
    {"CListModelComboList", "自动", "Auto", true},
    // CListModelDeviceConfig (6)
    {"CListModelDeviceConfig", "中控盒模板", "Controller", true},
    {"CListModelDeviceConfig", "串口模板", "SerialPort", true},
    {"CListModelDeviceConfig", "智能灯光模板", "Spotlight", true},
    {"CListModelDeviceConfig", "机顶盒配置", "SetTopBox", true},
    {"CListModelDeviceConfig", "触摸屏模板", "TouchScreen", true},
    {"CListModelDeviceConfig", "音效器模板", "Effector", true},
    // CModule (3)
    {"CModule", "串口模板:", "SerialPort:", true},
    {"CModule", "模板名称:", "Name:", true},
    {"CModule", "通用属性", "General", true},
    // CModuleController (34)
    {"CModuleController", "Mic音量", "Mic Volume", true},
    {"CModuleController", "Mic音量+:", "MicVolume+:", true},
    {"CModuleController", "Mic音量-:", "MicVolume-:", true},
    {"CModuleController", "主机发送", "Host Sending:", true},
    {"CModuleController", "全开", "TurnOnAll", true},
    {"CModuleController", "切歌:", "Next:", true},
    {"CModuleController", "升调:", "# Rising:", true},
    {"CModuleController", "原/伴唱:", "Music/Vocal:", true},
    {"CModuleController", "原调:", "B Original:", true},
    {"CModuleController", "发送呼叫:", "Calling:", true},
    {"CModuleController", "取消呼叫:", "CancelServic:", true},
    {"CModuleController", "墙板设置", "Wallpanel", true},
    {"CModuleController", "暂停/播放:", "Pause/Resume:", true},
    {"CModuleController", "服务:", "Service:", false},
    {"CModuleController", "气氛1(喇叭):", "Atmosphere1(Horn):", true},
    {"CModuleController", "气氛2(鼓掌):", "Atmosphere2(Clap):", true},
    {"CModuleController", "气氛3(口哨):", "Atmosphere3(Whistling):", true},
    {"CModuleController", "气氛4(鼓点):", "Atmosphere4(Drums):", true},
    {"CModuleController", "灯光", "Light", true},
    {"CModuleController", "灯光全关:", "TurnOffAll:", true},
    {"CModuleController", "设备断电:", "Poweroff:", true},
    {"CModuleController", "重唱:", "Replay:", true},
    {"CModuleController", "降调:", "b Falling:", true},
    {"CModuleController", "音乐放音:", "Music:", true},
    {"CModuleController", "音乐静音:", "MusicMute:", true},
    {"CModuleController", "音乐音量", "MusicVolume", true},
    {"CModuleController", "音乐音量+:", "MusicVolume+:", true},
    {"CModuleController", "音乐音量-:", "MusicVolume-:", true},
    {"CModuleController", "音效1(标准):", "Effect1(Standard):", true},
    {"CModuleController", "音效2(专业):", "Effect2(Profession):", true},
    {"CModuleController", "音效3(抒情):", "Effect3(Lyric):", true},
    {"CModuleController", "音效4(动感):", "Effect4(Dynamic):", true},
    {"CModuleController", "音效器音量+:", "MusicVolume+:", true},
    {"CModuleController", "音效器音量-:", "MusicVolume-:", true},
    // CModuleEffector (10)
    {"CModuleEffector", "Mic音量", "MicVolume", true},
    {"CModuleEffector", "原调:", "OriginTone:", true},
    {"CModuleEffector", "命令前:", "CmdBefore:", true},
    {"CModuleEffector", "命令后:", "Cmd After:", true},
    {"CModuleEffector", "设备属性", "Attribute", true},
    {"CModuleEffector", "连接指令", "ConnectCmd", true},
    {"CModuleEffector", "音乐音量", "MusicVolume", true},
    {"CModuleEffector", "音效", "Effect", true},
    {"CModuleEffector", "音效模式", "EffectMode", true},
    {"CModuleEffector", "音调", "Tone", true},
    // CModuleManager (27)
    {"CModuleManager", "TV垂直安全区:", "TVSafeHeight:", true},
    {"CModuleManager", "TV水平安全区:", "TVSafeWidth:", true},
    {"CModuleManager", "串烧音量:", "Disco Volume:", true},
    {"CModuleManager", "保持原状", "Remain unchanged", true},
    {"CModuleManager", "全部机顶盒已应用此项", "All STB have applied this.", true},
    {"CModuleManager", "公播歌曲ID:", "DefaultSongs:", false},
    {"CModuleManager", "公播音量:", "AutoSongVol:", true},
    {"CModuleManager", "初始音量:", "Init Volume:", true},
    {"CModuleManager", "命令发送失败！", "Command failed to send !", true},
    {"CModuleManager", "命令发送成功", "Successful command delivery !", true},
    {"CModuleManager", "垂直反向", "VerticalReverse:", true},
    {"CModuleManager", "声压级", "By SPL Mode", true},
    {"CModuleManager", "振幅", "By Amplitude Mode", true},
    {"CModuleManager", "无", "None", true},
    {"CModuleManager", "无法控制已离线机顶盒", "Unable to control offline STB.", true},
    {"CModuleManager", "最大音量:", "Max Volume:", true},
    {"CModuleManager", "机顶盒型号:", "STB Model:", false},
    {"CModuleManager", "模板名称“%1”已经存在，请改名后再保存", "The name “%1” already exists, rename it and save again", true},
    {"CModuleManager", "横屏", "LandScape", true},
    {"CModuleManager", "气氛音量:", "AtomsphereVol:", true},
    {"CModuleManager", "水平、垂直都反向", "AllReverse:", true},
    {"CModuleManager", "水平反向", "HorizontalReverse:", true},
    {"CModuleManager", "竖屏-逆时针左旋", "Portrait-Counterclockwise", true},
    {"CModuleManager", "竖屏-顺时针右旋", "Portrait-Clockwise", true},
    {"CModuleManager", "自动", "Auto", true},
    {"CModuleManager", "设置已复制到全部项目", "Settings have been copied to all projects.", true},
    {"CModuleManager", "连接云服务器失败！", "Failed to connect to cloud server!", true},
    // CModuleSerialPort (6)
    {"CModuleSerialPort", "停止位:", "Stop bits:", true},
    {"CModuleSerialPort", "参数配置", "Parameters", true},
    {"CModuleSerialPort", "数据位:", "Data bits:", true},
    {"CModuleSerialPort", "校　验:", "Check:", true},
    {"CModuleSerialPort", "模板名称:", "Name:", true},
    {"CModuleSerialPort", "波特率:", "Baud rate:", true},
    // CModuleSetTopBox (65)
    {"CModuleSetTopBox", "HDMI音频:", "HDMI Audio:", true},
    {"CModuleSetTopBox", "TV垂直安全区:", "TVSafeHeight:", true},
    {"CModuleSetTopBox", "TV屏幕模式:", "TV Mode:", true},
    {"CModuleSetTopBox", "TV水平安全区:", "TVSafeWidth:", true},
    {"CModuleSetTopBox", "中控盒模板:", "Controller:", true},
    {"CModuleSetTopBox", "中控盒端口:", "ControllerPort:", true},
    {"CModuleSetTopBox", "串烧音量:", "Disco Volume:", true},
    {"CModuleSetTopBox", "云账号: ", "Account: ", true},
    {"CModuleSetTopBox", "仅用于RD，重启生效", "Only for RD, restart takes effect", false},
    {"CModuleSetTopBox", "保持原状", "Remain unchanged", true},
    {"CModuleSetTopBox", "公播歌曲ID:", "DefaultSongs:", false},
    {"CModuleSetTopBox", "公播音量:", "AutoSongVol:", true},
    {"CModuleSetTopBox", "关机密码:", "PoweroffPasswd:", true},
    {"CModuleSetTopBox", "关闭双屏异显:", "CloseDuoScreen:", false},
    {"CModuleSetTopBox", "初始音量:", "Init Volume:", true},
    {"CModuleSetTopBox", "包房名称:", "Name:", true},
    {"CModuleSetTopBox", "包房电视:", "TV Live App:", true},
    {"CModuleSetTopBox", "升级等级:", "UpgradeLevel:", true},
    {"CModuleSetTopBox", "垂直反向", "VerticalReverse:", true},
    {"CModuleSetTopBox", "声压级", "By SPL Mode", true},
    {"CModuleSetTopBox", "屏幕方向:", "Orientation:", true},
    {"CModuleSetTopBox", "常用配置", "Common", true},
    {"CModuleSetTopBox", "开机房态:", "CloseRoomOnInit:", false},
    {"CModuleSetTopBox", "微信点歌:", "WechatPickSong:", true},
    {"CModuleSetTopBox", "房态控制:", "ControlRoomStatus:", true},
    {"CModuleSetTopBox", "振幅", "By Amplitude Mode", true},
    {"CModuleSetTopBox", "收银系统IP:", "Server IP:", true},
    {"CModuleSetTopBox", "收银配置", "Drinking", true},
    {"CModuleSetTopBox", "无", "None", true},
    {"CModuleSetTopBox", "无线投屏:", "WifiProject:", true},
    {"CModuleSetTopBox", "显示串烧歌曲:", "ShowDiscoSong:", true},
    {"CModuleSetTopBox", "显示云歌曲:", "ShowCloudSong:", true},
    {"CModuleSetTopBox", "显示触摸点:", "TouchPoint:", true},
    {"CModuleSetTopBox", "显示高清歌曲:", "ShowHDSong:", true},
    {"CModuleSetTopBox", "智能灯光模板:", "Spotlight:", true},
    {"CModuleSetTopBox", "最大音量:", "Max Volume:", true},
    {"CModuleSetTopBox", "服务器模式:", "ServerType:", true},
    {"CModuleSetTopBox", "横屏", "Landscape", true},
    {"CModuleSetTopBox", "歌曲评分:", "SongScore:", true},
    {"CModuleSetTopBox", "气氛音量:", "AtomsphereVol:", true},
    {"CModuleSetTopBox", "水平、垂直都反向", "AllReverse:", true},
    {"CModuleSetTopBox", "水平反向", "HorizontalReverse:", true},
    {"CModuleSetTopBox", "滚动字幕:", "ScrollText:", true},
    {"CModuleSetTopBox", "电视自动关屏:", "AutoCloseTV:", true},
    {"CModuleSetTopBox", "界面皮肤:", "UI Skin:", true},
    {"CModuleSetTopBox", "界面语言:", "UI Language:", true},
    {"CModuleSetTopBox", "硬件信息:", "MAC:", true},
    {"CModuleSetTopBox", "竖屏-逆时针左旋", "Portrait-Counterclockwise", true},
    {"CModuleSetTopBox", "竖屏-顺时针右旋", "Portrait-Clockwise", true},
    {"CModuleSetTopBox", "系统密码:", "SetupPasswd:", true},
    {"CModuleSetTopBox", "自动", "Auto", true},
    {"CModuleSetTopBox", "自动原伴唱:", "AutoMusicVocal:", true},
    {"CModuleSetTopBox", "自动幻影:", "AutoShowTV:", true},
    {"CModuleSetTopBox", "自动录音:", "AutoSongRecord:", true},
    {"CModuleSetTopBox", "触屏坐标模式:", "TS CoordinateMode:", true},
    {"CModuleSetTopBox", "触摸屏模板:", "Touch Screen:", true},
    {"CModuleSetTopBox", "触摸屏端口:", "Touch Port:", true},
    {"CModuleSetTopBox", "语音点播:", "VoiceControl:", true},
    {"CModuleSetTopBox", "调试信息:", "DebugInfo:", true},
    {"CModuleSetTopBox", "酒水点单:", "DrinkMenu:", true},
    {"CModuleSetTopBox", "锁房停播:", "StopPlayOnClosed:", true},
    {"CModuleSetTopBox", "音效器模板:", "Effector:", true},
    {"CModuleSetTopBox", "音效器端口:", "EffectorPort:", true},
    {"CModuleSetTopBox", "音量平衡:", "BalanceVol:", true},
    {"CModuleSetTopBox", "高级配置", "Advanced", true},
    // CModuleSpotlight (3)
    {"CModuleSpotlight", "模板名称:", "Name:", true},
    {"CModuleSpotlight", "灯光", "Light", true},
    {"CModuleSpotlight", "配置参数", "Parameter", true},
    // CModuleTouchScreen (1)
    {"CModuleTouchScreen", "数据协议", "Data Protocol", true},
    // CategoriesList (10)
    {"CategoriesList", "仅在线", "Online Only", true},
    {"CategoriesList", "全部", "All", true},
    {"CategoriesList", "全部应用", "Apply All", true},
    {"CategoriesList", "删除", "Delete", true},
    {"CategoriesList", "取消", "Cancel", true},
    {"CategoriesList", "台", " ", true},
    {"CategoriesList", "已隐藏", "Hidden ", true},
    {"CategoriesList", "是否复制此设备的全部设置到其它设备？", "Do you want to copy all of the settings to others?", true},
    {"CategoriesList", "查找云账号/IP/MAC", "Account/IP/MAC", true},
    {"CategoriesList", "隐藏离线", "Hide Offline", true},
    // HomePage (2)
    {"HomePage", "朗梧管理系统", "Zentrovia", true},
    {"HomePage", "未登录", "Login", true},
    // InputDialog (9)
    {"InputDialog", "云账号:", "Account:", false},
    {"InputDialog", "取消", "Cancel", false},
    {"InputDialog", "密　码:", "Password:", false},
    {"InputDialog", "用户名:", "User Name:", false},
    {"InputDialog", "确定", "OK", false},
    {"InputDialog", "请输入云账号/MAC地址", "Please input account or MAC", true},
    {"InputDialog", "请输入完整的登录信息", "Please input the missing login information", true},
    {"InputDialog", "请输入密码", "Please input password", true},
    {"InputDialog", "请输入用户名", "Please input user name", true},
    // MainForm (10)
    {"MainForm", "关闭", "Close", true},
    {"MainForm", "当前配置参数已修改，是否保存?", "Parameters modified. Save the changes?", true},
    {"MainForm", "模板参数加载失败，请重新选择此模板", "The parameters failed to load. Select this template again", true},
    {"MainForm", "模板参数尚未加载完成，请稍后再试!", "The parameters have not loaded yet. Try again later!", true},
    {"MainForm", "模板名称:", "Name:", true},
    {"MainForm", "模板名称已经存在!", "The name already exists！", true},
    {"MainForm", "没有可复制的模板，请先在云端创建模板!", "No template to copy. Please create one in the cloud first!", true},
    {"MainForm", "确定", "Ok", true},
    {"MainForm", "请输入模板名称", "Please input name", true},
    {"MainForm", "请输入模板名称!", "Please input name!", true},
    // NavigationBar (1)
    {"NavigationBar", "是否保存当前修改?", "Save the changes?", true},
    // PropertyPage (7)
    {"PropertyPage", "仅在线", "Online Only", true},
    {"PropertyPage", "全部", "All", true},
    {"PropertyPage", "包房名称:", "Name:", true},
    {"PropertyPage", "取消", "Cancel", true},
    {"PropertyPage", "名称不能为空!", "Name cannot be empty!", true},
    {"PropertyPage", "模板名称:", "Name:", true},
    {"PropertyPage", "此名称已经存在!", "The name already exists!", true},
    // QuestionBoxDialog (3)
    {"QuestionBoxDialog", "取消", "Cancel", true},
    {"QuestionBoxDialog", "否", "No", true},
    {"QuestionBoxDialog", "是", "Yes", true},
    // SetDefaultSongsDialog (1)
    {"SetDefaultSongsDialog", "取消", "Cancel", true},
    // StbSignalDialog (6)
    {"StbSignalDialog", "发送", "Send", true},
    {"StbSignalDialog", "取消", "Cancel", true},
    {"StbSignalDialog", "广播", "Broadcast", true},
    {"StbSignalDialog", "机顶盒关机", "Power off", true},
    {"StbSignalDialog", "软件升级", "Software Upgrade", true},
    {"StbSignalDialog", "重启", "Reboot", true},
    // TextInputDialog (1)
    {"TextInputDialog", "取消", "Cancel", true},
    // main (3)
    {"main", "Zentrovia", "Zentrovia", true},
    {"main", "保存模板失败!", "Save the changes failed!", true},
    {"main", "是否保存当前修改?", "Save the changes?", true},
};

struct Message
{
    QString strContext;
    QString strSource;
    QString strTranslation;
    QString strComment;

    bool operator<(const Message& other) const
    {
        return std::tie(strContext, strSource, strTranslation) < std::tie(other.strContext, other.strSource, other.strTranslation);
    }
    bool operator==(const Message& other) const
    {
        return strContext == other.strContext && strSource == other.strSource
               && strTranslation == other.strTranslation && strComment == other.strComment;
    }
};

// The messages of a compiled translation, read from its message section. QTranslator has no
// way to list what a file holds, so the test reads the format itself.
bool readMessages(const QByteArray& file, QList<Message>* pMessages, QString* pError)
{
    static const uchar kMagic[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                     0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    if (file.size() < 16 || memcmp(file.constData(), kMagic, 16) != 0) {
        *pError = QStringLiteral("not a compiled translation");
        return false;
    }
    const uchar* p = reinterpret_cast<const uchar*>(file.constData());
    const int nSize = file.size();
    int nPos = 16;
    while (nPos + 5 <= nSize) {
        const uchar tag = p[nPos];
        const quint32 nLength = qFromBigEndian<quint32>(p + nPos + 1);
        nPos += 5;
        if (nLength > quint32(nSize - nPos)) {
            *pError = QStringLiteral("section cut short");
            return false;
        }
        if (tag == 0x69) { // messages
            const int nEnd = nPos + int(nLength);
            Message message;
            while (nPos < nEnd) {
                const uchar item = p[nPos++];
                if (item == 1) { // end of message
                    pMessages->append(message);
                    message = Message();
                    continue;
                }
                if (nPos + 4 > nEnd) {
                    *pError = QStringLiteral("message cut short");
                    return false;
                }
                const quint32 nItemLength = qFromBigEndian<quint32>(p + nPos);
                nPos += 4;
                if (nItemLength == 0xFFFFFFFF && item == 3) { // a null translation
                    continue;
                }
                if (nItemLength > quint32(nEnd - nPos)) {
                    *pError = QStringLiteral("message cut short");
                    return false;
                }
                const QByteArray bytes(reinterpret_cast<const char*>(p + nPos), int(nItemLength));
                nPos += int(nItemLength);
                switch (item) {
                case 3: { // translation, UTF-16 big-endian
                    QString strText;
                    for (int i = 0; i + 1 < bytes.size(); i += 2)
                        strText.append(QChar(ushort(uchar(bytes[i]) << 8 | uchar(bytes[i + 1]))));
                    if (!message.strTranslation.isNull()) {
                        *pError = QStringLiteral("a message with plural forms");
                        return false;
                    }
                    message.strTranslation = strText;
                    break;
                }
                case 6: message.strSource = QString::fromUtf8(bytes); break;
                case 7: message.strContext = QString::fromUtf8(bytes); break;
                case 8: message.strComment = QString::fromUtf8(bytes); break;
                default:
                    *pError = QStringLiteral("unknown message item %1").arg(item);
                    return false;
                }
            }
        }
        nPos += int(nLength);
    }
    return true;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

    QTranslator m_translator;

private slots:
    void initTestCase()
    {
        QVERIFY(m_translator.load(QString::fromLatin1(kEnglishFile)));
        QVERIFY(!m_translator.isEmpty());
    }

    void entries_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        for (const Entry& entry : kEntries) {
            QTest::addRow("%s %s", entry.pszContext, entry.pszSource)
                << QString::fromLatin1(entry.pszContext) << QString::fromUtf8(entry.pszSource)
                << QString::fromUtf8(entry.pszEnglish);
        }
    }

    // Looked up as tr and qsTr look them up: by context and source text, no disambiguation.
    void entries()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        QCOMPARE(m_translator.translate(qPrintable(context), source.toUtf8().constData()), english);
    }

    // The file holds these entries and no other: no comment, no plural forms, no duplicate.
    void nothingElse()
    {
        QFile file(QString::fromLatin1(kEnglishFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<Message> messages;
        QString strError;
        QVERIFY2(readMessages(file.readAll(), &messages, &strError), qPrintable(strError));

        QList<Message> expected;
        for (const Entry& entry : kEntries) {
            expected.append({QString::fromLatin1(entry.pszContext), QString::fromUtf8(entry.pszSource),
                             QString::fromUtf8(entry.pszEnglish), QString()});
        }
        QCOMPARE(int(std::size(kEntries)), 210);
        std::sort(messages.begin(), messages.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(messages.size(), expected.size());
        for (int i = 0; i < messages.size(); ++i) {
            QCOMPARE(messages[i].strContext, expected[i].strContext);
            QCOMPARE(messages[i].strSource, expected[i].strSource);
            QCOMPARE(messages[i].strTranslation, expected[i].strTranslation);
            QCOMPARE(messages[i].strComment, QString());
        }
    }

    // Entries for texts that no code asks for are carried all the same.
    void entriesNobodyAsksFor()
    {
        QStringList notShown;
        for (const Entry& entry : kEntries) {
            if (!entry.bShown) {
                notShown << QString::fromLatin1(entry.pszContext) + QLatin1Char('/') + QString::fromUtf8(entry.pszSource);
                QCOMPARE(m_translator.translate(entry.pszContext, entry.pszSource), QString::fromUtf8(entry.pszEnglish));
            }
        }
        QCOMPARE(notShown, (QStringList{"CModuleController/服务:", "CModuleManager/公播歌曲ID:",
                                        "CModuleManager/机顶盒型号:", "CModuleSetTopBox/仅用于RD，重启生效",
                                        "CModuleSetTopBox/公播歌曲ID:", "CModuleSetTopBox/关闭双屏异显:",
                                        "CModuleSetTopBox/开机房态:", "InputDialog/云账号:", "InputDialog/取消",
                                        "InputDialog/密\u3000码:", "InputDialog/用户名:", "InputDialog/确定"}));
    }

    // A text is found only under its own context and with its exact bytes; anything else shows
    // as written.
    void textsWithoutEntry_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");

        QTest::newRow("another context") << "CModuleSpotlight" << "墙板设置";
        QTest::newRow("the controller's light rows") << "CModuleController" << "灯光%1";
        QTest::newRow("a half-width blank") << "CModuleSerialPort" << "校 验:";
        QTest::newRow("without the trailing blank") << "CModuleSetTopBox" << "云账号:";
        QTest::newRow("rows named by their Chinese labels") << "CModuleSetTopBox" << "自动关机:";
        QTest::newRow("address row") << "CModuleSetTopBox" << "本地IP配置:";
        QTest::newRow("default songs row") << "CModuleManager" << "公播歌曲:";
        QTest::newRow("row button") << "CategoriesList" << "设备\n信息";
        QTest::newRow("login label") << "InputDialog" << "用户名  ";
        QTest::newRow("login title") << "InputDialog" << "Zentrovia";
    }

    void textsWithoutEntry()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        const QString strShown = QCoreApplication::translate(qPrintable(context), source.toUtf8().constData());
        QCoreApplication::removeTranslator(&m_translator);
        QCOMPARE(strShown, source);
        QVERIFY(m_translator.translate(qPrintable(context), source.toUtf8().constData()).isNull());
    }
};

ZENTRO_TEST_MAIN(TestTranslation)
#include "tst_translation.moc"
