#include "mainwindow.h"

#include "filereplacer.h"

#include <QDebug>

MainWindow::MainWindow(int& argc, char** argv, const QString& strAppDir, FileReplacer* pReplacer)
    : QGuiApplication(argc, argv)
    , m_pFileReplacer(pReplacer ? pReplacer : new FileReplacer)
    , m_strAppDir(strAppDir.isEmpty() ? applicationDirPath() : strAppDir)
{
    m_strParentDir = m_strAppDir.left(m_strAppDir.lastIndexOf(QLatin1Char('/')));
}

MainWindow::~MainWindow()
{
    delete m_pFileReplacer;
}

void MainWindow::startFallback()
{
    QStringList failed;
    m_pFileReplacer->rollbackOldFiles(m_strAppDir, &failed);
    if (failed != m_failedFiles) {
        m_failedFiles = failed;
        emit failedFilesChanged();
    }
    if (failed.isEmpty()) {
        emit replaceSuccessChanged();
        return;
    }
    qDebug().noquote() << "not rolled back:" << failed.join(QStringLiteral(", "));
}
