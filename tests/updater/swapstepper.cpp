// Runs the replacement of the waiting files of an Updater folder, as the Updater does, and
// kills itself (SIGKILL: nothing is cleaned up) right after the given step.
//   swapstepper UPDATER_FOLDER KILL_AFTER_STEP   (0: never)
// Prints one line per step and "steps N" at the end.
#include "filereplacer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

class KillingReplacer : public FileReplacer
{
public:
    explicit KillingReplacer(int nKillAfter)
        : m_nKillAfter(nKillAfter)
    {
    }

    int steps() const { return m_nSteps; }

protected:
    void stepDone(Step step, const QString& strName) override
    {
        ++m_nSteps;
        std::printf("%d %d %s\n", m_nSteps, int(step), qPrintable(strName));
        std::fflush(stdout);
        if (m_nSteps == m_nKillAfter)
            std::raise(SIGKILL);
    }

private:
    const int m_nKillAfter;
    int m_nSteps = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    KillingReplacer replacer(QByteArray(argv[2]).toInt());
    QStringList failed;
    replacer.replaceNewFiles(QString::fromLocal8Bit(argv[1]), &failed);
    std::printf("steps %d\n", replacer.steps());
    return failed.isEmpty() ? 0 : 1;
}
