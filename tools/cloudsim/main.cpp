// cloudsim: the local stand-in of the maker's cloud service, serving the venues of a data
// folder on 127.0.0.1 until it is ended.
//
//   cloudsim --data FOLDER [--cert PEM --key PEM | --ca-out PEM] [--cloud-port N]
//            [--wechat-port N] [--media-port N] [--log FILE]
//   cloudsim --hash-password     reads a password from stdin, prints its venue.json record

#include "cloudsimulator.h"
#include "testca.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// Returns the exit code so that main() can report and leave in one statement. Messages go to
// stderr, which keeps standard output free for the password record.
int fail(const QString& strMessage)
{
    std::fprintf(stderr, "cloudsim: %s\n", qPrintable(strMessage));
    return 1;
}

// An option that was not given counts as success and leaves *pPort alone, so the caller's default
// holds. Text that is no number, or one out of range, gives false.
bool readPort(const QCommandLineParser& parser, const QString& strOption, int* pPort)
{
    if (!parser.isSet(strOption))
        return true;
    bool bOk = false;
    const int nPort = parser.value(strOption).toInt(&bOk);
    if (!bOk || nPort < -1 || nPort > 65535)
        return false;
    *pPort = nPort;
    return true;
}

// QSslKey must be told the algorithm beforehand, so EC is tried first and RSA second. A file that
// cannot be opened gives a null key, which main() reports.
QSslKey readKey(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QSslKey();
    const QByteArray pem = file.readAll();
    const QSslKey ec(pem, QSsl::Ec);
    return ec.isNull() ? QSslKey(pem, QSsl::Rsa) : ec;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cloudsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the cloud service"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("data"), QStringLiteral("Venue data folder."), QStringLiteral("folder")},
        {QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("file")},
        {QStringLiteral("key"), QStringLiteral("Server key (PEM)."), QStringLiteral("file")},
        {QStringLiteral("ca-out"),
         QStringLiteral("Without --cert: make a test CA and write its certificate here."),
         QStringLiteral("file")},
        {QStringLiteral("cloud-port"), QStringLiteral("zqcloud/kiosk port (11443; 0 any, -1 off)."),
         QStringLiteral("port")},
        {QStringLiteral("wechat-port"), QStringLiteral("wechat port (443; 0 any, -1 off)."),
         QStringLiteral("port")},
        {QStringLiteral("media-port"),
         QStringLiteral("Media server song pages, plain HTTP (off; 12080 is the usual port)."),
         QStringLiteral("port")},
        {QStringLiteral("log"), QStringLiteral("Append the request log to this file."), QStringLiteral("file")},
        {QStringLiteral("hash-password"), QStringLiteral("Read a password, print its record.")},
    });
    // process() ends the program itself on --help or an unknown option.
    parser.process(app);

    // Handled before --data is demanded, as making a record needs no venue.
    if (parser.isSet(QStringLiteral("hash-password"))) {
        QTextStream in(stdin);
        // readLine() drops the line end, so piped input gives the password alone.
        const QString strPassword = in.readLine();
        if (strPassword.isEmpty())
            return fail(QStringLiteral("no password on standard input"));
        std::printf("%s\n", qPrintable(CloudVenue::hashPassword(strPassword)));
        return 0;
    }

    if (!parser.isSet(QStringLiteral("data")))
        return fail(QStringLiteral("--data FOLDER is required (see --help)"));
    CloudSimulator::Ports ports;
    // The media port stays off unless asked for; the other two keep the defaults of Ports.
    ports.nMedia = -1;
    if (!readPort(parser, QStringLiteral("cloud-port"), &ports.nCloud)
        || !readPort(parser, QStringLiteral("wechat-port"), &ports.nWechat)
        || !readPort(parser, QStringLiteral("media-port"), &ports.nMedia))
        return fail(QStringLiteral("a port is a number from -1 to 65535"));

    CloudSimulator simulator;
    if (!simulator.load(parser.value(QStringLiteral("data"))))
        return fail(simulator.errorString());

    // Shared because the sink below captures a copy, which keeps the file open for as long as the
    // sink exists.
    std::shared_ptr<QFile> pLog;
    if (parser.isSet(QStringLiteral("log"))) {
        pLog = std::make_shared<QFile>(parser.value(QStringLiteral("log")));
        if (!pLog->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return fail(QStringLiteral("cannot open %1: %2").arg(pLog->fileName(), pLog->errorString()));
    }
    simulator.setLogSink([pLog](const QString& strLine) {
        if (pLog) {
            pLog->write(strLine.toUtf8() + '\n');
            // Flushed after each line, so that lines already logged survive when the process is
            // killed.
            pLog->flush();
        } else {
            std::fprintf(stderr, "%s\n", strLine.toUtf8().constData());
        }
    });

    // Declared outside the branch so that the test CA handed to start() still exists while the
    // event loop runs.
    std::unique_ptr<TestCa> pCa;
    bool bStarted = false;
    // One of the two options is enough to get here, so a certificate without its key is reported
    // and not quietly replaced by a test CA.
    if (parser.isSet(QStringLiteral("cert")) || parser.isSet(QStringLiteral("key"))) {
        const auto certs = QSslCertificate::fromPath(parser.value(QStringLiteral("cert")));
        const QSslKey key = readKey(parser.value(QStringLiteral("key")));
        if (certs.isEmpty() || key.isNull())
            return fail(QStringLiteral("--cert and --key must name a PEM certificate and its key"));
        bStarted = simulator.start(certs.first(), key, ports);
    } else {
        pCa.reset(new TestCa);
        if (!pCa->isValid())
            return fail(pCa->errorString());
        const QString strCaOut = parser.value(QStringLiteral("ca-out"));
        if (!strCaOut.isEmpty()) {
            // QFile::copy() does not overwrite, so a certificate from an earlier run has to go
            // first. Copying before start() has the file in place when the ports open.
            QFile::remove(strCaOut);
            if (!QFile::copy(pCa->caCertPath(), strCaOut))
                return fail(QStringLiteral("cannot write %1").arg(strCaOut));
        }
        bStarted = simulator.start(*pCa, ports);
    }
    if (!bStarted)
        return fail(simulator.errorString());

    QStringList clubs;
    // Name and folder go in with one arg() call, so a "%3" inside a club name is not taken for a
    // placeholder.
    for (const CloudVenue& venue : simulator.venues())
        clubs << QStringLiteral("club %1 \"%2\" from %3").arg(venue.clubId()).arg(venue.clubName(), venue.folder());
    // Ports are asked from the simulator because an option of 0 means any free port, known only
    // after the start. A media port of 0 here leaves that part of the message out.
    std::fprintf(stderr, "cloudsim: serving %s: zqcloud/kiosk on 127.0.0.1:%u, "
                 "wechat on 127.0.0.1:%u%s\n",
                 clubs.join(QStringLiteral(", ")).toUtf8().constData(),
                 simulator.cloudPort(), simulator.wechatPort(),
                 simulator.mediaPort()
                     ? qPrintable(QStringLiteral(", media server on 127.0.0.1:%1").arg(simulator.mediaPort()))
                     : "");
    return app.exec();
}
