#include "cinstancelock.h"
#include "testenvironment.h"

#include <QtTest>

// One instance per key pair; the lock goes with its holder.
class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void secondHolderIsRefusedUntilTheFirstEnds()
    {
        auto first = std::make_unique<CInstanceLock>("RAQtpegl", "PMUpdateObject");
        QVERIFY(first->tryLock());
        CInstanceLock second("RAQtpegl", "PMUpdateObject");
        QVERIFY(!second.tryLock());
        QVERIFY(!second.tryLock()); // a refused attempt does not remove the holder's mark

        // Another program's keys are independent.
        CInstanceLock other("PMFallback", "PMFallbackObject");
        QVERIFY(other.tryLock());

        first.reset();
        CInstanceLock third("RAQtpegl", "PMUpdateObject");
        QVERIFY(third.tryLock());
    }
};

ZENTRO_TEST_MAIN(TestInstanceLock)

#include "tst_instancelock.moc"
