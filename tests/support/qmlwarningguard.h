#ifndef QMLWARNINGGUARD_H
#define QMLWARNINGGUARD_H

#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Makes every warning a failure of the GUI test that is running: QML errors, binding loops,
// undefined references, type errors, console.warn and console.error, and warnings of the
// C++ code under test alike. Keep one per test program (e.g. as a member of the test class)
// and call install() in initTestCase(): QTest puts its own message handler in place when the
// tests start, and the guard goes in front of it. QTest's handler still prints each message.
//
// A warning inside a test function fails that function at once (QTest::qFail, the test goes
// on to its end); a warning outside one (a thread, a destructor after the test) is kept, so
// the next check fails: end cleanup() with QVERIFY2(guard.isClean(), qPrintable(guard.report())).
// A test that provokes a warning on purpose announces it with expect() rather than
// QTest::ignoreMessage, which this handler cannot see.
class QmlWarningGuard
{
public:
    QmlWarningGuard();
    ~QmlWarningGuard();

    // Puts the guard in front of the current message handler (again, if need be).
    void install();

    QmlWarningGuard(const QmlWarningGuard&) = delete;
    QmlWarningGuard& operator=(const QmlWarningGuard&) = delete;

    // The next message matching pattern is expected: it fails nothing and is not printed.
    void expect(const QRegularExpression& pattern);
    // Every message matching pattern is tolerated for the rest of the program.
    void allow(const QRegularExpression& pattern);
    // Expected messages that have not come.
    QStringList missingExpected() const;

    // Warnings that came outside a test function (or from another thread) since the last
    // takeMessages(); those inside one have failed it already.
    QStringList messages() const;
    QStringList takeMessages();
    bool isClean() const { return messages().isEmpty(); }
    // Those messages, one a line, for a failure text.
    QString report() const;

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& strMessage);
    // True when the message is expected or allowed (an expected one is used up).
    bool isTolerated(const QString& strMessage);

    static QmlWarningGuard* s_pActive;

    QtMessageHandler m_pPrevious = nullptr;
    bool m_bInstalled = false;
    mutable QMutex m_mutex;
    QList<QRegularExpression> m_expected;
    QList<QRegularExpression> m_allowed;
    QStringList m_messages;
    // The test function (and data row) that has already been failed, so one is failed once.
    QString m_strFailedFunction;
};

#endif
