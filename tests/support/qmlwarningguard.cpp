/*
 * Sits in the chain of Qt message handlers and sorts each message: tolerated ones are dropped, the
 * rest go on to the previous handler, and warnings then either fail the running test function or
 * are stored. Qt calls a plain function, so the handler finds its guard through s_pActive. The
 * lists and the failed function's name are shared between threads under m_mutex, which is not
 * recursive.
 */
#include "qmlwarningguard.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <QtTest>

QmlWarningGuard* QmlWarningGuard::s_pActive = nullptr;

QmlWarningGuard::QmlWarningGuard()
{
    // One guard at a time: a second would take over s_pActive, and its destructor would clear it
    // for both.
    Q_ASSERT(!s_pActive);
    s_pActive = this;
}

QmlWarningGuard::~QmlWarningGuard()
{
    if (m_bInstalled) {
        // Only take the guard out when nobody has replaced it since (QTest does at its end).
        const QtMessageHandler pCurrent = qInstallMessageHandler(m_pPrevious);
        // Installing is the only way used here to learn the current handler, so a foreign one that
        // was just displaced is put back.
        if (pCurrent != &QmlWarningGuard::handleMessage)
            qInstallMessageHandler(pCurrent);
    }
    s_pActive = nullptr;
}

void QmlWarningGuard::install()
{
    const QtMessageHandler pCurrent = qInstallMessageHandler(&QmlWarningGuard::handleMessage);
    // When the guard is already in front, the old m_pPrevious stays; storing the handler itself
    // there would make it forward to itself without end.
    if (pCurrent != &QmlWarningGuard::handleMessage)
        m_pPrevious = pCurrent;
    m_bInstalled = true;
}

void QmlWarningGuard::expect(const QRegularExpression& pattern)
{
    QMutexLocker lock(&m_mutex);
    m_expected.append(pattern);
}

void QmlWarningGuard::allow(const QRegularExpression& pattern)
{
    QMutexLocker lock(&m_mutex);
    m_allowed.append(pattern);
}

QStringList QmlWarningGuard::missingExpected() const
{
    QMutexLocker lock(&m_mutex);
    QStringList patterns;
    for (const QRegularExpression& pattern : m_expected)
        patterns.append(pattern.pattern());
    return patterns;
}

QStringList QmlWarningGuard::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList QmlWarningGuard::takeMessages()
{
    QMutexLocker lock(&m_mutex);
    QStringList messages;
    // Taking and emptying happen under one lock, so a warning from another thread lands in this
    // batch or the next, never in neither.
    messages.swap(m_messages);
    return messages;
}

QString QmlWarningGuard::report() const
{
    const QStringList list = messages();
    if (list.isEmpty())
        return QString();
    // The messages are inserted last, so a "%1" inside one is left as it is.
    return QStringLiteral("%1 warning(s):\n%2").arg(list.size()).arg(list.join(QLatin1Char('\n')));
}

bool QmlWarningGuard::isTolerated(const QString& strMessage)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_expected.size(); ++i) {
        if (m_expected.at(i).match(strMessage).hasMatch()) {
            // One expect() covers one message: announced twice, a pattern absorbs two matches and
            // the third counts, unless allow() covers it. Expected patterns are tried before
            // allowed ones, so a match on both still uses up the expectation.
            m_expected.removeAt(i);
            return true;
        }
    }
    for (const QRegularExpression& pattern : qAsConst(m_allowed)) {
        if (pattern.match(strMessage).hasMatch())
            return true;
    }
    return false;
}

void QmlWarningGuard::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
{
    QmlWarningGuard* pGuard = s_pActive;
    const bool bWarning = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // A fatal message is never tolerated and uses up no expectation.
    if (pGuard && bWarning && type != QtFatalMsg && pGuard->isTolerated(strMessage))
        return;
    if (pGuard && pGuard->m_pPrevious)
        pGuard->m_pPrevious(type, context, strMessage);
    if (!pGuard || !bWarning)
        return;

    QString strFunction;
    {
        QMutexLocker lock(&pGuard->m_mutex);
        // Without an application object there is no test thread to compare with, so the warning is
        // stored.
        const bool bTestThread = QCoreApplication::instance()
                && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (!bTestThread || !QTest::currentTestFunction()) {
            pGuard->m_messages.append(strMessage);
            return;
        }
        strFunction = QString::fromLatin1(QTest::currentTestFunction());
        // The row's tag is part of the key, so "load:empty" and "load:full" can each fail once.
        if (QTest::currentDataTag())
            strFunction += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
        // Later warnings of a function that has failed are printed above and change nothing.
        if (strFunction == pGuard->m_strFailedFunction)
            return;
        pGuard->m_strFailedFunction = strFunction;
    }
    // Called after the lock's block has ended, so a message logged from here could enter the
    // handler again without deadlock. Where the context carries no file, this position stands in.
    QTest::qFail(qPrintable(QStringLiteral("warning: ") + strMessage),
                 context.file ? context.file : __FILE__, context.file ? context.line : __LINE__);
}
