// File dialogs on the Linux desktop through zenity, started directly with an argument vector
// (never through a shell, so no file name or filter text is ever interpreted); the chosen path is
// zenity's standard output. Cancel, failure and a missing zenity all answer nullopt.
//
// Not yet: the desktop portal's file chooser over D-Bus.
//
// Threads: any thread; nothing is shared.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/x11/x11_internal.h"

extern char** environ;

namespace platform::x11 {
namespace {

std::string with_case(const std::string& pattern, int (*change)(int)) {
    std::string out = pattern;
    for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

// zenity matches patterns with case, the request means them without: each goes in both cases.
std::string filter_argument(const FileDialogRequest& request) {
    std::string patterns;
    std::vector<std::string> seen;
    for (const std::string& p : request.patterns) {
        for (const std::string& variant : {with_case(p, ::tolower), with_case(p, ::toupper)}) {
            bool dup = false;
            for (const std::string& s : seen) dup = dup || s == variant;
            if (dup) continue;
            seen.push_back(variant);
            if (!patterns.empty()) patterns += ' ';
            patterns += variant;
        }
    }
    // zenity splits the description from the patterns at '|'; one inside the text would end it.
    std::string description = request.filter_description;
    for (char& c : description)
        if (c == '|') c = '/';
    return "--file-filter=" + description + " | " + patterns;
}

std::optional<std::string> run_zenity(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0) {
        set_last_error("The file dialog could not be started: no pipe.");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The toolkit's warnings (no session bus and the like) are not the user's business.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        set_last_error("The file dialog (zenity) could not be started.");
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    for (;;) {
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
    // posix_spawnp reports a missing program as exit 127 of the child.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty()) return std::nullopt;
    return output;
}

std::vector<std::string> base_arguments(const FileDialogRequest& request) {
    std::vector<std::string> args{"zenity", "--file-selection"};
    if (!request.patterns.empty()) {
        args.push_back(filter_argument(request));
        args.push_back("--file-filter=All files | *");
    }
    return args;
}

}  // namespace

std::optional<std::string> x11_choose_file_to_open(const FileDialogRequest& request) {
    std::vector<std::string> args = base_arguments(request);
    args.push_back("--title=Open");
    std::optional<std::string> path = run_zenity(args);
    if (path && request.must_exist && access(path->c_str(), R_OK) != 0) return std::nullopt;
    return path;
}

std::optional<std::string> x11_choose_file_to_save(const FileDialogRequest& request) {
    std::vector<std::string> args = base_arguments(request);
    args.push_back("--save");
    if (request.confirm_overwrite) args.push_back("--confirm-overwrite");
    args.push_back("--title=Save as");
    return run_zenity(args);
}

}  // namespace platform::x11
