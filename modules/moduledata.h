#ifndef MODULEDATA_H
#define MODULEDATA_H

#include "template.h"

#include <QString>

#include <vector>

// One module's set of templates.
struct ModuleData
{
    std::vector<Template> templates; // in the cloud's order
    QString moduleId;
    int curTemplate = 0; // index of the current template
    int curSubtype = 0;  // index of the selected group of the current template
    // The templates of the cloud's list that the operator removed from this copy: a later
    // list that still has them does not bring them back.
    std::vector<int> removedIds;
};

#endif
