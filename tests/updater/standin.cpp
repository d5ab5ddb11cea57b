// A stand-in for a program of the installation, for the tests of the Updater and of the main
// program's update client. At every start it appends "<its file name> started <argument
// count>" to "starts.txt" beside its executable (its own folder is read from /proc, as the
// Updater starts it by its full path). When ended by SIGTERM it appends "<name> terminated"
// first, unless a file "ignore-term" lies beside it: then it ignores SIGTERM and only
// SIGKILL ends it. Otherwise it waits; it ends on its own after two minutes.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_name;

void append(const std::string& line)
{
    if (FILE* file = std::fopen((g_folder + "/starts.txt").c_str(), "a")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

void onTerminate(int)
{
    append(g_name + " terminated");
    _exit(0);
}

} // namespace

int main(int argc, char**)
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return 1;
    path[n] = '\0';
    std::string executable(path);
    const std::string deleted = " (deleted)";
    if (executable.size() > deleted.size()
        && executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0)
        executable.resize(executable.size() - deleted.size());
    g_folder = executable.substr(0, executable.rfind('/'));
    g_name = executable.substr(executable.rfind('/') + 1);

    if (::access((g_folder + "/ignore-term").c_str(), F_OK) == 0)
        std::signal(SIGTERM, SIG_IGN);
    else
        std::signal(SIGTERM, onTerminate);
    append(g_name + " started " + std::to_string(argc - 1));
    ::alarm(120);
    for (;;)
        ::pause();
}
