#include "clistmodelcategory.h"
#include "clistmodelcombolist.h"
#include "clistmodeldeviceconfig.h"
#include "clistmodelproperty.h"
#include "clistmodelsongs.h"
#include "clistmodelsubtype.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainscene.h"
#include "optiontext.h"
#include "testenvironment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The six list models over the real manager's edited copy, as the pages read them.
namespace {

Param row(const QString& strLabel, const QString& strValue, int nType = 0, bool bReadOnly = false,
          const QString& strComment = QString(), const QString& strComboData = QString(), bool bCanApply = true)
{
    Param param(QString(), strLabel, strValue, bReadOnly, bCanApply);
    param.nType = nType;
    param.strComment = strComment;
    param.strComboData = strComboData;
    return param;
}

Template tmpl(int nId, const QString& strName, const QString& strComment = QString(), bool bReadOnly = false,
              std::vector<ParamGroup> groups = {})
{
    Template t;
    t.nId = nId;
    t.strName = strName;
    t.strComment = strComment;
    t.bReadOnly = bReadOnly;
    t.groups = std::move(groups);
    return t;
}

// A page of one group of width nWidth holding the given rows, the name row first.
std::vector<ParamGroup> page(const QString& strName, std::vector<Param> rows = {}, int nWidth = 400)
{
    rows.insert(rows.begin(), row(QStringLiteral("模板名称:"), strName));
    return {ParamGroup{nWidth, 130, QStringLiteral("参数配置"), std::move(rows)}};
}

QVariant roleValue(const QAbstractItemModel& model, int nRow, const QByteArray& role)
{
    return model.data(model.index(nRow, 0), model.roleNames().key(role, -1));
}

} // namespace

class TestListModels : public QObject
{
    Q_OBJECT

    CModuleManager* manager() const
    {
        return static_cast<CMainApp*>(QCoreApplication::instance())->moduleManager();
    }

    // Opens the module and replaces the edited copy with these templates.
    void edit(const QString& strModule, std::vector<Template> templates, int nCurTemplate = 0, int nCurSubtype = 0)
    {
        manager()->open(strModule);
        ModuleData data;
        data.moduleId = strModule;
        data.templates = std::move(templates);
        data.curTemplate = nCurTemplate;
        data.curSubtype = nCurSubtype;
        manager()->setCache(data);
    }

    // The edited copy holds one template whose selected group has these rows.
    void editRows(std::vector<Param> rows, bool bTemplateReadOnly = false)
    {
        edit(QStringLiteral("controller"),
             {tmpl(1, QStringLiteral("中控"), QString(), bTemplateReadOnly,
                   {ParamGroup{400, 130, QStringLiteral("灯光"), std::move(rows)}})});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
    }

    void cleanup()
    {
        manager()->switchLanguage(QStringLiteral("ZH"));
        manager()->close();
    }

