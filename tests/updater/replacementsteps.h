#pragma once

#include <QByteArrayList>
#include <QtTest>

// The steps of the replacement of version 4 over version 3, which version 2 preceded, as the
// replacement announces them: the record of the update, the backup of version 2's libB.so
// (which version 4 does not replace) retired, six steps for each file (one more for readme,
// whose note that version 3 added it goes), the record of the completion.
inline QByteArrayList versionFourSteps()
{
    QByteArrayList steps{"update-recorded lastUpdate.conf", "backup-retired libB.so"};
    for (const QByteArray& name : {QByteArray("Zentrovia"), QByteArray("libA.so"), QByteArray("plugin"), QByteArray("readme")}) {
        steps << "backup-copied " + name << "backup-written " + name << "copy-written " + name << "installed " + name
              << "new-removed " + name;
        if (name == "readme")
            steps << "other-backup-removed " + name;
        steps << "backup-committed " + name;
    }
    steps << "update-completed lastUpdate.conf";
    return steps;
}

// A row for a kill after each of those steps, followed by the Updater or by Quillane and the
// Updater: columns killAfter (the step's number from 1), step and quillaneNext.
inline void addRowsOfAKillAfterEachStep()
{
    QTest::addColumn<int>("killAfter");
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<bool>("quillaneNext");
    const QByteArrayList steps = versionFourSteps();
    for (int i = 0; i < steps.size(); ++i) {
        QTest::addRow("after %s, then the Updater", steps.at(i).constData()) << i + 1 << steps.at(i) << false;
        QTest::addRow("after %s, then Quillane and the Updater", steps.at(i).constData()) << i + 1 << steps.at(i) << true;
    }
}
