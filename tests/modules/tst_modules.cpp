/*
 * Checks what the module classes share: their meta-objects, their state after construction,
 * template lookup by id, replacing the stored data, and the end of a pending request when its
 * module is destroyed. A table of factories lets one test body run over six classes. Modules that
 * need a manager get the application's own one, so a test that changes its cache has to put it
 * back. The request test talks to a local HTTPS server that initTestCase starts and
 * cleanupTestCase removes.
 */
#include "cmainapp.h"
#include "cmodule.h"
#include "cmodulemanager.h"
#include "cmodulecontroller.h"
#include "cmoduleeffector.h"
#include "cmoduleserialport.h"
#include "cmodulesettopbox.h"
#include "cmodulespotlight.h"
#include "cmoduletouchscreen.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QMetaMethod>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Reads a module's protected state through member pointers; never constructed.
struct ModuleState : CModule
{
    // Naming the member through ModuleState satisfies the rule for protected access, yet the
    // pointer has the type of a CModule member and so applies to any module. Written as
    // &CModule::m_pApp it would not compile here.
    static CMainApp* app(const CModule& m) { return m.*(&ModuleState::m_pApp); }
    static CModuleManager* manager(const CModule& m) { return m.*(&ModuleState::m_pModuleManager); }
    static bool saveOk(const CModule& m) { return m.*(&ModuleState::m_bSaveOk); }
    static const QList<QJsonObject>& pending(const CModule& m) { return m.*(&ModuleState::m_pendingBatches); }
};

using Factory = std::function<std::unique_ptr<CModule>(CModuleManager*)>;

// Wraps the constructor of T in one common function type, so that different classes fit in one
// table. The caller owns the result; deleting it as a CModule works because QObject has a virtual
// destructor.
template<class T>
Factory factoryOf()
{
    return [](CModuleManager* pManager) { return std::unique_ptr<CModule>(new T(pManager)); };
}

// One row of expectations: the class name the meta-object must report, the module id the
// constructor must set, and the way to make an instance.
struct ModuleKind
{
    const char* pszClass;
    const char* pszModuleId;
    Factory create;
};

// Built on the first call and kept. Tests pass the index into this table as their data column,
// since a Factory is not a type that QTest columns know.
const std::vector<ModuleKind>& moduleKinds()
{
    static const std::vector<ModuleKind> s_kinds = {
        {"CModuleTouchScreen", "touchScreen", factoryOf<CModuleTouchScreen>()},
        {"CModuleController", "controller", factoryOf<CModuleController>()},
        {"CModuleSerialPort", "serialPort", factoryOf<CModuleSerialPort>()},
        {"CModuleEffector", "effector", factoryOf<CModuleEffector>()},
        {"CModuleSpotlight", "spotlight", factoryOf<CModuleSpotlight>()},
        {"CModuleSetTopBox", "setTopBox", factoryOf<CModuleSetTopBox>()},
    };
    return s_kinds;
}

// A serial-port module whose page has one group, so that a page handed over shows.
class PagedSerialPort : public CModuleSerialPort
{
public:
    using CModuleSerialPort::CModuleSerialPort;

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override
    {
        tmpl.groups.push_back(ParamGroup{400, 120, QStringLiteral("g"),
                                         {Param(QString(), "速度:", reply.value("speed").toString())}});
    }
};

// Without nGroups the template has no page, as if its parameters had not been loaded. With it, the
// groups hold one row with the value "v", which tests can look for.
Template makeTemplate(int nId, const QString& strName, int nGroups = 0)
{
    Template tmpl;
    tmpl.nId = nId;
    tmpl.strName = strName;
    for (int g = 0; g < nGroups; ++g)
        tmpl.groups.push_back(ParamGroup{400, 120, QStringLiteral("g"), {Param(QString(), "l:", "v")}});
    return tmpl;
}

} // namespace

class TestModules : public QObject
{
    Q_OBJECT

    // The application's own manager, as the modules meet it in the program.
    static CModuleManager* manager()
    {
        // The cast is unchecked. It holds because the main macro at the end creates the
        // application as a CMainApp.
        return static_cast<CMainApp*>(QCoreApplication::instance())->moduleManager();
    }

