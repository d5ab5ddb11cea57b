#ifndef PARAMGROUP_H
#define PARAMGROUP_H

#include "param.h"

#include <QString>

#include <vector>

// One titled group of rows: one tab of a template's page.
struct ParamGroup
{
    int nWidth = 0;      // design width in pixels of one cell of the page's grid
    int nLabelWidth = 0; // design width in pixels of a cell's label column
    QString strTitle;    // the tab title, translated
    std::vector<Param> params;
};

#endif
