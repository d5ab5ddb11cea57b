#ifndef CUDPTHREAD_H
#define CUDPTHREAD_H

#include <QObject>
#include <QString>

class QUdpSocket;

// The Updater's end of the loopback update channel. It owns no thread: it works on the
// Updater's GUI thread. Answers reach the owner as signals.
class CUdpThread : public QObject
{
    Q_OBJECT

public:
    explicit CUdpThread(QObject* parent = nullptr);
    ~CUdpThread() override;

    // Fixed for the whole run, so an answer meant for an earlier run never matches.
    QString token() const { return m_strToken; }
    // False when the channel's port could not be bound (another program holds it): the
    // answer to a question could not be heard then, so none may be asked.
    bool isBound() const { return m_bBound; }
    QString bindError() const { return m_strBindError; }

    // Sends strQuery with the run's token twice to the main program.
    void sendQuery(const QString& strQuery);

signals:
    // The main program agreed to the update (and quits); emitted at most once per run.
    void downloadAgreed();
    // The run is to end without restarting anything.
    void finishRequested();

public slots:
    void onReadyRead();

private:
    QUdpSocket* m_pUdpSocket = nullptr;
    QString m_strToken;
    bool m_bBound = false;
    QString m_strBindError;
    // An agreement counts only as the answer to our own question.
    bool m_bAsked = false;
    // Every answer arrives at least twice; only the first may start the download.
    bool m_bDownloadStarted = false;
    // Once the run is to end, nothing that arrives later is acted on.
    bool m_bFinished = false;
};

#endif
