// Threads: see private_cups.h.
#include "windows/private_cups.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace wine_test {
namespace {

bool run(const std::vector<std::string>& args, const std::string& server) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("CUPS_SERVER=", 0) != 0) env_strings.push_back(*e);
    env_strings.push_back("CUPS_SERVER=" + server);
    std::vector<char*> env;
    for (std::string& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool start_private_cups(PrivateCups& cups, std::string& why) {
    namespace fs = std::filesystem;
    cups.folder = fs::temp_directory_path() / ("lumivar-cups-" + std::to_string(getpid()));
    fs::remove_all(cups.folder);
    for (const char* sub : {"etc", "spool", "cache", "state", "log", "out"})
        fs::create_directories(cups.folder / sub);
    // The server drops to an unprivileged user for its filters and backends; they write here.
    fs::permissions(cups.folder, fs::perms::all, fs::perm_options::replace);
    for (const char* sub : {"spool", "cache", "state", "log", "out"})
        fs::permissions(cups.folder / sub, fs::perms::all, fs::perm_options::replace);
    cups.socket = (cups.folder / "cups.sock").string();
    cups.printed_file = cups.folder / "out" / "page.prn";
    const std::string root = cups.folder.string();
    std::ofstream(cups.folder / "etc" / "cupsd.conf")
        << "Listen " << cups.socket << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
        << "</Policy>\n";
    std::ofstream files(cups.folder / "etc" / "cups-files.conf");
    files << "FileDevice Yes\nServerRoot " << root << "/etc\nRequestRoot " << root
          << "/spool\nCacheDir " << root << "/cache\nStateDir " << root << "/state\nTempDir "
          << root << "/spool\nErrorLog " << root << "/log/error_log\nAccessLog " << root
          << "/log/access_log\nPageLog " << root << "/log/page_log\nSandboxing Relaxed\n";
    // As root the server refuses to run its helpers as root, and asks for a user of its own.
    if (getuid() == 0) files << "User lp\nGroup lp\n";
    files.close();

    std::string conf = (cups.folder / "etc" / "cupsd.conf").string();
    std::string files_conf = (cups.folder / "etc" / "cups-files.conf").string();
    std::string cupsd = "cupsd";
    char flag_f[] = "-f", flag_c[] = "-c", flag_s[] = "-s";
    char* argv[] = {cupsd.data(), flag_f, flag_c, conf.data(), flag_s, files_conf.data(), nullptr};
    if (posix_spawnp(&cups.pid, "cupsd", nullptr, nullptr, argv, environ) != 0) {
        why = "cupsd cannot be started";
        cups.pid = -1;
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(cups.socket) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!fs::exists(cups.socket)) {
        why = "cupsd made no socket (see " + root + "/log/error_log)";
        return false;
    }
    const std::string uri = "file://" + cups.printed_file.string();
    if (!run({"lpadmin", "-p", PRIVATE_QUEUE, "-E", "-v", uri, "-m", "drv:///sample.drv/generic.ppd"},
             cups.socket) ||
        !run({"lpadmin", "-d", PRIVATE_QUEUE}, cups.socket)) {
        why = "the queue could not be set up";
        return false;
    }
    return true;
}

void stop_private_cups(PrivateCups& cups) {
    if (cups.pid > 0) {
        kill(cups.pid, SIGTERM);
        waitpid(cups.pid, nullptr, 0);
        cups.pid = -1;
    }
    std::error_code ignored;
    if (!cups.folder.empty()) std::filesystem::remove_all(cups.folder, ignored);
}

}  // namespace wine_test
