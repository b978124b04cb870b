// Threads: see cups_server.h.
#include "support/cups_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

constexpr const char* DRIVER_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* SERVER_PROGRAMS = "/usr/lib/cups";
constexpr const char* CUPSD = "/usr/sbin/cupsd";
constexpr int START_WAIT_MS = 10000;

int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool accepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool run(const std::vector<std::string>& arguments, const std::string& log) {
    const pid_t pid = spawn(arguments, log);
    if (pid < 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The driver's PPD on the queue's paper, its printable area replaced where the queue says so.
std::string ppd_for(const CupsQueue& q) {
    std::istringstream in(read_file(DRIVER_PPD));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("*DefaultPageSize:", 0) == 0 || line.rfind("*DefaultPageRegion:", 0) == 0 ||
            line.rfind("*DefaultImageableArea:", 0) == 0 ||
            line.rfind("*DefaultPaperDimension:", 0) == 0) {
            line = line.substr(0, line.find(':') + 1) + " " + q.page_size;
        } else if (!q.imageable_area.empty() &&
                   line.rfind("*ImageableArea " + q.page_size + "/", 0) == 0) {
            line = line.substr(0, line.find(':') + 1) + " \"" + q.imageable_area + "\"";
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

bool cups_server_available() {
    return access(CUPSD, X_OK) == 0 && access(DRIVER_PPD, R_OK) == 0 &&
           access((std::string(SERVER_PROGRAMS) + "/filter/pdftops").c_str(), X_OK) == 0 &&
           std::system("command -v lpadmin >/dev/null 2>&1") == 0;
}

CupsServer::CupsServer(const std::vector<CupsQueue>& queues) {
    if (!cups_server_available()) return;
    char pattern[] = "/tmp/lumivar-cups-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    // A server started as root runs its filters as an unprivileged user, who must reach the
    // spool and the output folder.
    chmod(folder.c_str(), 0755);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "bin", "out", "ppd-source"})
        mkdir((folder + "/" + sub).c_str(), 0755);
    chmod((folder + "/tmp").c_str(), 01777);
    chmod((folder + "/out").c_str(), 01777);
    // The server's programs, with nothing of the machine's own configuration.
    for (const char* sub : {"backend", "cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
        symlink((std::string(SERVER_PROGRAMS) + "/" + sub).c_str(), (folder + "/bin/" + sub).c_str());
    const int port = free_port();
    if (port == 0) return;
    address = "127.0.0.1:" + std::to_string(port);
    write_file(folder + "/cupsd.conf",
               "Listen " + address + "\nLogLevel info\nBrowsing No\nWebInterface No\n"
               "DefaultAuthType None\nJobRetryLimit 0\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    write_file(folder + "/cups-files.conf",
               "ServerRoot " + folder + "\nRequestRoot " + folder + "/spool\nTempDir " + folder +
                   "/tmp\nCacheDir " + folder + "/cache\nStateDir " + folder +
                   "/state\nServerBin " + folder + "/bin\nAccessLog " + folder +
                   "/log/access_log\nErrorLog " + folder + "/log/error_log\nPageLog " + folder +
                   "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
    // The clients of this process read their own settings from the same folder, never the user's.
    write_file(folder + "/client.conf", "ServerName " + address + "\n");
    if (const char* s = std::getenv("CUPS_SERVER")) had_server = true, saved_server = s;
    if (const char* s = std::getenv("CUPS_SERVERROOT")) had_root = true, saved_root = s;
    setenv("CUPS_SERVER", address.c_str(), 1);
    setenv("CUPS_SERVERROOT", folder.c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");

    const std::string log = folder + "/log/programs";
    const pid_t started =
        spawn({CUPSD, "-f", "-c", folder + "/cupsd.conf", "-s", folder + "/cups-files.conf"}, log);
    if (started < 0) return;
    pid = started;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_WAIT_MS);
    while (!accepts(port)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid || std::chrono::steady_clock::now() > until) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const CupsQueue& q : queues) {
        const std::string ppd = folder + "/ppd-source/" + q.name + ".ppd";
        write_file(ppd, ppd_for(q));
        if (!run({"lpadmin", "-h", address, "-p", q.name, "-E", "-v", "file://" + output_of(q.name),
                  "-P", ppd},
                 log)) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
            return;
        }
    }
    if (!queues.empty()) run({"lpadmin", "-h", address, "-d", queues.front().name}, log);
}

CupsServer::~CupsServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (had_server)
        setenv("CUPS_SERVER", saved_server.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
    if (had_root)
        setenv("CUPS_SERVERROOT", saved_root.c_str(), 1);
    else
        unsetenv("CUPS_SERVERROOT");
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

std::string CupsServer::output_of(const std::string& queue) const {
    return folder + "/out/" + queue + ".ps";
}

bool CupsServer::wait_until_idle(int timeout_ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        cups_job_t* jobs = nullptr;
        const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        if (active == 0) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string CupsServer::log() const {
    return read_file(folder + "/log/error_log") + read_file(folder + "/log/programs");
}

}  // namespace test_support
