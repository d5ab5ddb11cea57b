/*
 * Pins down the interface that QML and scripts use on the manager. Expected tables of properties,
 * signals, slots and invokables are compared index by index with the static meta-object, then the
 * live manager is driven through property writes, JavaScript calls and language switches. The
 * tests share the application's one manager, so they put back the room and the song list they
 * change, and the cleanup after each test returns the language to Chinese.
 */
#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "testenvironment.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

// The manager as the QML scene sees it: its meta-object, its properties and the language.
namespace {

// One expected property. The notify entry is the bare signal name without parentheses, unlike the
// signal table, which holds full signatures.
struct PropertyRow
{
    const char* pszName;
    const char* pszType;
    bool bWritable;
    const char* pszNotify;
};

// Row order is part of the check: row i is compared with the i-th property the class itself
// declares. Two rows name languageChanged, so a QML binding that reads emptyString is evaluated
// again on a language switch, although the string's value stays empty.
const PropertyRow kProperties[] = {
    {"isTemplateModified", "bool", false, "isTemplateModifiedChanged"},
    {"currentModule", "QString", false, "currentModuleChanged"},
    {"userName", "QString", false, "userNameChanged"},
    {"userPassword", "QString", false, "userPasswordChanged"},
    {"loginAgain", "bool", true, "loginAgainChanged"},
    {"record", "bool", true, "recordChanged"},
    {"cloudAccount", "QString", false, "cloudAccountChanged"},
    {"userRealName", "QString", false, "userRealNameChanged"},
    {"strClubName", "QString", true, "strClubNameChanged"},
    {"isStbApp", "bool", false, "isStbAppChanged"},
    {"emptyString", "QString", false, "languageChanged"},
    {"language", "QString", true, "languageChanged"},
    {"isStbModule", "bool", false, "isStbModuleChanged"},
    {"isAdvancedUser", "bool", false, "isAdvancedUserChanged"},
    {"curRoom", "int", true, "curRoomChanged"},
    {"switchSongProgress", "QString", false, "switchSongProgressChanged"},
    {"hideRoomCount", "int", false, "hideRoomCountChanged"},
    {"isDefaultSongList", "bool", true, "isDefaultSongListChanged"},
};

// Signatures are in Qt's normalized form, without spaces, const or reference marks, because they
// are compared as plain bytes. The order must be that of declaration in the class.
const char* const kSignals[] = {
    "cacheTemplatesReady()", "cacheParameterReady()", "cacheParameterUpdate()",
    "isTemplateModifiedChanged()", "templateAppend(int)", "templateRemove(int)",
    "templateUpdate(int)", "saveTemplatesSucceeded()", "saveTemplatesFailed()",
    "messageTip(QString)", "userRealNameChanged()", "loginAgainChanged()", "recordChanged()",
    "userNameChanged()", "userPasswordChanged()", "cloudAccountChanged()",
    "currentModuleChanged()", "isStbAppChanged()", "languageChanged()", "curRoomChanged()",
    "hideRoomCountChanged()", "isStbModuleChanged()", "updateSongList()",
    "isDefaultSongListChanged()", "isAdvancedUserChanged()", "switchSongProgressChanged()",
    "strClubNameChanged()", "drinkApiChanged()", "textMac(QString)", "textId(QString)",
};

// Slots follow the signals in the method index, so these two take the places after the last
// signal.
const char* const kSlots[] = {"onQueryCompleted(bool,QHttpClient*)", "onSwitchSongTest()"};

// Return type and signature of the invokables, in method index order.
const char* const kInvokables[][2] = {
    {"int", "calculateUiSize(int)"},
    {"int", "open(QString)"},
    {"void", "selectSubtype(int)"},
    {"void", "selectTemplate(int)"},
    {"int", "clubId()"},
    {"QString", "stbType()"},
    {"QString", "stbTypeEx()"},
    {"void", "setTemplateProperty(QString,QString)"},
    {"void", "setTemplatePropertyName(QString,QString)"},
    {"bool", "saveTemplates()"},
    {"void", "close()"},
    {"int", "addTemplate(QString)"},
    {"bool", "removeTemplate(int)"},
    {"bool", "findTemplate(QString)"},
    {"bool", "userLogin(QString,QString,QString)"},
    {"void", "cancellationLogin()"},
    {"void", "applyStbSettingToAll(int,bool)"},
    {"void", "applyStbPropertyToAll(int,bool)"},
    {"QString", "getPropertyName(int)"},
    {"QString", "getPropertyTag(int)"},
    {"void", "refreshData()"},
    {"void", "sendCommand(QString,QString,bool)"},
    {"void", "switchLanguage(QString)"},
    {"void", "searchStb(QString)"},
    {"void", "stopSwitchSongTest()"},
    {"void", "hideOfflineStb(bool)"},
    {"void", "searchSong(QString)"},
    {"void", "saveDefaultSong()"},
    {"void", "removeDefaultSong(int)"},
    {"void", "addDefaultSong(int)"},
    {"void", "clearDefaultSong()"},
    {"void", "resetDefaultSongList()"},
    {"void", "querySongBySongId(QString)"},
    {"int", "defaultSongCount(QString)"},
    {"int", "autoPoweroffStatus(QString)"},
    {"bool", "restoreStbToFactory(int,bool)"},
};

// A set-top box template whose third group holds one row with a range.
ModuleData boxWithVolume()
{
    Template box;
    box.nId = 600000001;
    box.strName = QStringLiteral("101");
    box.strType = QStringLiteral("MA-A1-Q9");
    // Three groups are needed because the subtype chosen below is an index into them; the middle
    // one stays without rows.
    for (int g = 0; g < 3; ++g)
        box.groups.push_back(ParamGroup{450, 150, QStringLiteral("g"), {}});
    box.groups[0].params = {Param(QStringLiteral("name"), QStringLiteral("包房名称:"), QStringLiteral("101"))};
    // The label is the English one, since the language test looks this row up after switching to
    // EN. The starting value 90 is what must survive a refused edit.
    box.groups[2].params = {Param(QStringLiteral("volumeMax"), QStringLiteral("Max Volume:"), QStringLiteral("90"))};
    ModuleData data;
    data.moduleId = QStringLiteral("setTopBox");
    data.templates = {box};
    // Index 2 selects the third group, so paramAt(0) gives the volume row and not the name row of
    // the first group.
    data.curSubtype = 2;
    return data;
}

} // namespace

