#include "testenvironment.h"
#include "updateconfig.h"
#include "updateinfo.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& strMessage)
{
    g_messages << strMessage;
}

QJsonValue jsonValue(const QByteArray& literal)
{
    return QJsonDocument::fromJson("{\"v\":" + literal + "}").object().value("v");
}

} // namespace

// The update configuration file, its fallback and rewrite, and the server's answer.
class TestUpdateConfig : public QObject
{
    Q_OBJECT

    static void writeFile(const QString& strPath, const QByteArray& data)
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

private slots:
    void init()
    {
        g_messages.clear();
        g_previousHandler = qInstallMessageHandler(collectMessage);
    }

    void cleanup()
    {
        qInstallMessageHandler(g_previousHandler);
    }

    void unsignedValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("number") << QByteArray("7") << 7u << true;
        QTest::newRow("digits") << QByteArray("\"7\"") << 7u << true;
        QTest::newRow("largest") << QByteArray("4294967295") << 4294967295u << true;
        QTest::newRow("largest as digits") << QByteArray("\"4294967295\"") << 4294967295u << true;
        QTest::newRow("true") << QByteArray("true") << 1u << true;
        QTest::newRow("false") << QByteArray("false") << 0u << true;
        QTest::newRow("zero") << QByteArray("0") << 0u << true;
        QTest::newRow("too large") << QByteArray("4294967296") << 0u << false;
        QTest::newRow("too large as digits") << QByteArray("\"4294967296\"") << 0u << false;
        QTest::newRow("negative") << QByteArray("-1") << 0u << false;
        QTest::newRow("fraction") << QByteArray("1.5") << 0u << false;
        QTest::newRow("signed digits") << QByteArray("\"+5\"") << 0u << false;
        QTest::newRow("blanks") << QByteArray("\" 5\"") << 0u << false;
        QTest::newRow("hex") << QByteArray("\"0x10\"") << 0u << false;
        QTest::newRow("empty text") << QByteArray("\"\"") << 0u << false;
        QTest::newRow("null") << QByteArray("null") << 0u << false;
        QTest::newRow("object") << QByteArray("{}") << 0u << false;
    }

    void unsignedValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint32, value);
        QFETCH(bool, ok);
        bool bOk = !ok;
        QCOMPARE(jsonToUInt32(jsonValue(json), &bOk), value);
        QCOMPARE(bOk, ok);
    }

    void configFromJson()
    {
        const auto obj = QJsonDocument::fromJson(
            R"({"version":"12","name":"N","updateTime":"2024-01-02","url":"http://h/u?a=1",)"
            R"("silent":true,"startTime":150,"device":"D-1","other":5})").object();
        const UpdateConfig config = UpdateConfig::fromJson(obj);
        QCOMPARE(config.version, 12u);
        QCOMPARE(config.name, QStringLiteral("N"));
        QCOMPARE(config.updateTime, QStringLiteral("2024-01-02"));
        QCOMPARE(config.url, QStringLiteral("http://h/u?a=1"));
        QCOMPARE(config.silent, 1);
        QCOMPARE(config.startTime, 150u);
        QCOMPARE(config.device, QStringLiteral("D-1"));

        const UpdateConfig empty = UpdateConfig::fromJson(QJsonObject());
        QCOMPARE(empty.version, 0u);
        QCOMPARE(empty.silent, 0);
        QVERIFY(empty.url.isEmpty());
    }

    void checkAddress_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("address");
        const QString url = QStringLiteral("http://127.0.0.1:8/check?k=1");
        QTest::newRow("no device") << QString() << url;
        QTest::newRow("device 0") << QStringLiteral("0") << url;
        QTest::newRow("device") << QStringLiteral("dev-7") << url + "&device=dev-7";
        QTest::newRow("device 00") << QStringLiteral("00") << url + "&device=00";
        QTest::newRow("device with blank") << QStringLiteral("A 1") << url + "&device=A 1";
    }

    void checkAddress()
    {
        QFETCH(QString, device);
        QFETCH(QString, address);
        UpdateConfig config;
        config.url = QStringLiteral("http://127.0.0.1:8/check?k=1");
        config.device = device;
        QCOMPARE(config.checkAddress(), address);
    }

    void readWithFallback_data()
    {
        QTest::addColumn<QByteArray>("main");     // null: no "Update.conf"
        QTest::addColumn<QByteArray>("fallback"); // null: no "qrvconfiginfo.conf"
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fallbackNoted");
        const QByteArray a = R"({"url":"A","version":3})";
        const QByteArray b = R"({"url":"B","version":4})";
        QTest::newRow("valid, fallback differs") << a << b << "A" << false;
        QTest::newRow("missing") << QByteArray() << b << "B" << true;
        QTest::newRow("zero bytes") << QByteArray("") << b << "B" << true;
        QTest::newRow("starts with NUL") << QByteArray("\0{\"url\":\"A\"}", 12) << b << "B" << true;
        QTest::newRow("text ends at NUL") << QByteArray("{\"url\":\"A\"}\0garbage", 19) << b << "A" << false;
        QTest::newRow("not JSON: no fallback") << QByteArray("{url:") << b << "" << false;
        QTest::newRow("JSON array") << QByteArray("[1]") << b << "" << false;
        QTest::newRow("both missing") << QByteArray() << QByteArray() << "" << true;
    }

    void readWithFallback()
    {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, fallback);
        QFETCH(QString, url);
        QFETCH(bool, fallbackNoted);
        QTemporaryDir dir;
        if (!main.isNull())
            writeFile(dir.filePath("Update.conf"), main);
        if (!fallback.isNull())
            writeFile(dir.filePath("qrvconfiginfo.conf"), fallback);
        const QJsonObject obj = readUpdateConf(dir.path());
        QCOMPARE(obj.value("url").toString(), url);
        QCOMPARE(g_messages.join('\n').contains("qrvconfiginfo!!"), fallbackNoted);
        // The fallback is never written.
        if (fallback.isNull())
            QVERIFY(!QFile::exists(dir.filePath("qrvconfiginfo.conf")));
    }

    void rewriteHoldsStringsAndReadsBack()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Update.conf"),
                  R"({"version":3,"name":"Zentrovia","updateTime":"2020-01-01","url":"http://u/c?x=1",)"
                  R"("silent":1,"startTime":5000,"device":"D7"})");
        const UpdateConfig before = UpdateConfig::fromJson(readUpdateConf(dir.path()));
        const QJsonObject obj = before.installedObject(4294967295u, QDate(2024, 3, 5));
        QCOMPARE(obj.size(), 7);
        for (const QString& key : obj.keys())
            QVERIFY2(obj.value(key).isString(), qPrintable(key));
        QCOMPARE(obj.value("version").toString(), QStringLiteral("4294967295"));
        QCOMPARE(obj.value("updateTime").toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(obj.value("startTime").toString(), QStringLiteral("5000"));
        QCOMPARE(obj.value("silent").toString(), QStringLiteral("1"));

        QVERIFY(writeUpdateConf(dir.path(), obj));
        QFile file(dir.filePath("Update.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("\n    \"")); // indented
        const UpdateConfig after = UpdateConfig::fromJson(readUpdateConf(dir.path()));
        QCOMPARE(after.version, 4294967295u);
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.url, before.url);
        QCOMPARE(after.silent, before.silent);
        QCOMPARE(after.startTime, before.startTime);
        QCOMPARE(after.device, before.device);
        QCOMPARE(after.updateTime, QStringLiteral("2024-03-05"));
        QVERIFY(!g_messages.join('\n').contains("qrvconfiginfo!!"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Update.conf"});
    }

    void writeIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        QVERIFY(!writeUpdateConf(dir.filePath("missing"), QJsonObject{{"version", "1"}}));
        QVERIFY(g_messages.contains("write error!"));
    }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint32>("hash");
        QTest::addColumn<bool>("hasHash");
        QTest::newRow("numbers") << QByteArray(R"({"version":7,"hash":4294967295})") << 7u << 4294967295u << true;
        QTest::newRow("digit strings") << QByteArray(R"({"version":"7","hash":"4294967295"})") << 7u << 4294967295u << true;
        QTest::newRow("hash 0") << QByteArray(R"({"version":7,"hash":0})") << 7u << 0u << true;
        QTest::newRow("no hash") << QByteArray(R"({"version":7})") << 7u << 0u << false;
        QTest::newRow("hash not a number") << QByteArray(R"({"version":7,"hash":"abc"})") << 7u << 0u << false;
        QTest::newRow("hash null") << QByteArray(R"({"version":7,"hash":null})") << 7u << 0u << false;
        QTest::newRow("hash too large") << QByteArray(R"({"version":7,"hash":4294967296})") << 7u << 0u << false;
    }

    void answer()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint32, version);
        QFETCH(quint32, hash);
        QFETCH(bool, hasHash);
        QJsonObject obj = QJsonDocument::fromJson(json).object();
        obj.insert("name", "Zentrovia");
        obj.insert("comment", "c");
        obj.insert("device", "d");
        obj.insert("url", "http://u/a.zip");
        const UpdateInfo info = UpdateInfo::fromJson(obj);
        QCOMPARE(info.version, version);
        QCOMPARE(info.hash, hash);
        QCOMPARE(info.hasHash, hasHash);
        QCOMPARE(info.name, QStringLiteral("Zentrovia"));
        QCOMPARE(info.comment, QStringLiteral("c"));
        QCOMPARE(info.device, QStringLiteral("d"));
        QCOMPARE(info.url, QStringLiteral("http://u/a.zip"));
    }

    void plainFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("program") << QStringLiteral("Zentrovia") << true;
        QTest::newRow("with blank and dot") << QStringLiteral("Vostrel v2.bin") << true;
        QTest::newRow("Chinese") << QStringLiteral("程序") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("parent") << QStringLiteral("../Zentrovia") << false;
        QTest::newRow("folder") << QStringLiteral("bin/Zentrovia") << false;
        QTest::newRow("absolute") << QStringLiteral("/bin/sh") << false;
        QTest::newRow("backslash") << QStringLiteral("..\\x.exe") << false;
        QTest::newRow("backslash only") << QStringLiteral("a\\b") << false;
        QTest::newRow("NUL") << QString::fromUtf8("Zen\0x", 5) << false;
    }

    void plainFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(UpdateInfo::isPlainFileName(name), plain);
    }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:80/update.zip") << true;
        QTest::newRow("https") << QStringLiteral("https://updates.example/u.zip?v=2") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://updates.example/u.zip") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("resource") << QStringLiteral("qrc:/qml/main.qml") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://h/u.zip") << false;
        QTest::newRow("no host") << QStringLiteral("http:///u.zip") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void downloadAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(UpdateInfo::isDownloadAddress(url), ok);
    }
};

ZENTRO_TEST_MAIN(TestUpdateConfig)

#include "tst_updateconfig.moc"
