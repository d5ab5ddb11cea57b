#ifndef STBCATALOGUE_H
#define STBCATALOGUE_H

#include <QString>

#include <vector>

// The fixed data of the set-top box module: the settings keys with their defaults, the rows
// of a box's parameter page with how each row is uploaded again, and the option lists that
// turn a stored index into the text a row shows (and that text back into the index).
// Texts are UTF-8 source texts; those marked translated are looked up in the context
// "CModuleSetTopBox".
struct StbCatalogue
{
    // Box models, chosen from the record's type string by exact comparison, and the two
    // further conditions under which a row is shown or uploaded.
    enum Flag : unsigned {
        ModelA = 1u,     // "MA-A1-Q9"
        ModelB = 2u,     // "MB-B2-Q9"
        ModelC = 4u,     // "MC-C3-Q9"
        ModelOther = 8u, // any other type, the empty one included
        AllModels = ModelA | ModelB | ModelC | ModelOther,
        Advanced = 16u,  // only for an advanced user
        Extended = 32u,  // only when the box's comment carries version and disk size
        Never = 0u,
    };
    static unsigned modelOf(const QString& strType);

    // One settings key and the value a box has when its settings string lacks the key.
    struct SettingDefault
    {
        const char* pszKey;
        const char* pszDefault; // null: the installation's default box password
    };

    enum Source { FromRecord, FromSettings };
    enum RowKind { TextRow, SwitchRow, InvertedRow, ChoiceRow }; // inverted: "ON" for "0"
    enum Access { Editable, ReadOnly, ReadOnlyForBasicUsers, ReadOnlyOnModelA };
    enum HintKind { NoHint, TranslatedHint, PlainHint, AccountHint };
    // How the upload turns a row's shown value back into what the box record holds.
    enum Upload {
        NotUploaded,
        RecordText,       // the value as it stands, as a record field of the same name
        RecordPort,       // as RecordText, the none choice in its language-independent form
        RecordTemplateId, // the id of the named template of module pszList, as key + "Id"
        RecordNumber,     // a whole number, as a JSON number
        SettingText,      // the value as it stands
        SettingPassword,  // as SettingText, unless it is a reserved password
        SettingNumber,    // a whole number as decimal text
        SettingSwitch,    // "1"/"0" from "ON"/"OFF" (the other way round for inverted rows)
        SettingChoice,    // the number that pszList's option list gives the text
        SettingBackgroundNo, // "背景0n" -> n, anything else 0
        SettingSpareNo,      // last character as a digit
        SettingLogoNo,       // last two characters as a number, minus 1
    };

    // One row of the parameter page and how it is uploaded.
    struct PageRow
    {
        int nGroup;
        const char* pszLabel; // translated
        const char* pszKey;
        Source source;
        RowKind kind;
        const char* pszList; // option list of a choice row; a module id for template rows
        Access access;
        bool bCanApply;      // text rows only: switch and choice rows always may be applied
        HintKind hintKind;
        const char* pszHint;
        unsigned shownFor;   // models and conditions under which the page has the row
        Upload upload;
        unsigned uploadedFor; // models and conditions under which a changed row is uploaded
    };

    // One option list of choice rows, per model.
    struct OptionList
    {
        const char* pszName;
        unsigned models;
        bool bTranslated;
        std::vector<const char*> options; // in index order; "" is an empty option
        int nOtherText;     // number uploaded for a text that matches no option
        std::vector<int> numbers; // number uploaded per option; empty: the option's index
    };

    struct GroupHeader
    {
        const char* pszTitle; // translated
        int nWidth;
        int nLabelWidth;
    };

    // Whether a box of model (one model flag) shows the row read-only to the user.
    static bool isReadOnly(const PageRow& row, unsigned model, bool bAdvanced);

    static const std::vector<SettingDefault>& defaults();
    static const std::vector<PageRow>& pageRows();
    // Keys that have no row of their own on the page but are uploaded when a page holds one.
    static const std::vector<PageRow>& rowlessUploads();
    static const std::vector<OptionList>& optionLists();
    static const std::vector<GroupHeader>& groupHeaders();
    // The list of that name for that model; null when there is none.
    static const OptionList* optionList(const char* pszName, unsigned model);
    // The number uploaded for option index nIndex of the list.
    static int numberOf(const OptionList& list, int nIndex);
};

#endif
