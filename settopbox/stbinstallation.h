#ifndef STBINSTALLATION_H
#define STBINSTALLATION_H

#include <QString>
#include <QStringList>

// The set-top box settings that belong to the installation rather than to the program:
// group [setTopBox] of config/installation.conf. A missing file or key gives the delivered
// value, so an installation without the file behaves as delivered.
struct StbInstallation
{
    // The box password a box gets when its settings string names none (8 decimal digits).
    QString strDefaultPassword;
    // Passwords the boxes keep for the maker's service staff; an operator may not set one.
    QStringList reservedPasswords;

    // Reads the group from an INI file; the delivered values fill what it lacks or what is
    // not usable.
    static StbInstallation read(const QString& strPath);
    // The installation's values, read once from config/installation.conf in the working
    // folder at the first call.
    static const StbInstallation& current();
};

#endif
