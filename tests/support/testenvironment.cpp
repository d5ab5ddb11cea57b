#include "testenvironment.h"

#include <QDir>

TestEnvironment::TestEnvironment()
{
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
}

bool TestEnvironment::inPrivateNetwork()
{
    return qgetenv("ZENTRO_NETNS") == "1";
}