// Holds no state of its own: the manager is fetched from the running application whenever a test
// needs it.
class TestManagerSurface : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    // Relies on the application object being a CMainApp, because app() casts the instance without
    // a check.
    CModuleManager* manager() const { return app()->moduleManager(); }

private slots:
    // When a check fails here, Qt Test skips the test functions, so none of them runs outside the
    // private network or without a manager.
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY(manager());
    }

    // Runs after a failed test too, so a test that stops halfway in English cannot upset a later
    // one that expects Chinese texts.
    void cleanup()
    {
        manager()->switchLanguage(QStringLiteral("ZH"));
    }

    void properties()
    {
        // The static meta-object is enough here, so this test does not touch the live manager.
        const QMetaObject& mo = CModuleManager::staticMetaObject;
        // The offset leaves out properties inherited from the base class, such as objectName.
        // Comparing the counts first also keeps the loop from running past either list and catches
        // a property added without a row.
        QCOMPARE(mo.propertyCount() - mo.propertyOffset(), int(std::size(kProperties)));
        for (int i = 0; i < int(std::size(kProperties)); ++i) {
            const QMetaProperty p = mo.property(mo.propertyOffset() + i);
            const PropertyRow& row = kProperties[i];
            QCOMPARE(QByteArray(p.name()), QByteArray(row.pszName));
            QCOMPARE(QByteArray(p.typeName()), QByteArray(row.pszType));
            QVERIFY(p.isReadable());
            QCOMPARE(p.isWritable(), row.bWritable);
            // The row's name is passed as the message, so a failure tells which property lacks a
            // signal.
            QVERIFY2(p.hasNotifySignal(), row.pszName);
            QCOMPARE(QByteArray(p.notifySignal().name()), QByteArray(row.pszNotify));
        }
    }

    // The meta-object compiler numbers signals first, then slots, then invokables, and the single
    // loop walks the three tables in that order. A method with default arguments would take extra
    // entries, one for each shorter form, and would shift the rows behind it.
    void methodsInIndexOrder()
    {
        const QMetaObject& mo = CModuleManager::staticMetaObject;
        const int nSignals = int(std::size(kSignals));
        const int nSlots = int(std::size(kSlots));
        const int nInvokables = int(std::size(kInvokables));
        // The fixed numbers guard the tables themselves: a row added or dropped together with its
        // method still fails until the number is changed as well. With two slots the class must
        // have 30 + 2 + 36 = 68 methods.
        QCOMPARE(nSignals, 30);
        QCOMPARE(nInvokables, 36);
        QCOMPARE(mo.methodCount() - mo.methodOffset(), nSignals + nSlots + nInvokables);
        for (int i = 0; i < mo.methodCount() - mo.methodOffset(); ++i) {
            const QMetaMethod m = mo.method(mo.methodOffset() + i);
            // With 30 signals and 2 slots, index 29 is the last signal, 30 and 31 are the slots,
            // and 32 is row 0 of the invokables.
            if (i < nSignals) {
                QCOMPARE(m.methodType(), QMetaMethod::Signal);
                QCOMPARE(m.methodSignature(), QByteArray(kSignals[i]));
                QCOMPARE(QByteArray(m.typeName()), QByteArray("void"));
            } else if (i < nSignals + nSlots) {
                QCOMPARE(m.methodType(), QMetaMethod::Slot);
                QCOMPARE(m.methodSignature(), QByteArray(kSlots[i - nSignals]));
                QCOMPARE(m.access(), QMetaMethod::Public);
            } else {
                // The row points to a pair of strings: the return type at 0 and the signature at
                // 1.
                const char* const* row = kInvokables[i - nSignals - nSlots];
                QCOMPARE(m.methodType(), QMetaMethod::Method);
                QCOMPARE(m.methodSignature(), QByteArray(row[1]));
                QCOMPARE(QByteArray(m.typeName()), QByteArray(row[0]));
                // Invokables must be public like the slots, so C++ code such as these tests can
                // call them directly too.
                QCOMPARE(m.access(), QMetaMethod::Public);
            }
        }
    }

    void writablePropertiesSignalOnlyChanges()
    {
        CModuleManager* pManager = manager();
        QSignalSpy room(pManager, &CModuleManager::curRoomChanged);
        // The writes go through the meta-object by name, as a QML assignment does. The second 3 is
        // accepted but adds no signal, so the count is 1; going back to 0 makes it 2 and restores
        // the room for later tests.
        QVERIFY(pManager->setProperty("curRoom", 3));
        QVERIFY(pManager->setProperty("curRoom", 3));
        QCOMPARE(room.count(), 1);
        QCOMPARE(pManager->property("curRoom").toInt(), 3);
        QVERIFY(pManager->setProperty("curRoom", 0));
        QCOMPARE(room.count(), 2);

        // The song list: every write starts a new search; only a change is announced and
        // shows the other list.
        QSignalSpy songList(pManager, &CModuleManager::isDefaultSongListChanged);
        QSignalSpy shown(pManager, &CModuleManager::updateSongList);
        // The default list must be showing at the start, otherwise writing true would count as a
        // change.
        QVERIFY(pManager->property("isDefaultSongList").toBool());
        QVERIFY(pManager->setProperty("isDefaultSongList", true));
        QCOMPARE(songList.count(), 0);
        QCOMPARE(shown.count(), 0);
        QVERIFY(pManager->setProperty("isDefaultSongList", false));
        QCOMPARE(songList.count(), 1);
        QCOMPARE(shown.count(), 1);
        // Switching back is a second change, and it leaves the manager as the test found it.
        QVERIFY(pManager->setProperty("isDefaultSongList", true));
        QCOMPARE(songList.count(), 2);

        QCOMPARE(pManager->property("switchSongProgress").toString(), QString());
        QCOMPARE(pManager->property("hideRoomCount").toInt(), 0);
        QCOMPARE(pManager->property("isStbApp").toBool(), false);
        QCOMPARE(pManager->property("emptyString").toString(), QString());
        // Index 0 is asked for without looking at the size of the list; what comes back is a blank
        // song with id 0 and an empty name.
        QCOMPARE(pManager->songAt(0).songId, qint64(0));
        QVERIFY(pManager->songAt(0).songName.isEmpty());
    }

    // The scene calls the invokables by name with JavaScript values and reads properties.
    void drivenFromScript()
    {
        CModuleManager* pManager = manager();
        // The application keeps the manager: the script engine must not delete it.
        QQmlEngine::setObjectOwnership(pManager, QQmlEngine::CppOwnership);
        QJSEngine engine;
        // The wrapper exposes the manager as a global object, so script calls are resolved by name
        // through the same meta-object the tables describe.
        engine.globalObject().setProperty(QStringLiteral("manager"), engine.newQObject(pManager));

        // An unknown module also returns 0, the value a known one gives, so the result does not
        // tell whether anything was opened; currentModule staying empty does.
        QCOMPARE(engine.evaluate(QStringLiteral("manager.open('noSuchModule')")).toInt(), 0);
        QCOMPARE(engine.evaluate(QStringLiteral("manager.currentModule")).toString(), QString());
        // No module is open: nothing to copy.
        QCOMPARE(engine.evaluate(QStringLiteral("manager.addTemplate('x')")).toInt(), int(CModuleManager::AddNothingToCopy));
        QCOMPARE(engine.evaluate(QStringLiteral("manager.removeTemplate(0)")).toBool(), false);
        QCOMPARE(engine.evaluate(QStringLiteral("manager.findTemplate('')")).toBool(), false);
        QCOMPARE(engine.evaluate(QStringLiteral("manager.isTemplateModified")).toBool(), false);
        // With nothing open or modified the save still reports true, so true does not mean that
        // data were sent.
        QCOMPARE(engine.evaluate(QStringLiteral("manager.saveTemplates()")).toBool(), true);
        QCOMPARE(engine.evaluate(QStringLiteral("manager.calculateUiSize(100)")).toInt(),
                 pManager->calculateUiSize(100));
        // Adding the two also checks their type: an undefined value on either side would put the
        // word "undefined" into the result.
        QCOMPARE(engine.evaluate(QStringLiteral("manager.stbTypeEx() + manager.emptyString")).toString(), QString());
        // Only the type is checked, as the count itself is not what this test is about.
        QCOMPARE(engine.evaluate(QStringLiteral("manager.defaultSongCount('1,2')")).isNumber(), true);
        QCOMPARE(engine.evaluate(QStringLiteral("manager.restoreStbToFactory(0, true)")).toBool(), false);
        // A script assignment goes through the property's write function, so the C++ getter must
        // see the new room. It is set back to 0 because the manager outlives this test.
        engine.evaluate(QStringLiteral("manager.curRoom = 2"));
        QCOMPARE(pManager->curRoom(), 2);
        pManager->setCurRoom(0);
    }

    void languageSwitch()
    {
        CModuleManager* pManager = manager();
        // The spy lives through the whole test, so the counts below add up: 1 after EN, still 1
        // after EN again and after FR, and 2 after the return to ZH.
        QSignalSpy changed(pManager, &CModuleManager::languageChanged);
        // Taken before the switch, this shows that the text starts out in Chinese and that the
        // English one below comes from a new lookup.
        QCOMPARE(pManager->comboListItem(QStringLiteral("orientation"), 0).strName, QStringLiteral("横屏"));

        pManager->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(pManager->property("language").toString(), QStringLiteral("EN"));
        QCOMPARE(pManager->property("emptyString").toString(), QString());
        QCOMPARE(app()->settings()->language, QStringLiteral("EN"));
        QVERIFY(!app()->settings()->modified); // written to the settings file

        // Texts the manager makes are looked up again, in English now.
        QCOMPARE(pManager->comboListItem(QStringLiteral("orientation"), 0).strName, QStringLiteral("LandScape"));
        QCOMPARE(pManager->comboListItem(QStringLiteral("touchReverse"), 0).strName, QStringLiteral("Remain unchanged"));
        QCOMPARE(pManager->comboListItem(QStringLiteral("touchScreen"), 0).strName, QStringLiteral("Auto"));
        QCOMPARE(pManager->comboListItem(QStringLiteral("controller"), 0).strName, QStringLiteral("None"));
        QCOMPARE(pManager->comboListItem(QStringLiteral("onOff"), 0).strName, QStringLiteral("ON"));

        // Range checks find their rows by the English labels.
        pManager->setCache(boxWithVolume());
        // 101 must be refused: one message is shown and the row keeps its 90. If the label were
        // not recognised in English, the check would not find its row and no message would come.
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->setTemplateProperty(QStringLiteral("Max Volume:"), QStringLiteral("101"));
        QCOMPARE(tips.count(), 1);
        QCOMPARE(pManager->paramAt(0).strValue, QStringLiteral("90"));
        // Closes the box put in by hand, so the remaining language steps do not run with an open
        // module.
        pManager->close();

        // The same language again reloads the translation and announces nothing.
        pManager->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(changed.count(), 1);
        // A language without a translation leaves everything as it was.
        pManager->switchLanguage(QStringLiteral("FR"));
        QCOMPARE(changed.count(), 1);
        // The manager still reports EN, so a failed switch does not take over the requested code.
        QCOMPARE(pManager->property("language").toString(), QStringLiteral("EN"));

        pManager->switchLanguage(QStringLiteral("ZH"));
        QCOMPARE(changed.count(), 2);
        // Two lists are read again to show that the switch works in both directions and that no
        // English text is left over from before.
        QCOMPARE(pManager->comboListItem(QStringLiteral("orientation"), 0).strName, QStringLiteral("横屏"));
        QCOMPARE(pManager->comboListItem(QStringLiteral("touchScreen"), 0).strName, QStringLiteral("自动"));
    }
};

// The application type given here must be CMainApp, because the tests reach the manager through
// it.
ZENTRO_TEST_MAIN_WITH(CMainApp, TestManagerSurface)

#include "tst_managersurface.moc"
