// Threads: see lab_harness.h.
#include "integration/lab_harness.h"

#include <chrono>

#include "platform/headless/headless_control.h"
#include "platform/window/messages.h"
#include <lumivar/lumivar.h>
#include "runtime/window/key_queue.h"
#include "runtime/window/window_registry.h"

namespace lab_test {
namespace {

namespace headless = platform::headless;
using Clock = std::chrono::steady_clock;

std::shared_ptr<lumivar::WindowRecord> record_of(const LabRun& run) {
    return lumivar::window_record_of(run.window);
}

}  // namespace

bool start_laboratory(LabRun& run, std::string& why) {
    lab::lab_state = lab::LabState{};
    const int32_t index = lumivar::window_count();
    run.thread = std::thread([&run] {
        run.exit_code = lab::run_laboratory();
        run.ended = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    constexpr size_t left_button = platform::WM_LBUTTONDOWN - platform::WM_MOUSEMOVE;
    while (Clock::now() < deadline && !run.ended) {
        run.window = lumivar::window_handle_at(index);
        const std::shared_ptr<lumivar::WindowRecord> record = run.window ? record_of(run) : nullptr;
        if (record && record->mouse_handlers[left_button].load()) {
            run.keys = record->key_queue;
            if (settle(run)) return true;
            why = "the window did not settle after the first screen";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    why = run.ended ? "run_laboratory returned during start-up" : "no click handler within 10 s";
    return false;
}

int stop_laboratory(LabRun& run) {
    if (!run.thread.joinable()) return run.exit_code;
    if (!run.ended) key(run, platform::VK_ESCAPE, 27);
    run.thread.join();
    return run.exit_code;
}

void click(const LabRun& run, int32_t x, int32_t y) {
    headless::post_input(run.window, platform::WM_LBUTTONDOWN, 1,
                         platform::make_point_lparam(x, y));
    settle(run);
}

void key(const LabRun& run, uint32_t virtual_key, int32_t character) {
    headless::post_input(run.window, platform::WM_KEYDOWN, virtual_key, 1, character);
}

bool settle(const LabRun& run) { return headless::wait_until_idle(run.window); }

platform::Surface screen(const LabRun& run) { return headless::screen_of(run.window); }

size_t queued_key_bytes(const LabRun& run) {
    if (!run.keys) return 0;
    std::lock_guard guard(run.keys->mutex);
    return run.keys->bytes.size();
}

}  // namespace lab_test
