/*
 * Drives a CloudSimulator over real HTTP and HTTPS with QHttpClient and checks its answers, its
 * log, the requests it records and the files it stores. One simulator listens from initTestCase()
 * to cleanupTestCase(), while init() rewrites the venue files and loads them again, so a test may
 * rename and drop templates freely. Most tests build an address, pass it to get() or post(), which
 * wait in send() for the client's report, and compare the Reply with the literals of writeVenue();
 * changing a literal there means following it through the expected ids, counts and texts below.
 * Tests that switch on refusals, delays or another song order switch them off again themselves.
 */
#include "cloudsimulator.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a request came to. bOk alone cannot tell a refusal from silence, as it is false in both
// cases; the refusal tests therefore check bReported first.
struct Reply
{
    bool bReported = false;
    bool bOk = false;
    QByteArray body;

    // A body that is not a JSON object gives an empty object here, so a missing member then reads
    // as an empty text, 0 or an empty array. A test that expects such a value has to check the
    // member's presence or type as well.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// nId joins the two parts of a song's number: codeEx in the upper 32 bits and code in the lower.
// Code 5 with codeEx 1 is 4294967301.
struct Song
{
    qint64 nId;
    QString strName;
    QString strSinger;
    QString strVersion;
};

// Reads the item-list answer the way the program does: items behind the "data" marker,
// each running from "item":" to the next quote-brace, fields split at "|".
QList<Song> parseItemList(const QByteArray& body)
{
    QList<Song> songs;
    const QByteArray marker = "\"data\":[\n";
    int nAt = body.indexOf(marker);
    // The newline after the bracket belongs to the marker, so the same JSON in compact form reads
    // as no songs. Callers cannot tell that from an empty list and have to compare the songs they
    // expect.
    if (nAt < 0)
        return songs;
    nAt += marker.size();
    const QByteArray itemStart = "\"item\":\"";
    for (;;) {
        const int nItem = body.indexOf(itemStart, nAt);
        if (nItem < 0)
            break;
        // The first quote-brace ends the item, wherever it comes from. This works only while song
        // texts hold no plain quote before a brace.
        const int nEnd = body.indexOf("\"}", nItem);
        if (nEnd < 0)
            break;
        const QStringList fields = QString::fromUtf8(body.mid(nItem + itemStart.size(),
                                                              nEnd - nItem - itemStart.size()))
                                       .split(QLatin1Char('|'));
        // Field 0 is the lower half of the number and field 1 the upper: "5|1|..." gives 1 << 32 |
        // 5. The cast comes before the shift because a 32-bit value cannot be shifted by 32.
        // value() yields an empty text for a field that is not there, which turns into 0 or an
        // empty name instead of an out-of-range access.
        songs.append({qint64(fields.value(1).toUInt()) << 32 | fields.value(0).toUInt(),
                      fields.value(2), fields.value(3), fields.value(4)});
        // The list goes on only when a comma follows the brace directly. At the end of the body
        // mid() returns nothing, which ends the loop too.
        if (body.mid(nEnd + 2, 1) != ",")
            break;
        nAt = nEnd + 2;
    }
    return songs;
}

// insert() replaces, so if a key is given twice the last value stays.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    QJsonObject o;
    for (const auto& member : members)
        o.insert(member.first, member.second);
    return o;
}

// Builds a template as the data files hold it, with the settings inside "params". Uploads and
// get_param answers are flat instead: there the settings stand beside "id" and "name", so this
// helper does not fit them.
QJsonObject tmpl(int nId, const QString& strName, const QJsonObject& params, int nReadOnly = 0,
                 const QString& strComment = QString())
{
    return object({{"id", nId}, {"name", strName}, {"comment", strComment}, {"readonly", nReadOnly},
                   {"params", params}});
}

// QVERIFY returns from the function it stands in without a value, which is why this helper is
// void. The file is closed at the end of the scope, so its contents are on disk before a load()
// that follows.
void writeJson(const QString& strPath, const QJsonObject& root)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

// JSON numbers are doubles, which hold whole numbers exactly up to 2^53. The 64-bit result matters
// in songPages(), where codeEx is shifted by 32 bits. A text or a missing member gives 0.
qint64 whole(const QJsonValue& value)
{
    return qint64(value.toDouble());
}

// Holds an ampersand, an equals sign, a percent sign, a space and a plus, which all mean something
// in a query string. It has to be percent-encoded for an address; otherwise the ampersand would
// cut it short and start a new parameter.
const char* const kPassword = "p&ss=w%rd 1+2";
const int kClub = 4711;
// The second venue, in a sub-folder: its template ids repeat the first venue's.
const int kSecondClub = 4800;

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each test and
// before each row of a test that has data. A slot whose name ends in _data only fills the table
// for the slot it is named after. The helpers stand under plain "private" so that they are not run
// as tests.
class TestCloudSimulator : public QObject
{
    Q_OBJECT

private:
    // Turns the client's signal into a plain return value. start receives a new client, begins the
    // request on it and tells whether that worked; if not, the Reply comes back untouched, with
    // bReported false.
    Reply send(const std::function<bool(QHttpClient*)>& start)
    {
        Reply reply;
        QHttpClient* pClient = QHttpClient::create(0, this);
        connect(pClient, &QHttpClient::downloadCompleted, this, [&reply](bool bOk, QHttpClient* p) {
            reply.bReported = true;
            reply.bOk = bOk;
            p->readAll(reply.body);
        });
        if (!start(pClient))
            return reply;
        // qWaitFor() keeps the event loop running, which the report needs in order to arrive.
        // After 15 seconds without one the test goes on with bReported false, so a test of a
        // refusal fails there and does not take silence for a refusal.
        if (!QTest::qWaitFor([&reply] { return reply.bReported; }, 15000))
            qWarning("no report");
        return reply;
    }

    Reply get(const QString& strUrl)
    {
        return send([strUrl](QHttpClient* c) { return c->get(QUrl(strUrl), 0, 0, 10000); });
    }

    // The lambda keeps its own copy of the body and lives until send() returns, so the pointer
    // given to the client stays valid while the answer is awaited. pszType is only a pointer: the
    // caller has to keep its text alive for the length of the call.
    Reply post(const QString& strUrl, const QByteArray& body,
               const char* pszType = "application/json; charset=utf-8")
    {
        return send([strUrl, body, pszType](QHttpClient* c) {
            return c->post(QUrl(strUrl), body.constData(), body.size(), pszType, 12000);
        });
    }

    // The base already ends in a slash, so paths are given without a leading one.
    QString cloud(const QString& strPath) const { return m_sim.cloudBase() + strPath; }

