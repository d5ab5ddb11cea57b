#ifndef TEMPLATE_H
#define TEMPLATE_H

#include "paramgroup.h"

#include <QString>

#include <vector>

// One device template of a module, as the cloud keeps it.
struct Template
{
    int nId = 0;        // the cloud's "id"; 0 until the cloud has stored a new template
    QString strName;    // unique within a module
    QString strComment; // a set-top box keeps "|"-separated fields here, the comment first
    bool bReadOnly = false;
    QString strType;    // a set-top box's model string
    std::vector<ParamGroup> groups; // empty until the template's parameters are loaded
    // The language, user grade and visit the page was built for (CModuleManager::pageContext);
    // empty for a page from elsewhere, which counts as built for any.
    QString strPageContext;
    // The name the cloud's list gave the template when this copy last followed the list;
    // another strName is the operator's rename, which a later list does not take back.
    QString strListName;
    // The groups are no page of the cloud but the rows an upload sent before the template's
    // page had come (rows the program made, such as a setting copied to a box whose page
    // was never loaded). They count as no page: the page, when it comes, takes them over its
    // own values.
    bool bSentBeforePage = false;

    // Forgets the page, and with it the rows sent before the page came.
    void dropPage()
    {
        groups.clear();
        strPageContext.clear();
        bSentBeforePage = false;
    }

    // The first row with the tag, in any group; null when there is none.
    Param* rowByTag(const QString& strTag)
    {
        return const_cast<Param*>(static_cast<const Template*>(this)->rowByTag(strTag));
    }
    const Param* rowByTag(const QString& strTag) const
    {
        for (const ParamGroup& group : groups) {
            for (const Param& param : group.params) {
                if (param.strTag == strTag)
                    return &param;
            }
        }
        return nullptr;
    }

    // The first "|"-separated field of the comment: a set-top box's address, or "离线".
    QString firstCommentField() const { return strComment.section(QLatin1Char('|'), 0, 0); }
    // A set-top box is offline when the first field of its comment is "离线". Every offline
    // test goes through here.
    bool isOffline() const { return isOfflineAddress(firstCommentField()); }
    // The same test on a box's address as firstCommentField gives it.
    static bool isOfflineAddress(const QString& strAddress) { return strAddress == QStringLiteral("离线"); }
};

#endif
