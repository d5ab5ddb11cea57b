/*
 * Loads the progress window's QML and checks its geometry, text and visibility against a small
 * object that takes the application's place. The QML reaches that object as the context property
 * "mainwindow", which is set before loading so that its bindings resolve from the start. From then
 * on the test drives the window only by signals: one shows and hides it, the other makes the bar
 * and the text read the progress again.
 */
#include "testenvironment.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The part of the Updater's application object that its window reads.
class ProgressSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong progress MEMBER m_nProgress NOTIFY progressChanged)

public:
    // Writing the member directly bypasses the property's generated setter, so the signal is
    // emitted here; without it, QML bindings would keep the old value.
    void setProgress(qlonglong n)
    {
        m_nProgress = n;
        emit progressChanged();
    }

signals:
    void progressChanged();
    void showProgressbarChanged(bool isOpen);

private:
    qlonglong m_nProgress = 0;
};

// The Updater's progress window as its resources carry it.
class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void hiddenUntilShownAndFollowsProgress()
    {
        // Declared before the engine and therefore destroyed after it, so the bindings never
        // outlive the object they read.
        ProgressSource source;
        QQmlApplicationEngine engine;
        engine.rootContext()->setContextProperty("mainwindow", &source);
        engine.load(QUrl("qrc:/qml/main.qml"));
        // A QML file that fails to load leaves no root object, and first() below needs one.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("程序升级中..."));
        QCOMPARE(window->size(), QSize(380, 50));
        QCOMPARE(window->minimumSize(), QSize(380, 50));
        QCOMPARE(window->maximumSize(), QSize(380, 50));

        auto* bar = window->findChild<QQuickItem*>("progressBar");
        auto* text = window->findChild<QQuickItem*>("progressText");
        QVERIFY(bar && text);
        QCOMPARE(bar->width(), 0.0);
        QCOMPARE(text->property("text").toString(), QStringLiteral("0%"));

        emit source.showProgressbarChanged(true);
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        source.setProgress(40);
        // The full bar is 350 wide, the window's 380 less a margin of 15 on both sides; 40 percent
        // of it is 140.
        QCOMPARE(bar->width(), 140.0);
        QCOMPARE(bar->x(), 15.0);
        QCOMPARE(bar->height(), 30.0);
        QCOMPARE(bar->y() + bar->height() / 2, window->height() / 2.0);
        QCOMPARE(bar->property("color").value<QColor>(), QColor("#77dd77"));
        QCOMPARE(text->property("text").toString(), QStringLiteral("40%"));
        source.setProgress(100);
        QCOMPARE(bar->width(), 350.0);

        emit source.showProgressbarChanged(false);
        QVERIFY(!window->isVisible());
    }
};

ZENTRO_TEST_GUI_MAIN(TestProgressWindow)

#include "tst_progresswindow.moc"
