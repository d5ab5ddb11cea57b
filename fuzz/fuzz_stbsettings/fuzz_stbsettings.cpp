// A set-top box's settings string as the cloud stores it: read into a settings object as the
// box's page is built, written back as an upload writes it, and read again. Writing must be
// faithful: the second reading gives every setting of the first (the network value as its
// six keys carry it), and reading what that writes gives the same object once more.
//
// Input: the box's address as the page takes it from the box's template comment (its first
// "|"-part), a line feed, and the settings string; without a line feed the whole input is
// the string and the box has no address.
#include "cmodulesettopbox.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>

namespace {

const char* const kNetworkKeys[] = {"ipAssignment", "staticIp", "netmask", "gateway", "dns", "dns2"};

QString text(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool isNetworkKey(const QString& strKey)
{
    if (strKey == QLatin1String("ipConfiguration"))
        return true;
    for (const char* pszKey : kNetworkKeys) {
        if (strKey == QLatin1String(pszKey))
            return true;
    }
    return false;
}

// The network value after its six fields went through the six keys: the mode is "DHCP" or
// the static mode, every field as reading gives it back.
QString networkValueAfterWriting(const QJsonObject& first)
{
    const QStringList parts = first.value(QLatin1String("ipConfiguration")).toString().split(QLatin1Char('|'));
    if (parts.size() != 6)
        return first.value(QLatin1String("ipConfiguration")).toString(); // the keys stay as they were
    QStringList expected{parts[0] == QLatin1String("DHCP") ? QStringLiteral("DHCP") : QStringLiteral("静态IP")};
    for (int i = 1; i < 6; ++i)
        expected << parts[i].trimmed();
    return expected.join(QLatin1Char('|'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    FuzzSupport::workspace();
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_stbsettings";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const QByteArray input = FuzzSupport::bytes(pData, nSize);
    const int nLine = input.indexOf('\n');
    const QString strIp = nLine < 0 ? QString() : QString::fromUtf8(input.left(nLine)).section(QLatin1Char('|'), 0, 0);
    const QString strSettings = QString::fromUtf8(nLine < 0 ? input : input.mid(nLine + 1));

    QJsonObject first;
    CModuleSetTopBox::parseSettings(first, strSettings, strIp);
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        if (!it.value().isString())
            FuzzSupport::fail("a setting is not a string", it.key());
    }

    QJsonObject second;
    CModuleSetTopBox::parseSettings(second, CModuleSetTopBox::settingsToString(first), strIp);
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        if (!isNetworkKey(it.key()) && second.value(it.key()) != it.value())
            FuzzSupport::fail("a setting changed on its way through the string",
                              it.key() + QLatin1Char('\n') + text(first) + QStringLiteral("\n----\n") + text(second));
    }
    for (auto it = second.constBegin(); it != second.constEnd(); ++it) {
        if (!first.contains(it.key()) && !isNetworkKey(it.key()))
            FuzzSupport::fail("writing made a setting of its own", it.key());
    }
    if (second.value(QLatin1String("ipConfiguration")).toString() != networkValueAfterWriting(first))
        FuzzSupport::fail("the network setting changed on its way through the string",
                          text(first) + QStringLiteral("\n----\n") + text(second));

    QJsonObject third;
    CModuleSetTopBox::parseSettings(third, CModuleSetTopBox::settingsToString(second), strIp);
    if (third != second)
        FuzzSupport::fail("reading what was written gives another object",
                          text(second) + QStringLiteral("\n----\n") + text(third));
    return 0;
}
