#include "support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lumivar_test {
namespace {

constexpr int START_TIMEOUT_MS = 10000;

}  // namespace

bool start_xvfb(XvfbServer& server, std::string& why, const std::string& screen) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int write_fd = dup(fds[1]);  // without close-on-exec, for the server to write to
        char fd_text[16];
        int n = 0;
        for (int v = write_fd, digits = 1; digits; v /= 10) {
            fd_text[n++] = static_cast<char>('0' + v % 10);
            digits = v >= 10;
        }
        for (int i = 0; i < n / 2; ++i) std::swap(fd_text[i], fd_text[n - 1 - i]);
        fd_text[n] = 0;
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), fd_text,
                        const_cast<char*>("-screen"), const_cast<char*>("0"),
                        const_cast<char*>(screen.c_str()), const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"), const_cast<char*>("-noreset"), nullptr};
        execvp(argv[0], argv);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_TIMEOUT_MS);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char c = 0;
        const ssize_t got = read(fds[0], &c, 1);
        if (got <= 0) break;  // the server ended without a display number
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        why = "Xvfb did not report a display (is it installed?)";
        return false;
    }
    server.pid = pid;
    server.display = ":" + number;
    setenv("DISPLAY", server.display.c_str(), 1);
    return true;
}

void stop_xvfb(XvfbServer& server) {
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    server.pid = -1;
}

const XvfbServer* shared_xvfb() {
    static XvfbServer server;
    static const bool started = [] {
        std::string why;
        if (!start_xvfb(server, why)) {
            std::fprintf(stderr, "Cannot start Xvfb: %s\n", why.c_str());
            return false;
        }
        std::atexit([] { stop_xvfb(server); });
        return true;
    }();
    return started ? &server : nullptr;
}

}  // namespace lumivar_test
