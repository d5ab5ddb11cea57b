/*
 * Keeps the failure text behind a mutex, so different threads can set and read it.
 */
#include "zipresponse.h"

ZipResponse::ZipResponse(QObject* parent)
    : QObject(parent)
{
}

QString ZipResponse::errorString() const
{
    QMutexLocker lock(&m_mutex);
    // The returned copy is made before the lock is released.
    return m_strError;
}

void ZipResponse::setErrorString(const QString& strError)
{
    QMutexLocker lock(&m_mutex);
    m_strError = strError;
}