    // Reads one template of the first venue; the club is fixed to kClub. A refusal gives an empty
    // object, which the tests also use as the sign that a template is gone.
    QJsonObject param(const QString& strModule, qint64 nId)
    {
        const Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=get_param&module=%1&clubid=%2&id=%3")
                                          .arg(strModule).arg(kClub).arg(nId)));
        return reply.bOk ? reply.json() : QJsonObject();
    }

    QString setParamUrl(const QString& strModule, int nClub = kClub) const
    {
        return cloud(QStringLiteral("deviceconfig.html?method=set_param&module=%1&clubid=%2").arg(strModule).arg(nClub));
    }

    // The module is named twice in an upload, here in the body and once more in the address by
    // setParamUrl(). The two have to agree, or the simulator refuses the upload.
    static QByteArray upload(const QString& strModule, const QJsonArray& data)
    {
        return QJsonDocument(object({{"query", "setTemplate"}, {"module", strModule}, {"data", data}}))
            .toJson(QJsonDocument::Indented);
    }

    // Lists a module as "id:name" in the order of the init answer, so comparing the list checks
    // order as well as content. It sends an init request of its own, which is recorded by the
    // simulator and is subject to any refusal or delay set at that moment.
    QStringList names(const QString& strModule)
    {
        const Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=init&clubid=%1").arg(kClub)));
        QStringList list;
        for (const QJsonValue& entry : reply.json().value(strModule).toArray())
            list << QStringLiteral("%1:%2").arg(whole(entry.toObject().value("id")))
                        .arg(entry.toObject().value("name").toString());
        return list;
    }

    // A small venue: two serial ports, a touch screen, three controllers (one read-only),
    // a spotlight, no effector file, five boxes of three models (one offline), five songs.
    void writeVenue()
    {
        const QString strDir = m_dir.path();
        // Removing the whole folder first takes away files that uploads changed and extra venue
        // folders that a failed test left behind. A venue.json left in a sub-folder would
        // otherwise be loaded as one more venue.
        QDir(strDir).removeRecursively();
        QVERIFY(QDir().mkpath(strDir));
        // The user's entry holds the hashed password, so m_strPasswordRecord has to be filled
        // before the first call of this function. The tab in the real name is there to be carried
        // through JSON unchanged.
        writeJson(strDir + "/venue.json",
                  object({{"clubInfoId", kClub}, {"clubName", "测试店"}, {"language", "EN"},
                          {"lightList", QJsonArray{object({{"name", "顶灯"}}), object({{"name", "灯带"}})}},
                          {"users", QJsonArray{object({{"user", "tech"},
                                                       {"password", m_strPasswordRecord},
                                                       {"realName", "赵工\tdevelopment"}})}}}));
        // Parity is stored as a character code: 78 is N and 69 is E. Together with the other
        // values, template 11 reads "9600 8N1" and template 12 "4800 8E1" in the answers that show
        // a serial port.
        writeJson(strDir + "/serialPort.json", object({{"templates", QJsonArray{
            tmpl(11, "S9600", object({{"speed", 9600}, {"data", 8}, {"stop", 1}, {"parity", 78}})),
            tmpl(12, "S4800E", object({{"speed", 4800}, {"data", 8}, {"stop", 1}, {"parity", 69}}))}}}));
        // serialTempId refers to a template of serialPort.json by id, and answers give that
        // template's name. Here 11 leads to S9600; among the controllers below, 31 leads to S4800E
        // and 33 has 0, which stands for no serial port.
        writeJson(strDir + "/touchScreen.json", object({{"templates", QJsonArray{
            tmpl(21, "T1", object({{"serialTempId", 11}, {"leadTag", "AA55"}, {"crcIndex", 9}}))}}}));
        writeJson(strDir + "/controller.json", object({{"templates", QJsonArray{
            tmpl(31, "C1", object({{"serialTempId", 12}, {"musicVolume", "a|b"}})),
            tmpl(32, "C-ro", object({{"serialTempId", 11}, {"recv", "r"}}), 1),
            tmpl(33, "C3", object({{"serialTempId", 0}}))}}}));
        writeJson(strDir + "/spotlight.json", object({{"templates", QJsonArray{
            tmpl(41, "L1", object({{"style", "主灯=1|灯带=2"}}))}}}));
        // The boxes differ only in id, room, model and comment. They share one set of template
        // references, with 0 for the effector because this venue has none.
        auto box = [](qint64 nId, const QString& strRoom, const QString& strModel, const QString& strComment) {
            QJsonObject o = object({{"id", double(nId)}, {"name", strRoom}, {"comment", strComment}});
            o.insert("params", object({{"mac", "24:59:0B:00:00:01"}, {"stbType", strModel},
                                       {"settings", "volumeMax=90^uiStyle=3"},
                                       {"touchTemplateId", 21}, {"controllerTemplateId", 31},
                                       {"effectorTemplateId", 0}, {"lightTemplateId", 41},
                                       {"touchPort", "COM2"}, {"upgradeLevel", "1"}}));
            return o;
        };
        // The counts in the command and reset tests rest on this list. Box 700000003 has the
        // comment for offline, so a command to the whole venue reaches four of the five boxes, and
        // a reset of the three MB-B2-Q9 boxes counts two.
        writeJson(strDir + "/setTopBox.json", object({{"templates", QJsonArray{
            box(600000001, "101", "MA-A1-Q9", "10.0.0.11|V5.2|2T"),
            box(700000002, "201", "MB-B2-Q9", "10.0.0.21|V3.8|2T"),
            box(700000003, "202", "MB-B2-Q9", "离线"),
            box(700000004, "203", "MB-B2-Q9", "10.0.0.23|V3.8|4T"),
            box(800000005, "301", "MC-C3-Q9", "10.0.0.31|V2.4|1T")}}}));
        auto song = [](int nCode, int nCodeEx, const QString& strName, const QString& strSinger,
                       const QString& strVersion, const QString& strSpell) {
            return object({{"code", nCode}, {"codeEx", nCodeEx}, {"songName", strName},
                           {"singerName", strSinger}, {"version", strVersion}, {"spell", strSpell}});
        };
        // The second venue: user "night", serial port 11 and spotlight 41 of its own, one box.
        QVERIFY(QDir().mkpath(strDir + "/second"));
        writeJson(strDir + "/second/venue.json",
                  object({{"clubInfoId", kSecondClub}, {"clubName", "夜色店"},
                          {"users", QJsonArray{object({{"user", "night"},
                                                       {"password", m_strPasswordRecord},
                                                       {"realName", "钱工"}})}}}));
        // Id 11 and, below, id 41 are taken on purpose: the first venue uses them with other
        // contents, so a lookup that ignored the club would return the wrong name or style.
        writeJson(strDir + "/second/serialPort.json", object({{"templates", QJsonArray{
            tmpl(11, "N19200", object({{"speed", 19200}, {"data", 8}, {"stop", 1}, {"parity", 78}}))}}}));
        writeJson(strDir + "/second/spotlight.json", object({{"templates", QJsonArray{
            tmpl(41, "N-L1", object({{"style", "顶灯=2"}}))}}}));
        writeJson(strDir + "/second/setTopBox.json", object({{"templates", QJsonArray{
            box(900000001, "N1", "MA-A1-Q9", "10.0.1.11|V5.2|2T")}}}));
        // Song 5 is the one with a codeEx, so its full number exceeds 32 bits and shows whether
        // both halves are kept. Song 6 has bars and quotes in its texts, the very characters that
        // separate fields and end items in the item list.
        writeJson(strDir + "/songs.json", object({{"songs", QJsonArray{
            song(1, 0, "后来", "刘若英", "MTV", "HL"),
            song(2, 0, "晴天", "周杰伦", "MTV", "QT"),
            song(3, 0, "稻香", "周杰伦", "演唱会", "DX"),
            song(5, 1, "海阔天空", "Beyond", "MTV", "HKTK"),
            song(6, 0, "A|B \"live\"", "X|Y", "MTV", "AB")}}}));
    }

    // Members are destroyed in reverse order, so the simulator goes first, while its data folder
    // and the certificate authority still exist. Keep m_sim last.
    TestCa m_ca;
    QTemporaryDir m_dir;
    // The hash of kPassword, made once in initTestCase() and written into both venues by
    // writeVenue().
    QString m_strPasswordRecord;
    CloudSimulator m_sim;

