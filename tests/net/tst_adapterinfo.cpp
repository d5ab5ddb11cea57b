#include "adapterinfo.h"
#include "testenvironment.h"

#include <QProcess>
#include <QtTest>

using zqKtv::AdapterEntry;
using zqKtv::AdapterRecord;

// Lets QVariant carry the list, which the test-data column and QFETCH need. It has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<AdapterEntry>)

namespace {

// The first five MAC bytes are fixed, so the last one tells which entry was picked: 0xfe shows up
// as "04:BC:87:2E:0A:FE".
AdapterEntry entry(const char* pszName, const char* pszIp, const char* pszMask,
                   unsigned char nLastMacByte = 0)
{
    AdapterEntry e;
    e.description = pszName;
    e.ipText = pszIp;
    e.maskText = pszMask;
    const unsigned char mac[6] = {0x04, 0xbc, 0x87, 0x2e, 0x0a, nLastMacByte};
    std::copy(mac, mac + 6, e.mac);
    return e;
}

} // namespace

class TestAdapterInfo : public QObject
{
    Q_OBJECT

private slots:
    void pickAdapter_data()
    {
        QTest::addColumn<std::vector<AdapterEntry>>("entries");
        // An empty address means that no adapter is expected to be picked, and the other texts are
        // then expected to be empty too.
        QTest::addColumn<QByteArray>("ip");
        QTest::addColumn<QByteArray>("broadcast");
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<QByteArray>("mac");

        QTest::newRow("loopback only") << std::vector<AdapterEntry>{entry("lo", "127.0.0.1", "255.0.0.0")}
                                       << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        // Passing over an entry must not end the search: eth0 comes first, yet the result, with
        // MAC byte 02, is that of eth1.
        QTest::newRow("link-local skipped")
            << std::vector<AdapterEntry>{entry("eth0", "169.254.7.9", "255.255.0.0", 1),
                                         entry("eth1", "192.168.1.20", "255.255.255.0", 2)}
            << QByteArray("192.168.1.20") << QByteArray("192.168.1.255")
            << QByteArray("255.255.255.0") << QByteArray("04:BC:87:2E:0A:02");
        QTest::newRow("virtual only") << std::vector<AdapterEntry>{entry("VirtualBox", "10.0.2.15", "255.255.255.0")}
                                      << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("unset address") << std::vector<AdapterEntry>{entry("eth0", "0.0.0.0", "0.0.0.0"),
                                                                     entry("eth1", "10.1.2.3", "255.0.0.0", 0xfe)}
                                       << QByteArray("10.1.2.3") << QByteArray("10.255.255.255")
                                       << QByteArray("255.0.0.0") << QByteArray("04:BC:87:2E:0A:FE");
        QTest::newRow("mask /23") << std::vector<AdapterEntry>{entry("eth0", "192.168.2.7", "255.255.254.0")}
                                  << QByteArray("192.168.2.7") << QByteArray("192.168.3.255")
                                  << QByteArray("255.255.254.0") << QByteArray("04:BC:87:2E:0A:00");
        // Only the low four bits belong to the host: 33 | 15 is 47, so the last byte does not
        // simply become 255.
        QTest::newRow("mask /28") << std::vector<AdapterEntry>{entry("eth0", "172.16.5.33", "255.255.255.240")}
                                  << QByteArray("172.16.5.33") << QByteArray("172.16.5.47")
                                  << QByteArray("255.255.255.240") << QByteArray("04:BC:87:2E:0A:00");
    }

    void pickAdapter()
    {
        QFETCH(std::vector<AdapterEntry>, entries);
        QFETCH(QByteArray, ip);
        QFETCH(QByteArray, broadcast);
        QFETCH(QByteArray, mask);
        QFETCH(QByteArray, mac);
        AdapterRecord record;
        // The return value tells whether an adapter was found and has to agree with the texts left
        // in the record.
        QCOMPARE(zqKtv::pickAdapter(entries, record), !ip.isEmpty());
        QCOMPARE(QByteArray(record.ipText), ip);
        QCOMPARE(QByteArray(record.broadcastText), broadcast);
        QCOMPARE(QByteArray(record.maskText), mask);
        QCOMPARE(QByteArray(record.macText), mac);
    }

    // Run by netns-run with a link-local adapter and a 192.168.2.7/23 one.
    void queriesReadTheSystemAdapter()
    {
        if (!TestEnvironment::inPrivateNetwork())
            QSKIP("needs the private network namespace");
        QCOMPARE(QByteArray(zqKtv::getLocalIp()), QByteArray("192.168.2.7"));
        QCOMPARE(QByteArray(zqKtv::getBroadcastAddress()), QByteArray("192.168.3.255"));
        QCOMPARE(QByteArray(zqKtv::getNetmask()), QByteArray("255.255.254.0"));
        const QByteArray mac(zqKtv::getMacAddress());
        // The adapter's MAC is not known beforehand, so only its form is checked: six pairs of
        // upper-case hex digits with colons between them.
        QVERIFY2(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"))
                     .match(QString::fromLatin1(mac)).hasMatch(),
                 mac.constData());
        char szIp[16];
        QVERIFY(zqKtv::readLocalIp(szIp, sizeof szIp));
        QCOMPARE(QByteArray(szIp), QByteArray("192.168.2.7"));
        // Five bytes hold four characters and the terminating zero. The address is cut to "192."
        // and the call still reports success.
        char szShort[5];
        QVERIFY(zqKtv::readLocalIp(szShort, sizeof szShort));
        QCOMPARE(QByteArray(szShort), QByteArray("192."));
    }

    // The record is kept for the run; only a rescan sees a changed adapter, and the spare
    // number's query rescans every time since nothing ever fills it.
    void spareQueries()
    {
        if (!TestEnvironment::inPrivateNetwork())
            QSKIP("needs the private network namespace");
        QCOMPARE(QByteArray(zqKtv::getLocalIp()), QByteArray("192.168.2.7"));
        QCOMPARE(QByteArray(zqKtv::getAdapterSpareText()), QByteArray(""));

        // True only if the ip tool ran and ended with exit code 0; failing to start gives a
        // negative result and so false as well.
        const auto ip = [](const QStringList& args) {
            return QProcess::execute(QStringLiteral("ip"), args) == 0;
        };
        QVERIFY(ip({"addr", "del", "192.168.2.7/23", "dev", "zq1"}));
        QVERIFY(ip({"addr", "add", "10.9.8.7/8", "brd", "+", "dev", "zq1"}));
        // The interface has already changed, so the old address can only come from the kept
        // record. The next line asks for the spare number to force the rescan, hence these three
        // checks cannot be reordered.
        QCOMPARE(QByteArray(zqKtv::getLocalIp()), QByteArray("192.168.2.7"));
        QCOMPARE(zqKtv::getAdapterSpareNumber(), 0);
        QCOMPARE(QByteArray(zqKtv::getLocalIp()), QByteArray("10.9.8.7"));
        QCOMPARE(QByteArray(zqKtv::getBroadcastAddress()), QByteArray("10.255.255.255"));
        QCOMPARE(zqKtv::getAdapterSpareNumber(), 0);
        QCOMPARE(QByteArray(zqKtv::getAdapterSpareText()), QByteArray(""));
    }
};

ZENTRO_TEST_MAIN(TestAdapterInfo)
#include "tst_adapterinfo.moc"
