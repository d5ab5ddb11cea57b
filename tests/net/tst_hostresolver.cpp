/*
 * Checks how a host name becomes an IPv4 address: from the cache, else from the name service, else
 * from a fallback table that a settings file can change. The real name service is swapped for
 * testLookup, which answers from a table in memory that the tests fill and switch off. Cache,
 * table and counters last for the whole run, so tests mostly use host names of their own and
 * compare call counts by difference. The settings and the swapped lookup must be in place before
 * the first name is resolved, and the logging test has to come first.
 */
#include "hostresolver.h"
#include "testenvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The result is in network byte order, as inet_pton stores it. Text that cannot be parsed leaves
// the zero the structure started with.
uint32_t address(const char* psz)
{
    in_addr addr{};
    inet_pton(AF_INET, psz, &addr);
    return addr.s_addr;
}

// The name service as this test plays it: a table, switched off at will; names starting
// with "meet." wait until two lookups are under way at once.
struct NameService
{
    // Guards all the other members, since lookups can arrive from several threads while a test
    // changes or reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, uint32_t> table;
    bool bDown = false;
    int nCalls = 0;
    int nInFlight = 0;
    std::string strLastService = "unset";
    // Kept apart from strLastService because a null service is recorded there as an empty text and
    // could not be told from a real empty one.
    bool bLastServiceNull = false;
};

NameService& service()
{
    // Made on first use, which the language keeps to one thread at a time, and shared by the
    // lookup and the tests until the process ends.
    static NameService s_service;
    return s_service;
}

// Returns 0 both when the service is switched off and when the name is not in the table; the
// resolver has to treat either as no answer.
uint32_t testLookup(const char* pszHost, const char* pszService)
{
    NameService& s = service();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Counted before the switch is looked at, so a lookup that fails still shows that the service
    // was asked.
    ++s.nCalls;
    s.bLastServiceNull = pszService == nullptr;
    s.strLastService = pszService ? pszService : "";
    const std::string strHost(pszHost);
    if (strHost.rfind("meet.", 0) == 0) {
        // Raised before waiting and not lowered afterwards, so a lookup that wakes late still
        // finds two and goes on.
        ++s.nInFlight;
        s.changed.notify_all();
        // Waiting gives up the mutex, which is what lets the second lookup in. The five-second
        // limit keeps a lookup that has no partner from hanging the run.
        s.changed.wait_for(lock, std::chrono::seconds(5), [&s] { return s.nInFlight >= 2; });
    }
    if (s.bDown)
        return 0;
    const auto it = s.table.find(strHost);
    return it != s.table.end() ? it->second : 0;
}

void setServiceDown(bool bDown)
{
    std::lock_guard<std::mutex> lock(service().mutex);
    service().bDown = bDown;
}

// A second answer for the same name replaces the first one in the service, though not in the
// resolver's cache.
void answer(const std::string& strHost, const char* pszAddr)
{
    std::lock_guard<std::mutex> lock(service().mutex);
    service().table[strHost] = address(pszAddr);
}

int calls()
{
    std::lock_guard<std::mutex> lock(service().mutex);
    return service().nCalls;
}

QStringList g_debugLines;
std::mutex g_debugMutex;

// Stands in for Qt's own handler while the tests run: debug lines are collected and messages of
// other types are dropped. The mutex is there because a message can be logged from any thread.
void collectMessages(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
{
    if (type != QtDebugMsg)
        return;
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugLines << strMessage;
}

QString text(uint32_t nAddr)
{
    return QString::fromStdString(zqKtv::addressToText(nAddr));
}

} // namespace

class TestHostResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The installation's settings: one delivered name moved, one added, two bad values.
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("config")));
        QFile file(m_dir.filePath(QStringLiteral("config/installation.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[hostFallback]\n"
                   "cloud.zentrovia.example=10.9.8.7\n"
                   "extra.service.example=10.1.2.3\n"
                   "console.zentrovia.example=999.1.1.1\n"
                   "bad.example=not-an-address\n");
        file.close();
        // Makes config/installation.conf reachable by its relative path. The moved and added names
        // in fallbackTable depend on it.
        QVERIFY(QDir::setCurrent(m_dir.path()));

        zqKtv::setNameLookup(&testLookup);
        qInstallMessageHandler(&collectMessages);
    }

    void cleanupTestCase()
    {
        // Null puts back Qt's default handler here and, in the next call, the system name service.
        qInstallMessageHandler(nullptr);
        zqKtv::setNameLookup(nullptr);
    }

    // Runs first: no fallback answer has been logged in this process yet.
    void fallbackAnswerLoggedAtMostOnceInTenMinutes()
    {
        setServiceDown(true);
        const int nCallsBefore = calls();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(text(zqKtv::resolveHost("wechat.zentrovia.example", 0)), QStringLiteral("172.16.100.11"));
        // Another name within the same ten minutes adds no line either: the limit is shared by all
        // names, not kept for each. With the three lookups above this makes four calls.
        QCOMPARE(text(zqKtv::resolveHost("update.zentrovia.example", 0)), QStringLiteral("172.16.100.13"));
        // Not cached: each one asked the name service first.
        QCOMPARE(calls() - nCallsBefore, 4);
        // The whole list is compared, so any other debug message since initTestCase would make
        // this fail too.
        std::lock_guard<std::mutex> lock(g_debugMutex);
        QCOMPARE(g_debugLines,
                 QStringList{QStringLiteral("###### domain: wechat.zentrovia.example -> 172.16.100.11")});
    }

    void fallbackTable_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("expected");
        QTest::newRow("delivered") << QByteArray("kiosk.zentrovia.example") << "172.16.100.10";
        QTest::newRow("shared address") << QByteArray("adimg.zentrovia.example") << "172.16.100.12";
        QTest::newRow("last delivered") << QByteArray("time.zentrovia.example") << "172.16.100.14";
        QTest::newRow("moved by the settings") << QByteArray("cloud.zentrovia.example") << "10.9.8.7";
        QTest::newRow("added by the settings") << QByteArray("extra.service.example") << "10.1.2.3";
        QTest::newRow("bad value keeps the delivered one") << QByteArray("console.zentrovia.example") << "172.16.100.12";
        QTest::newRow("bad value adds nothing") << QByteArray("bad.example") << "0.0.0.0";
        QTest::newRow("unknown") << QByteArray("nowhere.test") << "0.0.0.0";
        QTest::newRow("case matters") << QByteArray("Cloud.Zentrovia.Example") << "0.0.0.0";
    }

    void fallbackTable()
    {
        QFETCH(QByteArray, host);
        QFETCH(QString, expected);
        // The table is asked directly first, then through resolveHost with the service off. The
        // second check needs names that are not cached yet, and a later test gets a real answer
        // for kiosk.zentrovia.example.
        QCOMPARE(text(zqKtv::fallbackAddress(host.toStdString())), expected);
        setServiceDown(true);
        QCOMPARE(text(zqKtv::resolveHost(host.constData(), 0)), expected);
    }

    void cachedNameSurvivesTheNameService()
    {
        setServiceDown(false);
        answer("media.venue.test", "10.0.0.5");
        const int nCallsBefore = calls();
        QCOMPARE(text(zqKtv::resolveHost("media.venue.test", 0)), QStringLiteral("10.0.0.5"));
        setServiceDown(true);
        QCOMPARE(text(zqKtv::resolveHost("media.venue.test", 0)), QStringLiteral("10.0.0.5"));
        // Two lookups but one call: the second was answered from the cache and did not notice that
        // the service was off.
        QCOMPARE(calls() - nCallsBefore, 1);
    }

    void unknownNameWhileDownIsZero()
    {
        setServiceDown(true);
        QCOMPARE(zqKtv::resolveHost("later.venue.test", 0), 0u);
        // The name becomes known only after the failed lookup, so a remembered zero would show in
        // the next check.
        answer("later.venue.test", "10.0.0.6");
        setServiceDown(false);
        // The failure was not cached.
        QCOMPARE(text(zqKtv::resolveHost("later.venue.test", 0)), QStringLiteral("10.0.0.6"));
    }

    void nameServiceAnswerBeatsTheTable()
    {
        setServiceDown(false);
        answer("kiosk.zentrovia.example", "10.20.30.40");
        QCOMPARE(text(zqKtv::resolveHost("kiosk.zentrovia.example", 0)), QStringLiteral("10.20.30.40"));
    }

    // Two lookups at once both go to the name service; neither falls back to the table
    // because the other one runs.
    void concurrentLookupsBothAskTheNameService()
    {
        setServiceDown(false);
        answer("meet.cloud.zentrovia.example", "10.20.30.41");
        answer("meet.other.test", "10.20.30.42");
        uint32_t nFirst = 0, nSecond = 0;
        // The "meet." names make testLookup hold each thread until the other has arrived, so the
        // two lookups overlap instead of merely following each other.
        std::thread first([&] { nFirst = zqKtv::resolveHost("meet.cloud.zentrovia.example", 0); });
        std::thread second([&] { nSecond = zqKtv::resolveHost("meet.other.test", 0); });
        // The threads write their results without a lock, so both must have ended before the
        // values are read.
        first.join();
        second.join();
        QCOMPARE(text(nFirst), QStringLiteral("10.20.30.41"));
        QCOMPARE(text(nSecond), QStringLiteral("10.20.30.42"));
        std::lock_guard<std::mutex> lock(service().mutex);
        QCOMPARE(service().nInFlight, 2);
    }

    void portIsPassedAsService()
    {
        setServiceDown(false);
        answer("port.venue.test", "10.0.0.7");
        // A second name is needed because the first is cached after its lookup, and a cached name
        // would not pass any service on.
        answer("noport.venue.test", "10.0.0.8");
        QCOMPARE(text(zqKtv::resolveHost("port.venue.test", 8080)), QStringLiteral("10.0.0.7"));
        {
            // The block ends the lock before the next resolveHost. testLookup takes the same
            // mutex, which is not recursive, so holding it here would deadlock.
            std::lock_guard<std::mutex> lock(service().mutex);
            QCOMPARE(QString::fromStdString(service().strLastService), QStringLiteral("8080"));
        }
        zqKtv::resolveHost("noport.venue.test", 0);
        std::lock_guard<std::mutex> lock(service().mutex);
        QVERIFY(service().bLastServiceNull);
    }

    void nullNameIsZero()
    {
        const int nCallsBefore = calls();
        QCOMPARE(zqKtv::resolveHost(nullptr, 80), 0u);
        // An unchanged count shows that a null name is turned away before the service is asked.
        QCOMPARE(calls(), nCallsBefore);
    }

    void neverCachesZeroOrBadText_data()
    {
        QTest::addColumn<int>("form"); // 0 number, 1 C text, 2 std::string
        QTest::addColumn<QByteArray>("value");
        // Needed because constData() of a null QByteArray still points to an empty string, so the
        // null pointer case has to be asked for separately.
        QTest::addColumn<bool>("null");
        QTest::addColumn<QString>("expected");
        // In number form the text "0" stands for a plain zero; other values are turned into an
        // address first.
        QTest::newRow("number 0") << 0 << QByteArray("0") << false << "0.0.0.0";
        QTest::newRow("number") << 0 << QByteArray("10.3.0.1") << false << "10.3.0.1";
        QTest::newRow("null text") << 1 << QByteArray() << true << "0.0.0.0";
        QTest::newRow("empty text") << 1 << QByteArray("") << false << "0.0.0.0";
        QTest::newRow("three parts") << 1 << QByteArray("1.2.3") << false << "0.0.0.0";
        QTest::newRow("octet too big") << 1 << QByteArray("256.1.1.1") << false << "0.0.0.0";
        QTest::newRow("name") << 2 << QByteArray("host.test") << false << "0.0.0.0";
        QTest::newRow("zero address") << 2 << QByteArray("0.0.0.0") << false << "0.0.0.0";
        QTest::newRow("C text") << 1 << QByteArray("10.3.0.2") << false << "10.3.0.2";
        QTest::newRow("std::string") << 2 << QByteArray("10.3.0.3") << false << "10.3.0.3";
    }

    void neverCachesZeroOrBadText()
    {
        QFETCH(int, form);
        QFETCH(QByteArray, value);
        QFETCH(bool, null);
        QFETCH(QString, expected);
        // Each row gets a host name made from its own tag, so an address cached by one row cannot
        // answer for another.
        const std::string strHost = "cached." + std::string(QTest::currentDataTag()) + ".test";
        if (form == 0)
            zqKtv::cacheHost(strHost, value == "0" ? 0u : address(value.constData()));
        else if (form == 1)
            zqKtv::cacheHost(strHost, null ? static_cast<const char*>(nullptr) : value.constData());
        else
            zqKtv::cacheHost(strHost, value.toStdString());
        setServiceDown(true);
        QCOMPARE(text(zqKtv::resolveHost(strHost.c_str(), 0)), expected);
    }

    void firstCachedAddressStaysUntilForgotten()
    {
        zqKtv::cacheHost("moving.venue.test", "10.4.0.1");
        // Does not overwrite: the lookup below still gives 10.4.0.1. A changed address needs
        // forgetHost first.
        zqKtv::cacheHost("moving.venue.test", "10.4.0.2");
        setServiceDown(true);
        QCOMPARE(text(zqKtv::resolveHost("moving.venue.test", 0)), QStringLiteral("10.4.0.1"));
        zqKtv::forgetHost("moving.venue.test");
        QCOMPARE(zqKtv::resolveHost("moving.venue.test", 0), 0u);
        answer("moving.venue.test", "10.4.0.3");
        setServiceDown(false);
        QCOMPARE(text(zqKtv::resolveHost("moving.venue.test", 0)), QStringLiteral("10.4.0.3"));
    }

    void addressToText_data()
    {
        QTest::addColumn<QByteArray>("dotted");
        QTest::newRow("zero") << QByteArray("0.0.0.0");
        QTest::newRow("loopback") << QByteArray("127.0.0.1");
        // Four different bytes make a wrong byte order visible, which the all-zero and all-ones
        // rows cannot do.
        QTest::newRow("private") << QByteArray("192.168.2.7");
        QTest::newRow("all ones") << QByteArray("255.255.255.255");
    }

    void addressToText()
    {
        QFETCH(QByteArray, dotted);
        QCOMPARE(QByteArray::fromStdString(zqKtv::addressToText(address(dotted.constData()))), dotted);
    }

    void systemNameServiceForNumericAddresses()
    {
        // Numeric names never leave the machine (and this test runs without a network).
        QCOMPARE(text(zqKtv::systemNameLookup("127.0.0.2", "80")), QStringLiteral("127.0.0.2"));
        QCOMPARE(zqKtv::systemNameLookup(nullptr, nullptr), 0u);
        // The call returns the lookup that was in use before, and null selects the system one. The
        // last line of this test puts testLookup back, and manyThreadsAtOnce relies on that.
        const zqKtv::NameLookup pTest = zqKtv::setNameLookup(nullptr);
        QVERIFY(pTest == &testLookup);
        QCOMPARE(text(zqKtv::resolveHost("127.0.0.3", 0)), QStringLiteral("127.0.0.3"));
        QVERIFY(zqKtv::setNameLookup(&testLookup) == &zqKtv::systemNameLookup);
    }

    // Lookups, cache entries and removals from many threads at once.
    void manyThreadsAtOnce()
    {
        setServiceDown(false);
        for (int i = 0; i < 8; ++i)
            answer("busy" + std::to_string(i) + ".test", "10.5.0.1");
        // The threads only count wrong answers and the check follows after all have been joined,
        // because a failed QCOMPARE inside the lambda would leave just the lambda.
        std::atomic<int> nWrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &nWrong] {
                const std::string strName = "busy" + std::to_string(t) + ".test";
                for (int i = 0; i < 300; ++i) {
                    const uint32_t nAddr = zqKtv::resolveHost(strName.c_str(), 0);
                    if (nAddr != address("10.5.0.1") && nAddr != address("10.5.0.2"))
                        ++nWrong;
                    if (i % 3 == 0)
                        zqKtv::forgetHost(strName);
                    if (i % 5 == 0)
                        zqKtv::cacheHost(strName, "10.5.0.2");
                    // All threads share this name. The service is up but does not know it, so each
                    // call goes on to the fallback table while other threads change the cache.
                    zqKtv::resolveHost("extra.service.example", 0);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(nWrong.load(), 0);
    }

private:
    // Holds the settings file and is the working directory during the run, so it must last as long
    // as the test object; its destructor removes the directory.
    QTemporaryDir m_dir;
};

ZENTRO_TEST_MAIN(TestHostResolver)
#include "tst_hostresolver.moc"
