// Running zenity, the desktop's dialog program, for the file and print dialogs.
//
// Threads: any thread. While the dialog is open the calling thread serves its own windows'
// messages (x11_internal.h, serve_messages_until_readable).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// Starts arguments[0] (looked up on PATH) directly with the argument vector, never through a
// shell, so no text in it is ever interpreted; stdin is /dev/null, stderr is dropped and no
// descriptor above these three is passed on, whether ours or one the program inherited. Answers
// its standard output without the final line ends when it exits with 0 and wrote something;
// nullopt on cancel, failure or a missing program. On a thread with a window the dialog is
// attached to it (transient for it, not modal). If the calling thread's windows close while it
// is open, the dialog is ended and the answer is nullopt. A dialog that opens larger than the
// work area is made to fit it (x11_dialog_size.h). dialog names the dialog in the last error
// text when the program cannot be started ("file dialog", "print dialog").
std::optional<std::string> run_zenity(const std::vector<std::string>& arguments,
                                      const std::string& dialog);

// How a dialog ended: answered (OK, its output possibly empty), cancelled (the user, or the
// caller's windows closing), or failed (the program missing or ending in error).
enum class DialogEnd { ANSWERED, CANCELLED, FAILED };
struct ZenityAnswer {
    DialogEnd end = DialogEnd::FAILED;
    std::string text;    // ANSWERED: standard output without the final line ends
    std::string reason;  // FAILED: a sentence naming the dialog ("The print dialog (zenity) ...")
};
// run_zenity, telling the three ends apart.
ZenityAnswer run_zenity_dialog(const std::vector<std::string>& arguments, const std::string& dialog);

}  // namespace platform::x11
