#ifndef ZIPRESPONSE_H
#define ZIPRESPONSE_H

#include <QMutex>
#include <QObject>
#include <QString>

// Reports one archive operation of Zip, which runs on a pool thread; connect to it with the
// automatic connection type and the slots run on the receiver's thread.
class ZipResponse : public QObject
{
    Q_OBJECT

public:
    explicit ZipResponse(QObject* parent = nullptr);

    // Why the operation failed; empty after a success. Set before finished is emitted.
    QString errorString() const;
    void setErrorString(const QString& strError);

signals:
    // The entries handled so far and their total number.
    void progress(int nDone, int nTotal);
    void finished(bool result);

private:
    mutable QMutex m_mutex;
    QString m_strError;
};

#endif
