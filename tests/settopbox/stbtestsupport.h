/*
 * Turns a made-up JSON record into the settings page of one box, so that tests can check what the
 * module builds from it. A record from boxRecord goes to buildBox, which has the module fill the
 * parameter groups, and paramByTag then finds a single parameter in them. The module itself comes
 * from a running application object through stbModule.
 */
#ifndef STBTESTSUPPORT_H
#define STBTESTSUPPORT_H

#include "cmainapp.h"
#include "cmodulemanager.h"
#include "cmodulesettopbox.h"

#include <QJsonObject>
#include <QTranslator>

// The record of one box as a "templateParam" reply carries it, modelled on box 101 of the
// demo venue.
inline QJsonObject boxRecord(const QString& strType, const QString& strSettings)
{
    QJsonObject record{{"query", "templateParam"},
                       {"id", 623045905},
                       {"name", "101"},
                       {"mac", "04:BC:87:2E:7A:11"},
                       {"settings", strSettings},
                       {"touchTemplate", "触摸屏A"},
                       {"controllerTemplate", "中控A"},
                       {"effectorTemplate", ""},
                       {"lightTemplate", "灯光A"},
                       {"touchPort", "COM2"},
                       {"controllerPort", "COM3"},
                       {"effectorPort", ""},
                       {"drinkAddress", "192.168.10.5"},
                       {"upgradeLevel", "2"}};
    // A null type leaves the key out of the record; an empty but non-null string is stored as an
    // empty "stbType".
    if (!strType.isNull())
        record.insert(QStringLiteral("stbType"), strType);
    return record;
}

// The box's page as the module builds it.
inline Template buildBox(CModuleSetTopBox& module, const QJsonObject& record,
                         const QString& strComment = QStringLiteral("192.168.10.101|V5.2.18|2T"))
{
    Template tmpl;
    tmpl.nId = record.value(QStringLiteral("id")).toInt();
    tmpl.strName = record.value(QStringLiteral("name")).toString();
    tmpl.strComment = strComment;
    tmpl.strType = record.value(QStringLiteral("stbType")).toString();
    // Called last, so that the module gets the template with its id, name, comment and type
    // already set.
    module.buildParamGroups(tmpl, record);
    return tmpl;
}

inline CModuleSetTopBox& stbModule(CMainApp* pApp)
{
    // The cast is unchecked: the application must have a module under this id, and it must be a
    // CModuleSetTopBox.
    return *static_cast<CModuleSetTopBox*>(pApp->moduleManager()->moduleById(QStringLiteral("setTopBox")));
}

inline Param* paramByTag(std::vector<ParamGroup>& groups, int nGroup, const QString& strTag)
{
    // An index outside the groups makes at() throw. The pointer returned leads into the caller's
    // vector and is valid while that vector keeps its elements in place.
    for (Param& param : groups.at(size_t(nGroup)).params) {
        if (param.strTag == strTag)
            return &param;
    }
    return nullptr;
}

// Installs the English texts for the life of the object.
class EnglishTexts
{
public:
    EnglishTexts()
    {
        // When loading fails, the && stops there and nothing is installed; tests ask isLoaded()
        // before relying on English texts.
        m_bLoaded = m_translator.load(QStringLiteral(STB_TEST_QM)) && QCoreApplication::installTranslator(&m_translator);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&m_translator); }
    bool isLoaded() const { return m_bLoaded; }

private:
    QTranslator m_translator;
    bool m_bLoaded = false;
};

#endif