private slots:
    // The steps depend on one another: the password record goes into the venue files, the files
    // have to exist before load(), and the simulator needs its data before it starts to answer.
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        // The simulator is started with this authority, so the process has to trust it before the
        // first HTTPS request is made.
        m_ca.trustInProcess();
        m_strPasswordRecord = CloudVenue::hashPassword(QString::fromUtf8(kPassword), 1000);
        writeVenue();
        QVERIFY2(m_sim.load(m_dir.path()), qPrintable(m_sim.errorString()));
        CloudSimulator::Ports ports;
        // Only the media port is set here. The cloud and WeChat ports keep the defaults of Ports,
        // and the comparisons below pin all three, since several tests write the port numbers into
        // their addresses.
        ports.nMedia = CloudPorts::kMedia;
        QVERIFY2(m_sim.start(m_ca, ports), qPrintable(m_sim.errorString()));
        QCOMPARE(m_sim.cloudPort(), quint16(11443));
        QCOMPARE(m_sim.wechatPort(), quint16(443));
        QCOMPARE(m_sim.mediaPort(), quint16(12080));
        QCOMPARE(m_sim.wechatBase(), QStringLiteral("https://localhost/wechat/"));
    }

    // Every test starts from the venue as written: uploads change it.
    void init()
    {
        // The running simulator takes in the new files through load(); it is not stopped, so ports
        // and addresses stay the same for the whole run.
        writeVenue();
        QVERIFY2(m_sim.load(m_dir.path()), qPrintable(m_sim.errorString()));
        // Forgets requests, commands and factory resets, so tests can compare absolute counts. The
        // log tests do not rely on this and read their lines from the end of the log.
        m_sim.clearRequests();
    }

    void cleanupTestCase()
    {
        m_sim.stop();
        QHttpClient::clearNetworkManagers();
    }

    void initListsTheVenue()
    {
        const Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=init&clubid=4711")));
        QVERIFY(reply.bOk);
        const QJsonObject o = reply.json();
        QCOMPARE(o.value("query").toString(), QStringLiteral("deviceTemplates"));
        // Each module has to be present as an array even when the venue has no file for it. The
        // effector is that case: it gives an empty array and not a missing member.
        for (const QString& strModule : CloudVenue::moduleIds())
            QVERIFY2(o.value(strModule).isArray(), qPrintable(strModule));
        QCOMPARE(o.value("effector").toArray().size(), 0);
        QCOMPARE(names("controller"), (QStringList{"31:C1", "32:C-ro", "33:C3"}));
        const QJsonArray controllers = o.value("controller").toArray();
        QCOMPARE(controllers.at(1).toObject().value("readonly").toInt(), 1);
        QCOMPARE(controllers.at(0).toObject().value("readonly").toInt(), 0);
        // In the list a box carries its model as "type", while the data file keeps it as "stbType"
        // within "params".
        const QJsonObject box = o.value("setTopBox").toArray().at(2).toObject();
        QCOMPARE(whole(box.value("id")), qint64(700000003));
        QCOMPARE(box.value("name").toString(), QStringLiteral("202"));
        QCOMPARE(box.value("comment").toString(), QStringLiteral("离线"));
        QCOMPARE(box.value("type").toString(), QStringLiteral("MB-B2-Q9"));
        QCOMPARE(o.value("clubName").toString(), QStringLiteral("测试店"));
        QCOMPARE(o.value("lightList").toArray().at(1).toObject().value("name").toString(), QStringLiteral("灯带"));
        QCOMPARE(o.value("language").toString(), QStringLiteral("EN"));
        // These two members belong to the login answer alone. loginAccepted() checks that they are
        // there.
        QVERIFY(!o.contains("userRealName"));
        QVERIFY(!o.contains("clubInfoId"));
    }

    // The club has to be a whole number that names a loaded venue, so "47x" is refused and not
    // read as 47. The posted row has a valid address, which leaves the HTTP method as the only
    // reason for its refusal.
    void initRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("post");
        QTest::newRow("another club") << "deviceconfig.html?method=init&clubid=4712" << false;
        QTest::newRow("no club") << "deviceconfig.html?method=init" << false;
        QTest::newRow("club not a number") << "deviceconfig.html?method=init&clubid=47x" << false;
        QTest::newRow("posted") << "deviceconfig.html?method=init&clubid=4711" << true;
        QTest::newRow("unknown method") << "deviceconfig.html?method=dump&clubid=4711" << false;
    }

    void initRefusals()
    {
        QFETCH(QString, path);
        QFETCH(bool, post);
        // The fetched variable post hides the method of that name, hence "this->".
        const Reply reply = post ? this->post(cloud(path), "{}") : get(cloud(path));
        QVERIFY(reply.bReported);
        QVERIFY(!reply.bOk);
    }

    // The account is optional: an empty one and 0 both count as none. The box in the second row is
    // the offline one, so a login does not need its box to be online.
    void loginAccepted_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("no account") << "";
        QTest::newRow("box account") << "700000003";
        QTest::newRow("zero") << "0";
    }

    void loginAccepted()
    {
        QFETCH(QString, account);
        // All three values go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, an encoded character such as %26 in the password would itself be
        // taken for a place marker by the next call.
        const Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=login&user=%1&password=%2&account=%3")
                                          .arg("tech", QString::fromLatin1(QUrl::toPercentEncoding(kPassword)),
                                               account)));
        QVERIFY(reply.bOk);
        const QJsonObject o = reply.json();
        QCOMPARE(o.value("query").toString(), QStringLiteral("deviceTemplates"));
        QCOMPARE(o.value("userRealName").toString(), QStringLiteral("赵工\tdevelopment"));
        QCOMPARE(o.value("clubInfoId").toInt(), kClub);
        QCOMPARE(o.value("setTopBox").toArray().size(), 5);
        QCOMPARE(o.value("clubName").toString(), QStringLiteral("测试店"));
        QVERIFY(!o.contains("errMsg"));
    }

    // An unknown user gets the same text as a wrong password, so the answer does not tell which of
    // the two was wrong. The stored record is tried as a password because it has to be hashed like
    // any other input and then fail to match. The account is judged separately: with the right
    // user and password, an account that is no box of the venue gets a text of its own.
    void loginRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("errMsg");
        const QString strRight = QString::fromUtf8(kPassword);
        QTest::newRow("wrong password") << "tech" << "p&ss=w%rd 1+3" << "" << "用户名或密码错误";
        QTest::newRow("empty password") << "tech" << "" << "" << "用户名或密码错误";
        QTest::newRow("unknown user") << "tec" << strRight << "" << "用户名或密码错误";
        QTest::newRow("record as password") << "tech" << m_strPasswordRecord << "" << "用户名或密码错误";
        QTest::newRow("unknown account") << "tech" << strRight << "699999999" << "云账号不存在";
        QTest::newRow("account not a number") << "tech" << strRight << "24:59:0b" << "云账号不存在";
    }

    void loginRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, account);
        QFETCH(QString, errMsg);
        const Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=login&user=%1&password=%2&account=%3")
                                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(user)),
                                               QString::fromLatin1(QUrl::toPercentEncoding(password)),
                                               QString::fromLatin1(QUrl::toPercentEncoding(account)))));
        // The refusal is an answer, not an HTTP error: the program shows its text.
        QVERIFY(reply.bOk);
        const QJsonObject o = reply.json();
        QCOMPARE(o.value("query").toString(), QStringLiteral("login"));
        QCOMPARE(o.value("errMsg").toString(), errMsg);
        // A refused login still arrives as a successful request, so this is where it shows that no
        // venue data came along with the error text.
        QVERIFY(!o.contains("setTopBox"));
        QVERIFY(!o.contains("userRealName"));
    }

    // The second venue of the data folder: its login gives its club, and every page serves
    // and stores the venue the club id names, though the two venues share template ids.
    void secondVenueIsServedApart()
    {
        Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=login&user=night&password=%1&account=900000001")
                                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(kPassword)))));
        QVERIFY(reply.bOk);
        QCOMPARE(reply.json().value("clubInfoId").toInt(), kSecondClub);
        QCOMPARE(reply.json().value("clubName").toString(), QStringLiteral("夜色店"));
        QCOMPARE(reply.json().value("spotlight").toArray().size(), 1);
        // A box of the other venue is not the login's.
        reply = get(cloud(QStringLiteral("deviceconfig.html?method=login&user=night&password=%1&account=600000001")
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(kPassword)))));
        QCOMPARE(reply.json().value("errMsg").toString(), QStringLiteral("云账号不存在"));

        reply = get(cloud(QStringLiteral("deviceconfig.html?method=init&clubid=%1").arg(kSecondClub)));
        QVERIFY(reply.bOk);
        QCOMPARE(reply.json().value("serialPort").toArray().at(0).toObject().value("name").toString(),
                 QStringLiteral("N19200"));
        // param() is tied to the first venue, so this variant takes the club. Both venues have a
        // spotlight 41, and only the club in the address tells them apart.
        auto paramOf = [this](int nClub, const QString& strModule, int nId) {
            return get(cloud(QStringLiteral("deviceconfig.html?method=get_param&module=%1&clubid=%2&id=%3")
                                 .arg(strModule).arg(nClub).arg(nId))).json();
        };
        QCOMPARE(paramOf(kSecondClub, "spotlight", 41).value("style").toString(), QStringLiteral("顶灯=2"));
        QCOMPARE(paramOf(kClub, "spotlight", 41).value("style").toString(), QStringLiteral("主灯=1|灯带=2"));

        // Uploads carry ids as text, "41", while the data files and the answers have them as
        // numbers.
        QVERIFY(post(setParamUrl("spotlight", kSecondClub),
                     upload("spotlight", QJsonArray{object({{"id", "41"}, {"name", "N-L1"}, {"style", "顶灯=1"}})})).bOk);
        QCOMPARE(paramOf(kSecondClub, "spotlight", 41).value("style").toString(), QStringLiteral("顶灯=1"));
        QCOMPARE(paramOf(kClub, "spotlight", 41).value("style").toString(), QStringLiteral("主灯=1|灯带=2"));
        // Besides the answers, the simulator's own data is looked at: venue() with a club gives
        // that venue, and without one it gives the first.
        QCOMPARE(m_sim.venue(kSecondClub).templateParam("spotlight", 41).value("style").toString(), QStringLiteral("顶灯=1"));
        QCOMPARE(m_sim.venue().clubId(), kClub);
        QCOMPARE(m_sim.venues().size(), 2);

        // Commands reach the venue named, and a box wherever it is.
        reply = get(cloud(QStringLiteral("remote_command.html?clubInfoId=%1&cmd=stb_reset&param=reboot").arg(kSecondClub)));
        // The second venue has a single box, which is online, so the count is 1. The next command
        // names no club at all; the box is found by its account.
        QCOMPARE(reply.json().value("count").toInt(), 1);
        QVERIFY(get(m_sim.kioskBase() + QStringLiteral("remote_command.html?method=set&account=900000001&cmd=roomControl&param=open")).bOk);
    }

    // Two venues of one data folder may share neither a club id nor a user.
    void venuesMayNotShareClubsOrUsers_data()
    {
        // Each row clashes in one point only. The second has the unused club 4900, so the user
        // name is the sole reason for the refusal, and the expected message tells the two checks
        // apart.
        QTest::addColumn<QJsonObject>("venue");
        QTest::addColumn<QString>("error");
        QTest::newRow("same club") << object({{"clubInfoId", kClub}, {"clubName", "X"}}) << "club 4711 is served twice";
        QTest::newRow("same user") << object({{"clubInfoId", 4900}, {"users", QJsonArray{object({{"user", "tech"}})}}})
                                   << "user \"tech\" belongs to two venues";
    }

    void venuesMayNotShareClubsOrUsers()
    {
        QFETCH(QJsonObject, venue);
        QFETCH(QString, error);
        QVERIFY(QDir().mkpath(m_dir.filePath("third")));
        writeJson(m_dir.filePath("third/venue.json"), venue);
        // A second simulator only loads the folder and is not started, so it does not compete for
        // the ports, and the running one keeps its data.
        CloudSimulator simulator;
        QVERIFY(!simulator.load(m_dir.path()));
        QVERIFY2(simulator.errorString().contains(error), qPrintable(simulator.errorString()));
        QVERIFY(QDir(m_dir.filePath("third")).removeRecursively());
    }

    void logHasOneMaskedLinePerRequest()
    {
        // The encoded form is what travels in the address. The two logins place the password
        // differently, once in lower case and once as "Password" between other parameters, so
        // masking may depend neither on case nor on position.
        const QByteArray encoded = QUrl::toPercentEncoding(kPassword);
        get(cloud(QStringLiteral("deviceconfig.html?method=login&user=tech&password=%1&account=")
                      .arg(QString::fromLatin1(encoded))));
        get(cloud(QStringLiteral("deviceconfig.html?method=login&account=&Password=%1&user=tech")
                      .arg(QString::fromLatin1(encoded))));
        get(cloud(QStringLiteral("deviceconfig.html?method=init&clubid=4711")));
        // The simulator answers on threads of its own, so the test waits until all three requests
        // are recorded before it reads the log.
        QVERIFY(m_sim.waitForRequests(3));
        const QStringList lines = m_sim.logLines().mid(m_sim.logLines().size() - 3);
        QCOMPARE(lines.size(), 3);
        for (const QString& strLine : lines) {
            QVERIFY(!strLine.contains(QLatin1Char('\n')));
            // The password is looked for in its encoded form and then in two pieces of the plain
            // text, so that a log line that decodes the address first, or masks only up to the
            // equals sign within the password, would fail as well.
            QVERIFY2(!strLine.contains(QString::fromLatin1(encoded)), qPrintable(strLine));
            QVERIFY2(!strLine.contains(QStringLiteral("w%rd")), qPrintable(strLine));
            QVERIFY2(!strLine.contains(QStringLiteral("ss=w")), qPrintable(strLine));
        }
        QVERIFY2(lines[0].contains(QStringLiteral("GET /zqcloud/deviceconfig.html?method=login&user=tech&password=***&account= -> 200")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("&Password=***&")), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(QStringLiteral(":11443 GET /zqcloud/deviceconfig.html?method=init&clubid=4711 -> 200")),
                 qPrintable(lines[2]));
    }

    void logKeepsTheTargetAsSent()
    {
        // The value %251%2C%252 decodes to "%1,%2". The log has to show both: the target exactly
        // as it was sent, and the decoded text in the note behind the status. Texts with percent
        // signs and digits also show up a log line that is built with one arg() call after
        // another.
        const QString strTarget = QStringLiteral("/kiosk/remote_command.html?method=set&account=700000002"
                                                 "&cmd=messageBox&param=%251%2C%252");
        QVERIFY(get(QStringLiteral("https://localhost:11443") + strTarget).bOk);
        // The encoded comma is decoded before the ids are split, so "1%2C2" asks for songs 1 and 2
        // and the note counts two, while the log keeps %2C.
        QVERIFY(get(QStringLiteral("https://localhost/wechat/code2info.html?id=1%2C2")).bOk);
        const QStringList lines = m_sim.logLines().mid(m_sim.logLines().size() - 2);
        QVERIFY2(lines[0].contains(QStringLiteral(" :11443 GET ") + strTarget
                                   + QStringLiteral(" -> 200 messageBox(%1,%2) to box 700000002")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(" :443 GET /wechat/code2info.html?id=1%2C2 -> 200 song information: 2 songs")),
                 qPrintable(lines[1]));
    }

    // A value is masked when its parameter's decoded name contains "password" in any case: %77 is
    // w, so "pass%77ord" counts, and "systemPassword" does too, whereas "pwd" is left alone. The
    // name stays as it was sent. An empty value and a name without an equals sign both come out as
    // "=***", so the log does not show whether a value was given.
    void maskedTarget_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("masked");
        QTest::newRow("no query") << QByteArray("/a/b.html") << QByteArray("/a/b.html");
        QTest::newRow("password") << QByteArray("/x?user=u&password=se%26cret&account=1")
                                  << QByteArray("/x?user=u&password=***&account=1");
        QTest::newRow("empty value") << QByteArray("/x?password=") << QByteArray("/x?password=***");
        QTest::newRow("no value") << QByteArray("/x?password&a=1") << QByteArray("/x?password=***&a=1");
        QTest::newRow("encoded name") << QByteArray("/x?pass%77ord=abc") << QByteArray("/x?pass%77ord=***");
        QTest::newRow("other name") << QByteArray("/x?systemPassword=1&pwd=2")
                                    << QByteArray("/x?systemPassword=***&pwd=2");
    }

    void maskedTarget()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, masked);
        QCOMPARE(CloudSimulator::maskedTarget(target), masked);
    }

    // Several keys are not stored under these names but looked up through a reference. Touch
    // screen 21 has serialTempId 11, which gives serialPort "S9600" and serial "9600 8N1"; box
    // 600000001 has touchTemplateId 21, which gives touchTemplate "T1". A reference of 0 gives an
    // empty text, as for controller 33 and the effector of the box.
    void getParam_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("touch screen serial name") << "touchScreen" << qint64(21) << "T1" << "serialPort" << QJsonValue("S9600");
        QTest::newRow("touch screen serial hint") << "touchScreen" << qint64(21) << "T1" << "serial" << QJsonValue("9600 8N1");
        QTest::newRow("touch screen lead tag") << "touchScreen" << qint64(21) << "T1" << "leadTag" << QJsonValue("AA55");
        QTest::newRow("touch screen number") << "touchScreen" << qint64(21) << "T1" << "crcIndex" << QJsonValue(9);
        QTest::newRow("controller joined") << "controller" << qint64(31) << "C1" << "musicVolume" << QJsonValue("a|b");
        QTest::newRow("controller serial") << "controller" << qint64(31) << "C1" << "serialPort" << QJsonValue("S4800E");
        QTest::newRow("no serial template") << "controller" << qint64(33) << "C3" << "serialPort" << QJsonValue("");
        QTest::newRow("serial port parity") << "serialPort" << qint64(12) << "S4800E" << "parity" << QJsonValue(69);
        QTest::newRow("spotlight style") << "spotlight" << qint64(41) << "L1" << "style" << QJsonValue("主灯=1|灯带=2");
        QTest::newRow("box model") << "setTopBox" << qint64(700000002) << "201" << "stbType" << QJsonValue("MB-B2-Q9");
        QTest::newRow("box account") << "setTopBox" << qint64(700000002) << "201" << "id" << QJsonValue(700000002);
        QTest::newRow("box settings") << "setTopBox" << qint64(600000001) << "101" << "settings" << QJsonValue("volumeMax=90^uiStyle=3");
        QTest::newRow("box touch template") << "setTopBox" << qint64(600000001) << "101" << "touchTemplate" << QJsonValue("T1");
        QTest::newRow("box controller template") << "setTopBox" << qint64(600000001) << "101" << "controllerTemplate" << QJsonValue("C1");
        QTest::newRow("box without effector") << "setTopBox" << qint64(600000001) << "101" << "effectorTemplate" << QJsonValue("");
        QTest::newRow("box light template") << "setTopBox" << qint64(600000001) << "101" << "lightTemplate" << QJsonValue("L1");
        QTest::newRow("box upgrade level") << "setTopBox" << qint64(600000001) << "101" << "upgradeLevel" << QJsonValue("1");
    }

    void getParam()
    {
        QFETCH(QString, module);
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const QJsonObject o = param(module, id);
        QCOMPARE(o.value("query").toString(), QStringLiteral("templateParam"));
        QCOMPARE(o.value("name").toString(), name);
        QCOMPARE(o.value(key), value);
    }

    // Ids are looked up within the module named: 21 exists, but as a touch screen, so asking for
    // it as a controller is refused. An id of 0 and a missing id are refused alike.
    void getParamRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("unknown id") << "module=controller&clubid=4711&id=34";
        QTest::newRow("id of another module") << "module=controller&clubid=4711&id=21";
        QTest::newRow("id 0") << "module=controller&clubid=4711&id=0";
        QTest::newRow("no id") << "module=controller&clubid=4711";
        QTest::newRow("unknown module") << "module=lights&clubid=4711&id=41";
        QTest::newRow("another club") << "module=controller&clubid=4712&id=31";
    }

    void getParamRefusals()
    {
        QFETCH(QString, query);
        const Reply reply = get(cloud(QStringLiteral("deviceconfig.html?method=get_param&") + query));
        QVERIFY(reply.bReported);
        QVERIFY(!reply.bOk);
    }

    // Both rows send the same JSON. The type of the second does not fit the body, yet the
    // simulator has to accept it, since a retry of an upload arrives that way.
    void setParamIsStoredAndReadBack_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("first attempt") << QByteArray("application/json; charset=utf-8");
        QTest::newRow("retry") << QByteArray("text/html; charset=utf-8");
    }

    void setParamIsStoredAndReadBack()
    {
        QFETCH(QByteArray, contentType);
        // The empty leadTag is a value, not an omission: it replaces AA55. The new serialTempId 12
        // also changes what is derived from it, so the answer goes from "9600 8N1" to "4800 8E1".
        const QByteArray body = upload("touchScreen", QJsonArray{
            object({{"id", "21"}, {"name", "T1 新"}, {"serialTempId", 12}, {"crcIndex", 7}, {"leadTag", ""}})});
        const Reply reply = post(setParamUrl("touchScreen"), body, contentType.constData());
        QVERIFY(reply.bOk);
        QCOMPARE(reply.json().value("query").toString(), QStringLiteral("setTemplate"));
        // newTemplate appears only when the upload made the simulator hand out ids. Here the only
        // entry has an id already.
        QVERIFY(!reply.json().contains("newTemplate"));

        const QJsonObject o = param("touchScreen", 21);
        QCOMPARE(o.value("name").toString(), QStringLiteral("T1 新"));
        QCOMPARE(o.value("crcIndex").toInt(), 7);
        QCOMPARE(o.value("leadTag").toString(), QString());
        QCOMPARE(o.value("serialPort").toString(), QStringLiteral("S4800E"));
        QCOMPARE(o.value("serial").toString(), QStringLiteral("4800 8E1"));

        // The data folder holds the upload: a stand-in started afresh serves it.
        CloudVenue reloaded;
        QVERIFY2(reloaded.load(m_dir.path()), qPrintable(reloaded.errorString()));
        QCOMPARE(reloaded.templateParam("touchScreen", 21), o);
        // No file with ".json." inside its name may remain beside the data files, hidden ones
        // included, so a save has to clean up whatever it writes on the way.
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".json.")).isEmpty());
    }

    // A cloud that is down refuses uploads and stores nothing; the count runs out.
    void refusedUploadsStoreNothing()
    {
        const QByteArray body = upload("controller", QJsonArray{object({{"id", "31"}, {"name", "C1 新"}})});
        // The count covers the next two uploads. The names() calls in between are not uploads, so
        // they are answered and do not use it up.
        m_sim.failUploads(2);
        for (int i = 0; i < 2; ++i) {
            const Reply reply = post(setParamUrl("controller"), body);
            QVERIFY(reply.bReported);
            QVERIFY(!reply.bOk);
            QCOMPARE(names("controller"), (QStringList{"31:C1", "32:C-ro", "33:C3"}));
        }
        // Other requests are answered as ever.
        QVERIFY(param("controller", 31).contains("name"));
        // The third upload goes through. It lists only template 31, so 33 is dropped as left out,
        // while 32 stays because it is read-only.
        QVERIFY(post(setParamUrl("controller"), body, "text/html; charset=utf-8").bOk);
        QCOMPARE(names("controller"), (QStringList{"31:C1 新", "32:C-ro"}));

        // A negative count has no end: uploads are refused until failUploads() is called again.
        m_sim.failUploads(-1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!post(setParamUrl("controller"), upload("controller", QJsonArray())).bOk);
        QCOMPARE(names("controller"), (QStringList{"31:C1 新", "32:C-ro"}));
        int nRefused = 0;
        for (const CloudRequest& request : m_sim.requests())
            nRefused += request.nStatus == 503 ? 1 : 0;
        // Two refusals from the first count and three from the loop make five. Only uploads are
        // refused with 503 here, so the requests made by names() and param() do not disturb the
        // sum.
        QCOMPARE(nRefused, 5);
        m_sim.failUploads(0);
        // An empty list is a valid upload and removes whatever may be removed. Only the read-only
        // template is left.
        QVERIFY(post(setParamUrl("controller"), upload("controller", QJsonArray())).bOk);
        QCOMPARE(names("controller"), (QStringList{"32:C-ro"}));

        // Refusals for one venue leave the others' uploads alone.
        m_sim.failUploads(-1, 503, kSecondClub);
        // The first venue's upload passes while the second venue's is refused, though the refusals
        // have no end: the club given to failUploads() limits them to that venue.
        QVERIFY(post(setParamUrl("controller"), upload("controller", QJsonArray())).bOk);
        QVERIFY(!post(setParamUrl("controller", kSecondClub), upload("controller", QJsonArray())).bOk);
        m_sim.failUploads(0);
    }

    // Tests can have any request of the cloud port refused, as an overloaded service or
    // proxy answers: a refused upload stores nothing, and a refusal held back arrives after
    // the answer to a later request.
    void cloudRequestsRefusedOrLate()
    {
        auto method = [](const HttpRequest& request) { return request.query().queryItemValue("method"); };
        // The hook is asked with the request and returns the HTTP status to refuse it with, or 0
        // to have it answered as usual.
        m_sim.setCloudRefusal([method](const HttpRequest& request) {
            return method(request) == QLatin1String("init") || method(request) == QLatin1String("set_param") ? 502 : 0;
        });
        const QString strInit = cloud(QStringLiteral("deviceconfig.html?method=init&clubid=%1").arg(kClub));
        QVERIFY(!get(strInit).bOk);
        QVERIFY(!post(setParamUrl("controller"), upload("controller", QJsonArray())).bOk);
        QVERIFY(param("controller", 31).contains("name"));
        QStringList answered;
        for (const CloudRequest& request : m_sim.requests())
            answered << method(request.request) + QLatin1Char(' ') + QString::number(request.nStatus);
        QCOMPARE(answered, (QStringList{"init 502", "set_param 502", "get_param 200"}));
        // The hook has to go before names() is called, since that sends an init request, which the
        // hook refuses.
        m_sim.setCloudRefusal(nullptr);
        QCOMPARE(names("controller"), (QStringList{"31:C1", "32:C-ro", "33:C3"}));

        m_sim.setCloudRefusal([method](const HttpRequest& request) {
            return method(request) == QLatin1String("init") ? 503 : 0;
        });
        // The refusal and the delay are set for the same requests, to show that a refusal is held
        // back just like an answer.
        m_sim.setCloudAnswerDelay([method](const HttpRequest& request) {
            return method(request) == QLatin1String("init") ? 600 : 0;
        });
        QStringList order;
        const QString strParam = cloud(QStringLiteral("deviceconfig.html?method=get_param&module=controller&clubid=%1&id=31").arg(kClub));
        for (const QString& strUrl : {strInit, strParam}) {
            // send() waits for one report before it returns, so it cannot have two requests under
            // way. Here both are started first and each handler adds its method to the list when
            // its report comes in.
            QHttpClient* pClient = QHttpClient::create(0, this);
            const QString strMethod = QUrlQuery(QUrl(strUrl)).queryItemValue("method");
            connect(pClient, &QHttpClient::downloadCompleted, this,
                    [&order, strMethod](bool bOk, QHttpClient*) { order << strMethod + (bOk ? "" : " failed"); });
            QVERIFY(pClient->get(QUrl(strUrl), 0, 0, 10000));
        }
        QVERIFY(QTest::qWaitFor([&order] { return order.size() == 2; }, 10000));
        // The hooks are taken out before the comparison, because a failed comparison leaves the
        // function at once and would keep them in force for the tests that follow.
        m_sim.setCloudRefusal(nullptr);
        m_sim.setCloudAnswerDelay(nullptr);
        QCOMPARE(order, (QStringList{"get_param", "init failed"}));
    }

    // Id 0 asks for a new template, which gets the number after the highest one given so far: 34
    // after 33. When 34 is then left out of the next upload, the new entry gets 35, not 34 again,
    // so an id kept somewhere else cannot come to mean a different template.
    void setParamGivesNewIdsAndDropsWhatIsLeftOut()
    {
        // The device module sends its whole list: C3 was removed, a new template added.
        Reply reply = post(setParamUrl("controller"), upload("controller", QJsonArray{
            object({{"id", "31"}, {"name", "C1 改名"}}),
            object({{"id", "0"}, {"name", "新中控"}, {"serialTempId", 11}, {"musicVolume", "x||y"}})}));
        QVERIFY(reply.bOk);
        // The answer pairs each new id with the name that was sent, which lets the sender match
        // its own entries; all new ones went out with the same id 0.
        QCOMPARE(reply.json().value("newTemplate").toArray(),
                 (QJsonArray{object({{"id", 34}, {"name", "新中控"}})}));
        // The maker's read-only template stays where it was.
        QCOMPARE(names("controller"), (QStringList{"31:C1 改名", "32:C-ro", "34:新中控"}));
        QCOMPARE(param("controller", 34).value("musicVolume").toString(), QStringLiteral("x||y"));
        QCOMPARE(param("controller", 34).value("serialPort").toString(), QStringLiteral("S9600"));
        // The entry for 31 held only an id and a name. Settings that an upload does not mention
        // keep their values, so "a|b" is still there.
        QCOMPARE(param("controller", 31).value("musicVolume").toString(), QStringLiteral("a|b"));
        QVERIFY(param("controller", 33).isEmpty());

        // Ids are never given twice, not even after their template was removed.
        reply = post(setParamUrl("controller"), upload("controller", QJsonArray{
            object({{"id", "31"}, {"name", "C1 改名"}}), object({{"id", "0"}, {"name", "又一个"}})}));
        QVERIFY(reply.bOk);
        QCOMPARE(reply.json().value("newTemplate").toArray().at(0).toObject().value("id").toInt(), 35);
        QCOMPARE(names("controller"), (QStringList{"31:C1 改名", "32:C-ro", "35:又一个"}));
    }

    // The upload names the read-only template first and tries to change it. The request succeeds
    // and the list takes over the order of the upload, but name and recv of 32 remain as they
    // were.
    void setParamLeavesReadOnlyTemplatesAlone()
    {
        const Reply reply = post(setParamUrl("controller"), upload("controller", QJsonArray{
            object({{"id", "32"}, {"name", "mine now"}, {"recv", "changed"}}),
            object({{"id", "31"}, {"name", "C1"}}), object({{"id", "33"}, {"name", "C3"}})}));
        QVERIFY(reply.bOk);
        QCOMPARE(names("controller"), (QStringList{"32:C-ro", "31:C1", "33:C3"}));
        QCOMPARE(param("controller", 32).value("recv").toString(), QStringLiteral("r"));
    }

    // Boxes follow other rules than templates: those left out of the upload stay, and an unknown
    // account is skipped, not added. The count of 1 covers the known box only.
    void setParamOfBoxesChangesOnlyTheNamedBoxes()
    {
        const Reply reply = post(setParamUrl("setTopBox"), upload("setTopBox", QJsonArray{
            object({{"id", "600000001"}, {"name", "101A"}, {"settings", "tvMode=7^volumeMax=80"},
                    {"touchTemplateId", 0}, {"upgradeLevel", 3}, {"configHost", "winapp"},
                    {"configUser", "tech"}}),
            object({{"id", "699999999"}, {"name", "ghost"}, {"settings", "volumeMax=1"}})}));
        QVERIFY(reply.bOk);
        QCOMPARE(reply.json().value("count").toInt(), 1);
        QVERIFY(!reply.json().contains("newTemplate"));

        const QJsonObject o = param("setTopBox", 600000001);
        QCOMPARE(o.value("name").toString(), QStringLiteral("101A"));
        // Settings are merged key by key. volumeMax changes from 90 to 80 in its place, uiStyle is
        // kept though it was not sent, and the new tvMode goes to the end.
        QCOMPARE(o.value("settings").toString(), QStringLiteral("volumeMax=80^uiStyle=3^tvMode=7"));
        QCOMPARE(o.value("touchTemplate").toString(), QString());
        QCOMPARE(o.value("controllerTemplate").toString(), QStringLiteral("C1"));
        // The level was sent as the number 3 and comes back as text, the form in which the data
        // file has it.
        QCOMPARE(o.value("upgradeLevel").toString(), QStringLiteral("3"));
        QCOMPARE(o.value("mac").toString(), QStringLiteral("24:59:0B:00:00:01"));
        QCOMPARE(names("setTopBox"), (QStringList{"600000001:101A", "700000002:201", "700000003:202",
                                                  "700000004:203", "800000005:301"}));
        QCOMPARE(param("setTopBox", 700000002).value("settings").toString(), QStringLiteral("volumeMax=90^uiStyle=3"));
    }

    void setParamRefusalsStoreNothing_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("club");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asGet");
        // This body would be accepted at the right address and would set the speed to 1, which is
        // how the checks in setParamRefusalsStoreNothing() notice a store that should not have
        // happened. The rows that use it are refused because of the address or the HTTP method.
        const QByteArray good = upload("serialPort", QJsonArray{object({{"id", "11"}, {"name", "S9600"}, {"speed", 1}})});
        QTest::newRow("not JSON") << "serialPort" << kClub << QByteArray("{\"query\":") << false;
        QTest::newRow("another query") << "serialPort" << kClub
            << QJsonDocument(object({{"query", "getTemplate"}, {"module", "serialPort"}, {"data", QJsonArray()}})).toJson() << false;
        QTest::newRow("module differs") << "controller" << kClub << good << false;
        QTest::newRow("entry without name") << "serialPort" << kClub
            << upload("serialPort", QJsonArray{object({{"id", "11"}, {"speed", 1}})}) << false;
        QTest::newRow("entry with a bad id") << "serialPort" << kClub
            << upload("serialPort", QJsonArray{object({{"id", "1x"}, {"name", "S"}, {"speed", 1}})}) << false;
        QTest::newRow("another club") << "serialPort" << kClub + 1 << good << false;
        QTest::newRow("GET") << "serialPort" << kClub << good << true;
    }

    void setParamRefusalsStoreNothing()
    {
        QFETCH(QString, module);
        QFETCH(int, club);
        QFETCH(QByteArray, body);
        QFETCH(bool, asGet);
        // The file belongs to the module in the address, not the one in the body. It is compared
        // byte for byte, so even rewriting it with the same values in another layout would be
        // noticed.
        QFile file(m_dir.filePath(module + ".json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const Reply reply = asGet ? get(setParamUrl(module, club)) : post(setParamUrl(module, club), body);
        QVERIFY(reply.bReported);
        QVERIFY(!reply.bOk);
        // The value in memory is checked apart from the file, since either could change without
        // the other.
        QCOMPARE(param("serialPort", 11).value("speed").toInt(), 9600);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // The first row lists five accounts and counts two: 700000003 is offline, 600000001 is of
    // another model, and the second mention of 700000002 adds nothing. An unknown model or unknown
    // accounts are no error but give a count of 0.
    void restoreFactoryCountsTheResetBoxes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("accounts");
        QTest::addColumn<int>("count");
        QTest::newRow("rb: online boxes of the model") << "rb" << QByteArray("[700000002,700000003,700000004,600000001,700000002]") << 2;
        QTest::newRow("ra: one box") << "ra" << QByteArray("[600000001]") << 1;
        QTest::newRow("rc: none listed") << "rc" << QByteArray("[]") << 0;
        QTest::newRow("unknown model code") << "" << QByteArray("[700000002]") << 0;
        QTest::newRow("unknown accounts") << "rb" << QByteArray("[123,700000009]") << 0;
    }

    void restoreFactoryCountsTheResetBoxes()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, accounts);
        QFETCH(int, count);
        const Reply reply = post(cloud(QStringLiteral("deviceconfig.html?method=restore_factory_settings&model=") + model),
                                 "{\"query\":\"restoreFactory\",\"data\":" + accounts + "}");
        QVERIFY(reply.bOk);
        // toInt() gives 0 for a missing member too, so the rows that expect 0 would pass without a
        // count. The type check rules that out.
        QVERIFY(reply.json().value("count").isDouble());
        QCOMPARE(reply.json().value("count").toInt(), count);
    }

    // The accounts have to be JSON numbers here; as text they are refused, unlike the ids in a
    // template upload, which are sent as text.
    void restoreFactoryRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asGet");
        QTest::newRow("GET") << QByteArray() << true;
        QTest::newRow("not JSON") << QByteArray("data=1") << false;
        QTest::newRow("another query") << QByteArray("{\"query\":\"reset\",\"data\":[700000002]}") << false;
        QTest::newRow("accounts as text") << QByteArray("{\"query\":\"restoreFactory\",\"data\":[\"700000002\"]}") << false;
    }

    void restoreFactoryRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, asGet);
        const QString strUrl = cloud(QStringLiteral("deviceconfig.html?method=restore_factory_settings&model=rb"));
        const Reply reply = asGet ? get(strUrl) : post(strUrl, body);
        QVERIFY(reply.bReported);
        QVERIFY(!reply.bOk);
    }

    // Through the cloud base both a venue and a single box can be addressed, through the kiosk
    // only a box. An empty param is accepted, as with scanMedia, but a missing one is refused. A
    // box that is offline is refused when addressed by itself, whereas a command to the venue
    // simply leaves it out.
    void remoteCommand_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("ok");
        QTest::newRow("venue") << false << "clubInfoId=4711&cmd=stb_reset&param=reboot" << true;
        QTest::newRow("venue song switch") << false << "clubInfoId=4711&cmd=playerControl&param=switchSong" << true;
        QTest::newRow("box through the kiosk") << true << "method=set&account=700000002&cmd=roomControl&param=open" << true;
        QTest::newRow("box song switch") << true << "method=set&account=800000005&cmd=playerControl&param=switchSong" << true;
        QTest::newRow("box through the cloud base") << false << "method=set&account=600000001&cmd=scanMedia&param=" << true;
        QTest::newRow("offline box") << true << "method=set&account=700000003&cmd=stb_reset&param=poweroff" << false;
        QTest::newRow("unknown box") << true << "method=set&account=700000009&cmd=stb_reset&param=poweroff" << false;
        QTest::newRow("venue through the kiosk") << true << "clubInfoId=4711&cmd=stb_reset&param=reboot" << false;
        QTest::newRow("another club") << false << "clubInfoId=4712&cmd=stb_reset&param=reboot" << false;
        QTest::newRow("unknown command") << true << "method=set&account=700000002&cmd=format&param=" << false;
        QTest::newRow("no parameter") << true << "method=set&account=700000002&cmd=stb_reset" << false;
        QTest::newRow("nobody addressed") << false << "cmd=stb_reset&param=reboot" << false;
    }

    void remoteCommand()
    {
        QFETCH(bool, kiosk);
        QFETCH(QString, query);
        QFETCH(bool, ok);
        const QString strBase = kiosk ? m_sim.kioskBase() : m_sim.cloudBase();
        const Reply reply = get(strBase + QStringLiteral("remote_command.html?") + query);
        QVERIFY(reply.bReported);
        QCOMPARE(reply.bOk, ok);
        if (ok)
            QCOMPARE(reply.json().value("result").toInt(), 0);
        // Four of the five boxes are online. The count is checked for the venue commands only.
        if (ok && query.startsWith(QStringLiteral("clubInfoId")))
            QCOMPARE(reply.json().value("count").toInt(), 4);
    }

    // The text holds an ampersand, an equals sign, spaces and a percent sign. Encoded, it has to
    // arrive as the single value of param; if it were split at the ampersand, the value would end
    // after the first word.
    void remoteCommandTakesTextAsOneValue()
    {
        const QString strText = QStringLiteral("包房 & 大厅=ok 100%");
        const Reply reply = get(m_sim.kioskBase() + QStringLiteral("remote_command.html?method=set&account=700000002&cmd=messageBox&param=")
                                + QString::fromLatin1(QUrl::toPercentEncoding(strText)));
        QVERIFY(reply.bOk);
        const QList<CloudRequest> requests = m_sim.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].nStatus, 200);
        QCOMPARE(requests[0].nPort, quint16(11443));
        // FullyDecoded is needed for this comparison: by default queryItemValue() leaves some
        // characters, the percent sign among them, in encoded form.
        QCOMPARE(requests[0].request.query().queryItemValue("param", QUrl::FullyDecoded), strText);
    }

    // What the boxes were told: commands passed on and factory resets carried out, with
    // their texts decoded; refused requests leave nothing, and clearing forgets both.
    void commandsAndResetsAreRecorded()
    {
        const QString strText = QStringLiteral("a&b=c+d #50% 中文");
        QVERIFY(get(m_sim.kioskBase() + QStringLiteral("remote_command.html?method=set&account=700000002&cmd=tvScrollText&param=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(strText))).bOk);
        QVERIFY(get(cloud(QStringLiteral("remote_command.html?clubInfoId=4711&cmd=playerControl&param=switchSong"))).bOk);
        QVERIFY(get(cloud(QStringLiteral("remote_command.html?method=set&account=800000005&cmd=roomControl&param=open"))).bOk);
        QVERIFY(!get(m_sim.kioskBase() + QStringLiteral("remote_command.html?method=set&account=700000003&cmd=scanMedia&param=")).bOk);
        QVERIFY(!get(cloud(QStringLiteral("remote_command.html?clubInfoId=4712&cmd=scanMedia&param="))).bOk);
        QVERIFY(post(cloud(QStringLiteral("deviceconfig.html?method=restore_factory_settings&model=rb")),
                     "{\"query\":\"restoreFactory\",\"data\":[700000004,700000002,700000003]}").bOk);
        QVERIFY(!post(cloud(QStringLiteral("deviceconfig.html?method=restore_factory_settings&model=rb")),
                      "{\"query\":\"restoreFactory\",\"data\":[\"700000004\"]}").bOk);

        // Five commands were sent and three were carried out, in this order. The one to the
        // offline box and the one to an unknown club are not recorded.
        const QList<SentCommand> commands = m_sim.commands();
        QCOMPARE(commands.size(), 3);
        QVERIFY(!commands[0].bVenue);
        QCOMPARE(commands[0].nAccount, qint64(700000002));
        QCOMPARE(commands[0].base, QByteArray("/kiosk/"));
        QCOMPARE(commands[0].strCommand, QStringLiteral("tvScrollText"));
        QCOMPARE(commands[0].strParam, strText);
        QCOMPARE(commands[0].nBoxes, 1);
        QVERIFY(commands[1].bVenue);
        // A command to the whole venue has no account, so the field is 0 and bVenue tells the two
        // kinds apart. nBoxes is the number of boxes reached, 4 here for the same reason as in
        // remoteCommand().
        QCOMPARE(commands[1].nAccount, qint64(0));
        QCOMPARE(commands[1].base, QByteArray("/zqcloud/"));
        QCOMPARE(commands[1].strParam, QStringLiteral("switchSong"));
        QCOMPARE(commands[1].nBoxes, 4);
        QCOMPARE(commands[2].base, QByteArray("/zqcloud/"));
        QCOMPARE(commands[2].nAccount, qint64(800000005));

        const QList<FactoryReset> resets = m_sim.factoryResets();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(resets[0].strModel, QStringLiteral("rb"));
        // The record keeps the accounts as they were asked for, in the order sent and with the
        // offline box 700000003, while nCount has only the two that were reset.
        QCOMPARE(resets[0].accounts, (QList<qint64>{700000004, 700000002, 700000003}));
        QCOMPARE(resets[0].nCount, 2);

        m_sim.clearRequests();
        QVERIFY(m_sim.commands().isEmpty());
        QVERIFY(m_sim.factoryResets().isEmpty());
        QVERIFY(m_sim.requests().isEmpty());
    }

    // The json column chooses how the answer is read: query.html gives a JSON list, while
    // code2info.html and speech_recognize.html give the item list. Searches match singer, spelling
    // or name without regard to case, and their results come in catalogue order. Information by
    // ids follows the order asked for and skips empty and unknown ids, so ",4294967301,99,2" gives
    // two songs. In the second page row, songs 2 and 3 match and a page holds one, which leaves
    // song 3.
    void songPages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QList<qint64>>("ids");
        const QString strWechat = QStringLiteral("https://localhost/wechat/");
        const QString strMedia = QStringLiteral("http://127.0.0.1:12080/stb/");
        // The spoken rows put a request phrase in front of the search text. Only what follows it
        // is searched for, so the phrase with "QT" finds song 2 by its spelling.
        const QString strAsk = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("点一首")));
        QTest::newRow("search by singer") << strWechat + "query.html?page=1&pageItems=20&fuzzy=%E5%91%A8%E6%9D%B0%E4%BC%A6"
                                          << true << QList<qint64>{2, 3};
        QTest::newRow("search by spelling") << strWechat + "query.html?page=1&pageItems=20&fuzzy=HKT"
                                            << true << QList<qint64>{(qint64(1) << 32) + 5};
        QTest::newRow("search by lower-case name") << strWechat + "query.html?page=1&pageItems=20&fuzzy=beyond"
                                                   << true << QList<qint64>{(qint64(1) << 32) + 5};
        QTest::newRow("second page") << strWechat + "query.html?page=2&pageItems=1&fuzzy=%E5%91%A8"
                                     << true << QList<qint64>{3};
        QTest::newRow("nothing found") << strWechat + "query.html?page=1&pageItems=20&fuzzy=ZZZ"
                                       << true << QList<qint64>{};
        QTest::newRow("information by ids") << strWechat + "code2info.html?id=3,1" << false << QList<qint64>{3, 1};
        QTest::newRow("later batch") << strWechat + "code2info.html?id=,4294967301,99,2" << false
                                     << QList<qint64>{(qint64(1) << 32) + 5, 2};
        QTest::newRow("spoken search") << strWechat + "speech_recognize.html?text=" + strAsk + "QT" << false
                                       << QList<qint64>{2};
        QTest::newRow("media server information") << strMedia + "code2info.html?id=1" << false << QList<qint64>{1};
        // Song pages read their values as web servers read form fields.
        QTest::newRow("a plus reads as a space") << strWechat + "query.html?page=1&pageItems=20&fuzzy=A%7CB+%22live"
                                                 << true << QList<qint64>{6};
        QTest::newRow("an encoded plus is a plus") << strWechat + "query.html?page=1&pageItems=20&fuzzy=A%7CB%2B%22live"
                                                   << true << QList<qint64>{};
        QTest::newRow("media server spoken search") << strMedia + "speech_recognize.html?text=" + strAsk + "%E5%91%A8"
                                                    << false << QList<qint64>{2, 3};
    }

    void songPages()
    {
        QFETCH(QString, url);
        QFETCH(bool, json);
        QFETCH(QList<qint64>, ids);
        const Reply reply = get(url);
        QVERIFY(reply.bOk);
        QList<qint64> got;
        if (json) {
            for (const QJsonValue& item : reply.json().value("medias").toObject().value("list").toArray()) {
                const QJsonObject o = item.toObject();
                QVERIFY(o.value("songName").isString() && o.value("singerName").isString()
                        && o.value("version").isString());
                // The JSON list has the two halves of the number as separate members. They are
                // joined here as in parseItemList(), so both kinds of answer can be compared with
                // the same ids.
                got << (whole(o.value("codeEx")) << 32 | whole(o.value("code")));
            }
        } else {
            for (const Song& song : parseItemList(reply.body))
                got << song.nId;
        }
        QCOMPARE(got, ids);
    }

    // Bars and quotes in song texts come back as their full-width forms. With the plain
    // characters, the bar in the name of song 6 would shift the fields after it and the reader
    // would take the wrong text for the singer.
    void itemListKeepsFieldsApart()
    {
        const Reply reply = get(QStringLiteral("https://localhost/wechat/code2info.html?id=6,3"));
        QVERIFY(reply.bOk);
        const QList<Song> songs = parseItemList(reply.body);
        QCOMPARE(songs.size(), 2);
        QCOMPARE(songs[0].nId, qint64(6));
        QCOMPARE(songs[0].strName, QStringLiteral("A｜B ＂live＂"));
        QCOMPARE(songs[0].strSinger, QStringLiteral("X｜Y"));
        QCOMPARE(songs[0].strVersion, QStringLiteral("MTV"));
        QCOMPARE(songs[1].strName, QStringLiteral("稻香"));
        QCOMPARE(songs[1].strVersion, QStringLiteral("演唱会"));
    }

    // Tests can have song information listed in the catalogue's order, and song answers
    // held back so that they arrive late or out of order.
    void songAnswersInCatalogueOrderAndLate()
    {
        const QString strInfo = QStringLiteral("https://localhost/wechat/code2info.html?id=3,1");
        m_sim.answerSongsInCatalogueOrder(true);
        Reply reply = get(strInfo);
        // Switched off before anything is checked, so that a failed check cannot leave the other
        // order in force for later tests.
        m_sim.answerSongsInCatalogueOrder(false);
        QVERIFY(reply.bOk);
        QList<qint64> ids;
        for (const Song& song : parseItemList(reply.body))
            ids << song.nId;
        QCOMPARE(ids, (QList<qint64>{1, 3}));

        // Only the request for song 1 is held back. It is sent first and has to arrive second,
        // which also shows that a waiting answer does not block the next one.
        m_sim.setSongAnswerDelay([](const HttpRequest& request) {
            return request.query().queryItemValue("id") == QLatin1String("1") ? 600 : 0;
        });
        QStringList order;
        for (const char* pszId : {"1", "2"}) {
            QHttpClient* pClient = QHttpClient::create(0, this);
            const QString strId = QLatin1String(pszId);
            connect(pClient, &QHttpClient::downloadCompleted, this,
                    [&order, strId](bool bOk, QHttpClient*) { order << strId + (bOk ? "" : " failed"); });
            QVERIFY(pClient->get(QUrl(QStringLiteral("http://127.0.0.1:12080/stb/code2info.html?id=") + strId), 0, 0, 10000));
        }
        QVERIFY(QTest::qWaitFor([&order] { return order.size() == 2; }, 10000));
        m_sim.setSongAnswerDelay(nullptr);
        QCOMPARE(order, (QStringList{"2", "1"}));
    }

    // The addresses pair a page with a port or a base path it does not belong to, apart from one
    // page that is unknown. The right pairs are covered by the other tests, so a refusal here
    // comes from the place and not from the page's parameters.
    void pagesAnswerOnlyOnTheirBase_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("song page on the cloud port") << "https://localhost:11443/wechat/query.html?fuzzy=QT";
        QTest::newRow("cloud page on the WeChat port") << "https://localhost/zqcloud/deviceconfig.html?method=init&clubid=4711";
        QTest::newRow("venue data under the kiosk") << "https://localhost:11443/kiosk/deviceconfig.html?method=init&clubid=4711";
        QTest::newRow("unknown page") << "https://localhost:11443/zqcloud/index.html";
        QTest::newRow("cloud page on the media server") << "http://127.0.0.1:12080/zqcloud/deviceconfig.html?method=init&clubid=4711";
    }

    void pagesAnswerOnlyOnTheirBase()
    {
        QFETCH(QString, url);
        const Reply reply = get(url);
        QVERIFY(reply.bReported);
        QVERIFY(!reply.bOk);
    }

    void answersStayCorrectUnderParallelRequests()
    {
        // Both listeners answer on threads of their own while uploads change the venue.
        int nDone = 0;
        int nOk = 0;
        // The twelve requests are started without waiting: four uploads, four init requests and
        // four for song information. Of the song ids 2, 5, 8 and 11 only 2 is in the catalogue, as
        // song 5 has a codeEx; a request for unknown songs still succeeds, so all twelve have to
        // report success.
        for (int i = 0; i < 12; ++i) {
            QHttpClient* pClient = QHttpClient::create(0, this);
            connect(pClient, &QHttpClient::downloadCompleted, this, [&](bool bOk, QHttpClient*) {
                ++nDone;
                nOk += bOk ? 1 : 0;
            });
            if (i % 3 == 0) {
                const QByteArray body = upload("spotlight", QJsonArray{object({{"id", "41"}, {"name", QStringLiteral("L%1").arg(i)}})});
                QVERIFY(pClient->post(QUrl(setParamUrl("spotlight")), body.constData(), body.size(),
                                      "application/json; charset=utf-8", 10000));
            } else if (i % 3 == 1) {
                QVERIFY(pClient->get(QUrl(cloud(QStringLiteral("deviceconfig.html?method=init&clubid=4711"))), 0, 0, 10000));
            } else {
                QVERIFY(pClient->get(QUrl(QStringLiteral("https://localhost/wechat/code2info.html?id=%1").arg(i)), 0, 0, 10000));
            }
        }
        QVERIFY(QTest::qWaitFor([&nDone] { return nDone == 12; }, 20000));
        QCOMPARE(nOk, 12);
        // The uploads all replace template 41, so one template remains in whatever order they were
        // handled. The name is not checked because it depends on which upload came last.
        QCOMPARE(names("spotlight").size(), 1);
        CloudVenue reloaded;
        // Loading the folder into a fresh venue shows that overlapping uploads left a readable
        // file behind.
        QVERIFY(reloaded.load(m_dir.path()));
        QCOMPARE(reloaded.templateCount("spotlight"), 1);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the generated .moc file has to be included
// after it; without that the meta-object code would not be linked.
ZENTRO_TEST_MAIN(TestCloudSimulator)
#include "tst_cloudsimulator.moc"
