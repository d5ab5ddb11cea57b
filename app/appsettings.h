#ifndef APPSETTINGS_H
#define APPSETTINGS_H

#include <QString>

// The stored login and preferences that survive between runs.
struct AppSettings
{
    QString userName;
    QString userRealName; // display name from the last login reply; not read back
    QString password;     // plain in memory, protected in the file
    int cloudAccount = 0; // 0 = none
    QString language;     // "" or "ZH" Chinese, "EN" English
    bool userGrade = false; // advanced user; not read back
    bool record = false;    // remember the login
    bool modified = false;  // a change waits to be written
};

#endif