    // Declared before the server, which keeps a pointer to it: members are destroyed in reverse
    // order, so the authority outlives the server.
    TestCa m_ca;
    std::unique_ptr<TestHttpServer> m_cloud;

private slots:
    // A failure here makes Qt Test skip all the test functions. The authority has to be valid and
    // trusted before a client connects, and the fixed port 11443 is one reason to insist on a
    // private network.
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY(manager());
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        m_ca.trustInProcess();
        m_cloud.reset(new TestHttpServer(&m_ca));
        QVERIFY(m_cloud->listen(11443));
    }

    void cleanupTestCase()
    {
        m_cloud.reset();
        QHttpClient::clearNetworkManagers();
    }

    void baseClassMetaObject()
    {
        const QMetaObject& mo = CModule::staticMetaObject;
        QCOMPARE(QByteArray(mo.className()), QByteArray("CModule"));
        QCOMPARE(mo.superClass(), &QObject::staticMetaObject);
        // methodCount() includes what QObject brings and methodOffset() is where the class's own
        // methods begin, so the difference counts only those declared in CModule. Adding,
        // reordering or retyping a slot breaks these checks.
        QCOMPARE(mo.methodCount() - mo.methodOffset(), 2);
        QCOMPARE(mo.method(mo.methodOffset()).methodSignature(),
                 QByteArray("onSendCompleted(bool,QHttpClient*)"));
        QCOMPARE(mo.method(mo.methodOffset() + 1).methodSignature(),
                 QByteArray("onQueryCompleted(bool,QHttpClient*)"));
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            QCOMPARE(mo.method(i).methodType(), QMetaMethod::Slot);
        QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    }

    void moduleClasses_data()
    {
        QTest::addColumn<int>("kind");
        for (size_t i = 0; i < moduleKinds().size(); ++i)
            QTest::newRow(moduleKinds()[i].pszClass) << int(i);
    }

    void moduleClasses()
    {
        QFETCH(int, kind);
        const ModuleKind& k = moduleKinds()[size_t(kind)];
        const std::unique_ptr<CModule> module = k.create(manager());

        // Own meta-object, so its texts translate in its own class's context.
        const QMetaObject* mo = module->metaObject();
        QCOMPARE(QByteArray(mo->className()), QByteArray(k.pszClass));
        QCOMPARE(mo->superClass(), &CModule::staticMetaObject);
        // Count equal to offset means the subclass adds no signals, slots or invokable methods;
        // the next line says the same for properties.
        QCOMPARE(mo->methodCount(), mo->methodOffset());
        QCOMPARE(mo->propertyCount(), mo->propertyOffset());

        // A parent would also delete the module, and the unique_ptr has to be its only owner.
        QCOMPARE(module->parent(), nullptr);
        QCOMPARE(module->m_data.moduleId, QString::fromLatin1(k.pszModuleId));
        QVERIFY(module->m_data.templates.empty());
        QCOMPARE(module->m_data.curTemplate, 0);
        QCOMPARE(module->m_data.curSubtype, 0);
        QCOMPARE(ModuleState::app(*module), static_cast<CMainApp*>(QCoreApplication::instance()));
        QVERIFY(ModuleState::app(*module));
        QCOMPARE(ModuleState::manager(*module), manager());
        // A new module starts out as if its last save had succeeded, with no batches waiting.
        QVERIFY(ModuleState::saveOk(*module));
        QVERIFY(ModuleState::pending(*module).isEmpty());
    }

    void findTemplateById_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("index"); // -1: the empty template
        // Id 12 stands at index 1 and again at index 3; the search must stop at the first.
        QTest::newRow("first of two with the id") << 12 << 1;
        QTest::newRow("later template") << 7 << 2;
        // Only 0 is ruled out as an id. A test for id > 0 in the lookup would lose this template.
        QTest::newRow("negative id") << -3 << 4;
        // 0 marks a template made in the program; it is never the stored one.
        QTest::newRow("new template") << 0 << -1;
        QTest::newRow("unknown id") << 99 << -1;
    }

    void findTemplateById()
    {
        QFETCH(int, id);
        QFETCH(int, index);
        CModuleController module(nullptr);
        // The draft with id 0 has a name and a group, so the checks for the empty template would
        // fail if a search for 0 returned it.
        module.m_data.templates = {makeTemplate(0, QStringLiteral("draft"), 1),
                                   makeTemplate(12, QStringLiteral("A"), 1),
                                   makeTemplate(7, QStringLiteral("B")),
                                   makeTemplate(12, QStringLiteral("dup")),
                                   makeTemplate(-3, QStringLiteral("odd"))};
        const Template& found = module.findTemplateById(id);
        if (index >= 0) {
            // Compares addresses: the result has to be the stored element itself, not an equal
            // copy.
            QCOMPARE(&found, &module.m_data.templates[size_t(index)]);
            return;
        }
        QCOMPARE(found.nId, 0);
        QCOMPARE(found.strName, QString());
        QVERIFY(found.strComment.isEmpty() && found.strType.isEmpty());
        QVERIFY(!found.bReadOnly);
        QVERIFY(found.groups.empty());
    }

    // The address is taken from a module that is then destroyed and compared with what a module of
    // another class returns. It matches only if the empty template belongs to no single module, so
    // a caller may keep the reference.
    void emptyTemplateIsSharedAndOutlivesModules()
    {
        const Template* pEmpty = nullptr;
        {
            CModuleSetTopBox box(nullptr);
            pEmpty = &box.findTemplateById(5);
        }
        CModuleSpotlight spotlight(nullptr);
        QCOMPARE(&spotlight.findTemplateById(0), pEmpty);
        QCOMPARE(&spotlight.findTemplateById(5), pEmpty);
        QVERIFY(pEmpty->strName.isEmpty());
        QVERIFY(pEmpty->groups.empty());
    }

    void storedSetIsReplacedWhole()
    {
        CModuleEffector module(manager());
        // Starting from a copy keeps the module id, which the assignment below would otherwise
        // overwrite with an empty one.
        ModuleData edited = module.m_data;
        edited.templates = {makeTemplate(3, QStringLiteral("x"), 2), makeTemplate(0, QStringLiteral("new"))};
        edited.curTemplate = 1;
        module.m_data = edited;
        // Changes the copy after the assignment. The module must still hold "v", which shows that
        // the two share no rows.
        edited.templates[0].groups[0].params[0].strValue = QStringLiteral("changed");
        QCOMPARE(module.m_data.moduleId, QStringLiteral("effector"));
        QCOMPARE(module.m_data.templates.size(), size_t(2));
        QCOMPARE(module.m_data.templates[0].groups[0].params[0].strValue, QStringLiteral("v"));
        QCOMPARE(&module.findTemplateById(3), &module.m_data.templates[0]);
    }

    // A module that goes takes its parameter request with it: the answer, arriving later,
    // reaches nothing.
    void requestEndsWithItsModule()
    {
        HttpResponse late = HttpResponse::json(R"({"query":"templateParam","name":"A","speed":"9600"})");
        late.delayMs = 400;
        // The handler stays with the server after this function returns, so it captures the
        // response by value; a reference would dangle.
        m_cloud->setHandler([late](const HttpRequest&) { return late; });
        // The edited copy would take the page if anyone still handed it over.
        ModuleData open;
        open.moduleId = QStringLiteral("serialPort");
        open.templates = {makeTemplate(12, QStringLiteral("A"))};
        manager()->setCache(open);
        QPointer<QHttpClient> pClient;
        {
            PagedSerialPort module(manager());
            module.m_data.templates = {makeTemplate(12, QStringLiteral("A"))};
            QCOMPARE(module.loadTemplateParam(12), 1);
            // The client is a child of the module, so destroying the module deletes it and the
            // QPointer turns null.
            pClient = module.findChild<QHttpClient*>();
            QVERIFY(pClient);
            // The module may go only once the request has reached the server. Otherwise the test
            // could pass without any answer being on its way.
            QVERIFY(m_cloud->waitForRequests(1));
            QCOMPARE(m_cloud->requests()[0].query().queryItemValue("module"), QStringLiteral("serialPort"));
        }
        QVERIFY(pClient.isNull());
        // Waits twice the 400 ms delay with the event loop running, so a late answer would have
        // had its chance to fill the cached template.
        QTest::qWait(800);
        QVERIFY(manager()->cache().templates[0].groups.empty());
        // The manager belongs to the application and outlives this test, so its cache is emptied
        // again.
        manager()->setCache(ModuleData());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestModules)
#include "tst_modules.moc"