    // The QML types under their module, with their roles in number order.
    void registeredTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("property") << "ListModelProperty"
                                  << QStringList{"propName", "propValue", "propType", "propReadOnly",
                                                 "propComment", "propComboData", "propCanApply"};
        QTest::newRow("category") << "ListModelCategory"
                                  << QStringList{"propName", "propReadOnly", "propComment", "stbVersion", "diskSize"};
        QTest::newRow("subtype") << "ListModelSubtype" << QStringList{"propName"};
        QTest::newRow("combo list") << "ListModelComboList" << QStringList{"propName", "propComment"};
        QTest::newRow("device config") << "ListModelDeviceConfig" << QStringList{"deviceName", "imgUrl", "moduleId"};
        QTest::newRow("songs") << "ListModelSongs" << QStringList{"songName", "singerName", "songId", "songVersion"};
    }

    void registeredTypes()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, roles);
        registerSceneTypes();
        registerSceneTypes(); // a second call registers nothing twice
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import vod.zoqua.CModel 1.0\n%1 {}\n").arg(type).toUtf8(), QUrl());
        std::unique_ptr<QObject> pObject(component.create());
        QVERIFY2(pObject, qPrintable(component.errorString()));
        auto* pModel = qobject_cast<QAbstractListModel*>(pObject.get());
        QVERIFY(pModel);
        const QHash<int, QByteArray> names = pModel->roleNames();
        QCOMPARE(names.size(), roles.size());
        for (int i = 0; i < roles.size(); ++i)
            QCOMPARE(QString::fromLatin1(names.value(Qt::UserRole + i)), roles.at(i));
    }

    // The pages name the manager's answers as the manager declares them (the add box its
    // refusals), never by their numbers; the scene makes no manager of its own.
    void managerAnswersByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("a name refused") << "AddNameRefused" << int(CModuleManager::AddNameRefused);
        QTest::newRow("nothing to copy") << "AddNothingToCopy" << int(CModuleManager::AddNothingToCopy);
        QTest::newRow("a page on its way") << "AddPageMissing" << int(CModuleManager::AddPageMissing);
        QTest::newRow("a page that failed") << "AddPageFailed" << int(CModuleManager::AddPageFailed);
    }

    void managerAnswersByName()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        registerSceneTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQml 2.15\nimport vod.zoqua.CModel 1.0\n"
                                         "QtObject { readonly property int answer: CModuleManager.%1 }\n")
                              .arg(name)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> pObject(component.create());
        QVERIFY2(pObject, qPrintable(component.errorString()));
        QCOMPARE(pObject->property("answer").toInt(), value);

        QQmlComponent made(&engine);
        made.setData("import vod.zoqua.CModel 1.0\nCModuleManager {}\n", QUrl());
        std::unique_ptr<QObject> pManager(made.create());
        QVERIFY(!pManager);
        QVERIFY2(made.errorString().contains(QStringLiteral("context property")), qPrintable(made.errorString()));
    }

    // A set-top box's comment holds its address, software version and disk size.
    void categoryComment_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("disk");
        QTest::newRow("three parts") << "192.168.1.21|V3.2.1|8T" << "192.168.1.21" << "V3.2.1" << "8";
        QTest::newRow("no bar") << "离线" << "离线" << "" << "0";
        QTest::newRow("two parts") << "192.168.1.21|V3.2.1" << "192.168.1.21" << "V3.2.1" << "0";
        QTest::newRow("empty third part") << "192.168.1.21|V3.2.1|" << "192.168.1.21" << "V3.2.1" << "";
        QTest::newRow("empty parts kept") << "||500G|x" << "" << "" << "500";
        QTest::newRow("plain comment") << "包房" << "包房" << "" << "0";
    }

    void categoryComment()
    {
        QFETCH(QString, comment);
        QFETCH(QString, address);
        QFETCH(QString, version);
        QFETCH(QString, disk);
        edit(QStringLiteral("setTopBox"), {tmpl(623045906, QStringLiteral("101"), comment, true)});
        CListModelCategory model;
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(roleValue(model, 0, "propName"), QVariant(QStringLiteral("101")));
        QCOMPARE(roleValue(model, 0, "propReadOnly"), QVariant(true));
        QCOMPARE(roleValue(model, 0, "propComment"), QVariant(address));
        QCOMPARE(roleValue(model, 0, "stbVersion"), QVariant(version));
        QCOMPARE(roleValue(model, 0, "diskSize"), QVariant(disk));
    }

    // The list follows the manager's additions, removals, renames and openings row by row.
    void categoryFollowsTheManager()
    {
        edit(QStringLiteral("serialPort"),
             {tmpl(301, QStringLiteral("通用9600"), QString(), false, page(QStringLiteral("通用9600"))),
              tmpl(302, QStringLiteral("中控19200"), QString(), false, page(QStringLiteral("中控19200")))});
        CListModelCategory model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), 2);

        QCOMPARE(manager()->addTemplate(QStringLiteral("新模板")), 2);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(roleValue(model, 2, "propName"), QVariant(QStringLiteral("新模板")));

        manager()->selectTemplate(2);
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("改名"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::UserRole});
        QCOMPARE(roleValue(model, 2, "propName"), QVariant(QStringLiteral("改名")));

        QVERIFY(manager()->removeTemplate(0));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(roleValue(model, 0, "propName"), QVariant(QStringLiteral("中控19200")));

        QCOMPARE(reset.count(), 0);
        manager()->open(QStringLiteral("effector"));
        QCOMPARE(reset.count(), 1);

        // A row the list cannot have is not announced.
        model.onTemplateAppend(5);
        model.onTemplateRemove(-1);
        model.onTemplateUpdate(7);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(changed.count(), 1);
    }

    // A comment ending with a set-top box model string shows the model's short code.
    void propertyComment_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("shown");
        QTest::newRow("RD") << "仅用于MD-D4-Q9" << "仅用于RD";
        QTest::newRow("twice") << "MF6-Q9与MF6-Q9" << "Q9与Q9";
        QTest::newRow("not at the end") << "MD-D4-Q9以外" << "MD-D4-Q9以外";
        QTest::newRow("first match only") << "MA-A1-Q9, MB-B2-Q9" << "MA-A1-Q9, RB";
        QTest::newRow("RC") << "MC-C3-Q9" << "RC";
        QTest::newRow("RH") << "MH-D4-Q9" << "RH";
        QTest::newRow("RG") << "限MG-G7-Q9" << "限RG";
        QTest::newRow("RK") << "限MG7-Q9" << "限RK";
        QTest::newRow("RA") << "MA-A1-Q9" << "RA";
        QTest::newRow("ME not listed") << "仅用于ME-E5-Q9" << "仅用于ME-E5-Q9";
        QTest::newRow("case") << "仅用于md-d4-q9" << "仅用于md-d4-q9";
        QTest::newRow("empty") << "" << "";
    }

    void propertyComment()
    {
        QFETCH(QString, comment);
        QFETCH(QString, shown);
        editRows({row(QStringLiteral("界面皮肤:"), QStringLiteral("经典"), 1, false, comment)});
        CListModelProperty model;
        QCOMPARE(roleValue(model, 0, "propComment"), QVariant(shown));
    }

    // The rows edited in a dialog of their own report type 2, in either language.
    void propertyType_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("shown");
        QTest::newRow("ScrollText") << "ScrollText:" << 0 << 2;
        QTest::newRow("trailing blank") << "ScrollText: " << 0 << 0;
        QTest::newRow("lower case") << "scrolltext:" << 0 << 0;
        QTest::newRow("滚动字幕") << "滚动字幕:" << 1 << 2;
        QTest::newRow("公播歌曲") << "公播歌曲:" << 0 << 2;
        QTest::newRow("DefaultSongs") << "DefaultSongs:" << 0 << 2;
        QTest::newRow("自动关机") << "自动关机:" << 0 << 2;
        QTest::newRow("autoPoweroffParam") << "autoPoweroffParam:" << 1 << 2;
        QTest::newRow("本地IP配置") << "本地IP配置:" << 0 << 2;
        QTest::newRow("ipConfiguration") << "ipConfiguration:" << 0 << 2;
        QTest::newRow("choice") << "最大音量:" << 1 << 1;
        QTest::newRow("text") << "包房名称:" << 0 << 0;
    }

    void propertyType()
    {
        QFETCH(QString, label);
        QFETCH(int, type);
        QFETCH(int, shown);
        editRows({row(label, QStringLiteral("x"), type)});
        CListModelProperty model;
        QCOMPARE(roleValue(model, 0, "propType"), QVariant(shown));
    }

    void propertyReadOnly_data()
    {
        QTest::addColumn<bool>("rowReadOnly");
        QTest::addColumn<bool>("templateReadOnly");
        QTest::addColumn<bool>("shown");
        QTest::newRow("editable") << false << false << false;
        QTest::newRow("read-only row") << true << false << true;
        QTest::newRow("read-only template") << false << true << true;
        QTest::newRow("both") << true << true << true;
    }

    void propertyReadOnly()
    {
        QFETCH(bool, rowReadOnly);
        QFETCH(bool, templateReadOnly);
        QFETCH(bool, shown);
        editRows({row(QStringLiteral("最大音量:"), QStringLiteral("90"), 0, rowReadOnly)}, templateReadOnly);
        CListModelProperty model;
        QCOMPARE(roleValue(model, 0, "propReadOnly"), QVariant(shown));
        QCOMPARE(roleValue(model, 0, "propValue"), QVariant(QStringLiteral("90")));
    }

    void propertyRows()
    {
        editRows({row(QStringLiteral("串口模板:"), QStringLiteral("通用9600"), 1, false, QString(),
                      QStringLiteral("serialPort"), false),
                  row(QStringLiteral("端口:"), QStringLiteral("COM1"))});
        CListModelProperty model;
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(roleValue(model, 0, "propName"), QVariant(QStringLiteral("串口模板:")));
        QCOMPARE(roleValue(model, 0, "propValue"), QVariant(QStringLiteral("通用9600")));
        QCOMPARE(roleValue(model, 0, "propComboData"), QVariant(QStringLiteral("serialPort")));
        QCOMPARE(roleValue(model, 0, "propCanApply"), QVariant(false));
        QCOMPARE(roleValue(model, 1, "propComboData"), QVariant(QString()));
        QCOMPARE(roleValue(model, 1, "propCanApply"), QVariant(true));
        QCOMPARE(model.labelWidth(), 130);
        // Other roles and indices that are no rows give nothing.
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole), QVariant());
        QCOMPARE(model.data(model.index(0, 0), Qt::UserRole + 7), QVariant());
        QCOMPARE(model.data(QModelIndex(), Qt::UserRole), QVariant());
        QCOMPARE(model.data(model.index(2, 0), Qt::UserRole), QVariant());
    }

    // A cell never exceeds the grid less the page's margin; the set-top box page keeps the
    // wider margin.
    void gridCellWidth_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("margin");    // design size
        QTest::addColumn<int>("slack");     // grid width minus cell and margin, in pixels
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("box, one pixel short") << "setTopBox" << 45 << -1 << true;
        QTest::newRow("box, just fits") << "setTopBox" << 45 << 0 << false;
        QTest::newRow("box, fits with a controller's margin") << "setTopBox" << 45 << -20 << true;
        QTest::newRow("other, fits") << "controller" << 15 << 0 << false;
        QTest::newRow("other, one pixel short") << "controller" << 15 << -1 << true;
        QTest::newRow("other, roomy") << "serialPort" << 15 << 500 << false;
    }

    void gridCellWidth()
    {
        QFETCH(QString, module);
        QFETCH(int, margin);
        QFETCH(int, slack);
        QFETCH(bool, narrowed);
        edit(module, {tmpl(1, QStringLiteral("t"), QString(), false, page(QStringLiteral("t"), {}, 400))});
        CListModelProperty model;
        const int nCell = manager()->calculateUiSize(400);
        const int nMargin = manager()->calculateUiSize(margin);
        QCOMPARE(model.gridCellWidth(), nCell); // no grid width yet
        const int nGrid = nCell + nMargin + slack;
        model.setGridWidth(nGrid);
        QCOMPARE(model.gridCellWidth(), narrowed ? nGrid - nMargin : nCell);
    }

    void setGridWidth()
    {
        edit(QStringLiteral("controller"), {tmpl(1, QStringLiteral("t"), QString(), false, page(QStringLiteral("t"), {}, 400))});
        CListModelProperty model;
        QSignalSpy spy(&model, &CListModelProperty::gridCellWidthChanged);
        const int nCell = manager()->calculateUiSize(400);
        const int nMargin = manager()->calculateUiSize(15);
        model.setGridWidth(0);
        model.setGridWidth(-10);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(model.gridCellWidth(), nCell);

        model.setGridWidth(nCell + nMargin + 100); // roomy: the cell keeps its width
        QCOMPARE(spy.count(), 0);
        model.setGridWidth(nCell); // narrower: the cell shrinks
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model.gridCellWidth(), nCell - nMargin);
        model.setGridWidth(nCell); // the same width again
        QCOMPARE(spy.count(), 1);
        model.setGridWidth(-1); // ignored: the last width stays
        QCOMPARE(model.gridCellWidth(), nCell - nMargin);
    }

    // What the property page and the group tabs hear from the manager.
    void propertyAndSubtypeResets()
    {
        edit(QStringLiteral("controller"),
             {tmpl(1, QStringLiteral("中控"), QString(), false,
                   {ParamGroup{400, 130, QStringLiteral("主机发送"), {row("a:", "1")}},
                    ParamGroup{300, 100, QStringLiteral("墙板设置"), {row("b:", "2"), row("c:", "3")}}})});
        CListModelProperty property;
        CListModelSubtype subtype;
        QSignalSpy propertyReset(&property, &QAbstractItemModel::modelReset);
        QSignalSpy cellWidth(&property, &CListModelProperty::gridCellWidthChanged);
        QSignalSpy subtypeReset(&subtype, &QAbstractItemModel::modelReset);

        QCOMPARE(subtype.rowCount(), 2);
        QCOMPARE(roleValue(subtype, 0, "propName"), QVariant(QStringLiteral("主机发送")));
        QCOMPARE(roleValue(subtype, 1, "propName"), QVariant(QStringLiteral("墙板设置")));
        QCOMPARE(subtype.data(subtype.index(0, 0), Qt::UserRole + 1), QVariant());

        manager()->selectSubtype(1);
        QCOMPARE(propertyReset.count(), 1);
        QCOMPARE(cellWidth.count(), 1);
        QCOMPARE(subtypeReset.count(), 0);
        QCOMPARE(property.rowCount(), 2);
        QCOMPARE(roleValue(property, 1, "propName"), QVariant(QStringLiteral("c:")));
        QCOMPARE(property.labelWidth(), 100);

        emit manager()->cacheParameterReady();
        QCOMPARE(subtypeReset.count(), 1);
        QCOMPARE(propertyReset.count(), 1);
    }

    // The cashier address (row 2) follows the cashier interface; with fewer rows nothing is
    // announced.
    void cashierAddressRow()
    {
        editRows({row("a:", "1"), row("b:", "2"), row("c:", "3")});
        CListModelProperty model;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        emit manager()->drinkApiChanged();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(2, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(2, 0));
        QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());

        editRows({row("a:", "1"), row("b:", "2")});
        emit manager()->drinkApiChanged();
        QCOMPARE(changed.count(), 1);
    }

    // The drop-down's choices and the choice matching the current value.
    void comboListChoices()
    {
        CModule* pSerial = manager()->moduleById(QStringLiteral("serialPort"));
        pSerial->m_data.templates = {tmpl(301, QStringLiteral("通用9600"), QStringLiteral("常用")),
                                     tmpl(302, QStringLiteral("中控19200"))};
        edit(QStringLiteral("controller"), {});
        CListModelComboList model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.curIndex(), -1);

        model.setModuleId(QStringLiteral("serialPort"));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(roleValue(model, 0, "propName"), QVariant(QStringLiteral("无")));
        QCOMPARE(roleValue(model, 1, "propName"), QVariant(QStringLiteral("通用9600")));
        QCOMPARE(roleValue(model, 1, "propComment"), QVariant(QStringLiteral("常用")));
        QCOMPARE(roleValue(model, 2, "propName"), QVariant(QStringLiteral("中控19200")));
        pSerial->m_data.templates.clear();
    }

    // A list may grow or shrink while the drop-down shows it (venue data brings other
    // lights): the views keep the length they were told of until the list is named again.
    void comboListLengthChangesOnlyWithAReset()
    {
        manager()->onCloudDataReply(true, R"({"query":"deviceTemplates","lightList":[{"name":"顶灯"},{"name":"筒灯"}]})");
        CListModelComboList model;
        model.setModuleId(QStringLiteral("lightList"));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(roleValue(model, 2, "propName"), QVariant(QStringLiteral("灯光2")));

        manager()->onCloudDataReply(true, R"({"query":"deviceTemplates","lightList":[{"name":"顶灯"}]})");
        QCOMPARE(manager()->comboListCount(QStringLiteral("lightList")), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(reset.count(), 0);

        model.setModuleId(QStringLiteral("lightList"));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);
    }

    void comboListCurIndex_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("empty") << "ZH" << "" << 0;
        QTest::newRow("自动") << "ZH" << "自动" << 0;
        QTest::newRow("无") << "ZH" << "无" << 0;
        QTest::newRow("a name") << "ZH" << "中控19200" << 2;
        QTest::newRow("unknown") << "ZH" << "触屏115200" << -1;
        QTest::newRow("Auto") << "EN" << "Auto" << 0;
        QTest::newRow("None") << "EN" << "None" << 0;
        // A page built in Chinese before the switch: the value still names the entry.
        QTest::newRow("Chinese in English") << "EN" << "自动" << 0;
        QTest::newRow("Auto in Chinese") << "ZH" << "Auto" << -1;
    }

    void comboListCurIndex()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(int, index);
        CModule* pSerial = manager()->moduleById(QStringLiteral("serialPort"));
        pSerial->m_data.templates = {tmpl(301, QStringLiteral("通用9600")), tmpl(302, QStringLiteral("中控19200"))};
        edit(QStringLiteral("controller"), {});
        manager()->switchLanguage(language);
        QCOMPARE(manager()->language(), language);

        CListModelComboList model;
        QSignalSpy spy(&model, &CListModelComboList::curIndexChanged);
        model.setCurItemText(text); // no list named yet: nothing happens
        QCOMPARE(model.curIndex(), -1);
        model.setModuleId(QStringLiteral("serialPort"));
        model.setCurItemText(text);
        QCOMPARE(model.curIndex(), index);
        model.setCurItemText(text);
        QCOMPARE(spy.count(), index == -1 ? 0 : 1);
        // Another list keeps the index until the next value is looked up.
        model.setModuleId(QStringLiteral("touchScreen"));
        QCOMPARE(model.curIndex(), index);
        pSerial->m_data.templates.clear();
    }

    // Whether a shown text is an option, in the program's English: the page's and the
    // drop-down's translations of one option both are, another option's never.
    void optionTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("is");
        QTest::newRow("the page's landscape") << "EN" << "Landscape" << "横屏" << true;
        QTest::newRow("the drop-down's landscape") << "EN" << "LandScape" << "横屏" << true;
        QTest::newRow("the source in English") << "EN" << "横屏" << "横屏" << true;
        QTest::newRow("another option") << "EN" << "Portrait-Clockwise" << "横屏" << false;
        QTest::newRow("None") << "EN" << "None" << "无" << true;
        QTest::newRow("Auto is not none") << "EN" << "Auto" << "无" << false;
        QTest::newRow("English in Chinese") << "ZH" << "Landscape" << "横屏" << false;
        QTest::newRow("untranslated option") << "EN" << "锦帆SaaS" << "锦帆SaaS" << true;
    }

    void optionTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(bool, is);
        manager()->switchLanguage(language);
        QCOMPARE(manager()->language(), language);
        QCOMPARE(OptionText::is(text, source), is);
        QCOMPARE(OptionText::isNone(text), source == QStringLiteral("无") && is);
    }

    void deviceTiles()
    {
        CListModelDeviceConfig model;
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        const char* const kRows[][3] = {
            {"机顶盒配置", "/images/StbIcon.png", "setTopBox"},
            {"中控盒模板", "/images/ControllerIcon.png", "controller"},
            {"智能灯光模板", "/images/lightIcon.png", "spotlight"},
            {"触摸屏模板", "/images/TouchIcon.png", "touchScreen"},
            {"音效器模板", "/images/EffecterIcon.png", "effector"},
            {"串口模板", "/images/SerialIcon.png", "serialPort"},
        };
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(roleValue(model, i, "deviceName").toString(), QString::fromUtf8(kRows[i][0]));
            QCOMPARE(roleValue(model, i, "imgUrl").toString(), QString::fromUtf8(kRows[i][1]));
            QCOMPARE(roleValue(model, i, "moduleId").toString(), QString::fromUtf8(kRows[i][2]));
        }
        QCOMPARE(model.data(model.index(6, 0), Qt::UserRole), QVariant());

        // A language switch renames the tiles in place.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        manager()->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 5);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.rowCount(), 6);
        const char* const kEnglish[] = {"SetTopBox", "Controller", "Spotlight", "TouchScreen", "Effector", "SerialPort"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(roleValue(model, i, "deviceName").toString(), QString::fromLatin1(kEnglish[i]));
        manager()->switchLanguage(QStringLiteral("ZH"));
        QCOMPARE(roleValue(model, 0, "deviceName").toString(), QStringLiteral("机顶盒配置"));
    }

    void songVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("MTV") << "MTV" << "MV";
        QTest::newRow("演唱会") << "演唱会" << "Live";
        QTest::newRow("lower case") << "mtv" << "mtv";
        QTest::newRow("other") << "高清" << "高清";
        QTest::newRow("empty") << "" << "";
    }

    void songVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        QCOMPARE(CListModelSongs::shownVersion(version), shown);
    }

    void songsFollowTheShownList()
    {
        CListModelSongs model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), manager()->songCount());
        manager()->setIsDefaultSongList(!manager()->isDefaultSongList());
        manager()->setIsDefaultSongList(!manager()->isDefaultSongList());
        QCOMPARE(reset.count(), 2);
        QCOMPARE(model.data(QModelIndex(), Qt::UserRole), QVariant());
    }
};

ZENTRO_TEST_MAIN_WITH(CMainApp, TestListModels)

#include "tst_listmodels.moc"
