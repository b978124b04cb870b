// Running the real laboratory on the headless backend: lab::run_laboratory on a thread of the
// test (its application thread), in a folder of pictures the test writes, driven by posted
// clicks and keys and read back from the window's screen.
//
// Threads: the laboratory runs on LabRun's thread; its window thread runs the click handler.
// The test thread posts input and reads the screen, and reads lab::lab_state only after
// wait_until_idle, whose lock orders it after the window thread's last handler.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lab/lab_state.h"
#include "platform/backend.h"
#include "integration/lab_checks.h"
#include "platform/memory/surface.h"
#include "runtime/window/key_queue.h"

namespace lab_test {

struct LabRun {
    std::thread thread;
    std::atomic<bool> ended{false};
    std::atomic<int> exit_code{-1};
    platform::WindowHandle window = nullptr;
    // The window's key queue, shared with its record, so that it can be read after the end.
    std::shared_ptr<lumivar::KeyQueue> keys;
};

// Resets lab::lab_state, starts the laboratory and waits until its first screen is painted
// and its click handler is installed. False (with the reason) when that does not happen.
bool start_laboratory(LabRun& run, std::string& why);
// Sends Esc and waits for run_laboratory to return; its result.
int stop_laboratory(LabRun& run);

void click(const LabRun& run, int32_t x, int32_t y);  // and wait until handled and painted
void key(const LabRun& run, uint32_t virtual_key, int32_t character);  // posted, not waited for
bool settle(const LabRun& run);
platform::Surface screen(const LabRun& run);
size_t queued_key_bytes(const LabRun& run);

}  // namespace lab_test
