// Threads: see x11_zenity.h.
#include "platform/x11/x11_zenity.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/last_error.h"
#include "platform/x11/x11_dialog_size.h"
#include "platform/x11/x11_internal.h"

extern char** environ;

namespace platform::x11 {

namespace {

ZenityAnswer failed(const std::string& reason) {
    set_last_error(reason);
    return {DialogEnd::FAILED, "", reason};
}

// What zenity says by its exit: 0 OK, 1 Cancel or the dialog closed, anything else a fault.
ZenityAnswer answer_of(int status, std::string output, const std::string& dialog) {
    const std::string program = "The " + dialog + " (zenity)";
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0) {
            while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
            return {DialogEnd::ANSWERED, output, ""};
        }
        if (code == 1) return {DialogEnd::CANCELLED, "", ""};
        // posix_spawnp may also report a missing program as exit 127 of the child.
        if (code == 127) return failed(program + " could not be started.");
        return failed(program + " failed (exit code " + std::to_string(code) + ").");
    }
    return failed(program + " ended unexpectedly.");
}

}  // namespace

std::optional<std::string> run_zenity(const std::vector<std::string>& arguments,
                                      const std::string& dialog) {
    ZenityAnswer answer = run_zenity_dialog(arguments, dialog);
    if (answer.end != DialogEnd::ANSWERED || answer.text.empty()) return std::nullopt;
    return std::move(answer.text);
}

ZenityAnswer run_zenity_dialog(const std::vector<std::string>& arguments, const std::string& dialog) {
    if (arguments.empty()) return failed("The " + dialog + " has nothing to run.");
    int out[2];
    // Close-on-exec: a dialog that another thread starts meanwhile must not inherit this pipe,
    // or this dialog would not see its end until that one ends.
    if (pipe2(out, O_CLOEXEC) != 0) return failed("The " + dialog + " could not be started: no pipe.");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The toolkit's warnings (no session bus and the like) are not the user's business.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else goes to the dialog: not this pipe's ends, and not what the program itself
    // inherited without close-on-exec (a launcher's or a terminal's descriptors), which the
    // dialog would hold open for as long as it lives.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> full = arguments;
    if (const std::optional<unsigned long> owner = dialog_owner()) {
        char id[32];
        std::snprintf(id, sizeof id, "--attach=0x%lx", *owner);
        full.push_back(id);
    }
    std::vector<char*> argv;
    for (const std::string& a : full) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawn_error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawn_error != 0) {
        close(out[0]);
        return failed("The " + dialog + " (zenity) could not be started: " +
                      std::strerror(spawn_error) + ".");
    }
    std::unique_ptr<DialogFit> fit = start_dialog_fit(pid);
    std::string output;
    char buffer[4096];
    bool abandoned = false;
    for (;;) {
        // The dialog has no owner window: the caller's windows stay usable while it is open.
        if (!serve_messages_until_readable(out[0])) {
            kill(pid, SIGTERM);
            abandoned = true;
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    stop_dialog_fit(fit);
    if (abandoned) return {DialogEnd::CANCELLED, "", ""};
    return answer_of(status, std::move(output), dialog);
}

}  // namespace platform::x11
