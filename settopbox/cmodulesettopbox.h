#ifndef CMODULESETTOPBOX_H
#define CMODULESETTOPBOX_H

#include "cmodule.h"

#include <QJsonObject>
#include <QString>

// The module of the venue's set-top boxes: templates of module id "setTopBox", one per box.
// The cloud keeps most of a box's configuration in one text, the settings string
// ("key=value" entries joined by "^"); the page shows it key by key, and an upload carries
// back only the keys that changed.
class CModuleSetTopBox : public CModule
{
    Q_OBJECT

public:
    explicit CModuleSetTopBox(CModuleManager* pModuleManager);

    // Builds the three groups of a box's page from its record in a "templateParam" reply.
    void buildParamGroups(Template& tmpl, const QJsonObject& record) override;
    // Writes the changed rows of one box into its upload entry: record fields as keys of
    // their own, changed settings as one settings string under "settings".
    bool writeParams(QJsonObject& entry, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;

    // Fills settings with every catalogue key's default, then with the pairs of the
    // settings string, and composes "ipConfiguration" from the network keys, or from
    // strStbIp (the box's own address, "离线" while it is offline) when the string has none.
    static void parseSettings(QJsonObject& settings, const QString& strSettings,
                              const QString& strStbIp);
    // The settings string of an object of settings; "ipConfiguration" goes back into the
    // six network keys.
    static QString settingsToString(QJsonObject settings);

    // The first row of the list with the tag; null when none has it.
    static const Param* findParamByTag(const std::vector<Param>& params, const QString& strTag);

    // Emits the manager's textMac with the record's value for the key.
    void emitTextMac(const QJsonObject& record, const QString& strKey);

private:
    bool isAdvanced() const;
};

#endif
