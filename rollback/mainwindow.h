#ifndef ROLLBACK_MAINWINDOW_H
#define ROLLBACK_MAINWINDOW_H

#include <QGuiApplication>
#include <QStringList>

class FileReplacer;

// Quillane's application object: puts the "-old" files that the last update left beside it
// back into the installation folder, when the operator confirms in its dialog.
class MainWindow : public QGuiApplication
{
    Q_OBJECT
    // The files that could not be put back by the last rollback.
    Q_PROPERTY(QStringList failedFiles READ failedFiles NOTIFY failedFilesChanged)

public:
    // strAppDir: the folder holding the "-old" files; empty for the program's own folder.
    // pReplacer: the object that carries out the file operations (owned); null for a plain
    // FileReplacer.
    MainWindow(int& argc, char** argv, const QString& strAppDir = QString(), FileReplacer* pReplacer = nullptr);
    ~MainWindow() override;

    QStringList failedFiles() const { return m_failedFiles; }

    // Carries out the rollback: replaceSuccessChanged when every file was put back,
    // failedFilesChanged naming those that were not.
    Q_INVOKABLE void startFallback();

signals:
    void replaceSuccessChanged();
    void failedFilesChanged();

private:
    FileReplacer* m_pFileReplacer = nullptr;
    QString m_strAppDir;    // the tool's folder, which holds the "-old" files
    QString m_strParentDir; // the installation folder
    QStringList m_failedFiles;
};

#endif
