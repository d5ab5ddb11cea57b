#ifndef DEMOVENUECLOUD_H
#define DEMOVENUECLOUD_H

#include "cloudsimulator.h"
#include "testca.h"

#include <QJsonArray>
#include <QTemporaryDir>

// The cloud stand-in serving a copy of the demo venue (and of the demo's second venue, in
// its sub-folder) over TLS on localhost:11443, with its test CA trusted by this process.
// Uploads change the copy; reload() puts the venues back as delivered.
class DemoVenueCloud
{
public:
    // Starts the stand-in; false with a message in errorString() otherwise. With
    // bSongService it also answers the song catalogue's pages as the WeChat service (port
    // 443); without, nothing listens there.
    bool start(bool bSongService = false);
    // The copy as delivered again, read by the stand-in.
    bool reload();

    CloudSimulator& cloud() { return m_cloud; }
    const CloudSimulator& cloud() const { return m_cloud; }
    const TestCa& ca() const { return m_ca; }
    QString errorString() const { return m_strError; }

    // The folder of the copy and a file in it, for a test that changes the venue and has
    // the stand-in load it again.
    QString path() const { return m_venue.path(); }
    QString filePath(const QString& strFile) const { return m_venue.filePath(strFile); }

    // The uploads ("set_param") among the requests the stand-in answered since they were
    // last cleared.
    QList<HttpRequest> uploads() const;

    // Another installer's upload of the module's entries (a "setTemplate" object), posted
    // to the venue over HTTPS by a client of its own while the event loop turns; true when
    // the stand-in took it.
    bool uploadAsAnotherInstaller(const QString& strModule, const QJsonArray& entries, int nClub = kClubId);

    static constexpr int kClubId = 20871;
    // The second venue, "haibin" / "haibin-2024": its template ids repeat the first venue's.
    static constexpr int kSecondClubId = 20872;

private:
    TestCa m_ca;
    QTemporaryDir m_venue;
    CloudSimulator m_cloud;
    QString m_strError;
};

#endif
