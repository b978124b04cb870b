// A thread whose queue could get no wake-up descriptor (the process is out of descriptors when
// the queue is made) still takes what other threads post to it: its waits come back on their
// own. Before, its wait slept forever and every message posted to it was left in the queue.
// A process of its own: it lowers the descriptor limit for a moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/window/messages.h"
#include "platform/window/window_core.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t PING = 0x0400 + 1;  // WM_USER + 1

intptr_t quiet_procedure(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// Holds every free descriptor below a lowered limit, so that the next one asked for fails.
struct DescriptorsExhausted {
    rlimit saved{};
    std::vector<int> held;

    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &saved);
        int highest = 0;
        for (int fd = 0; fd < 1024; ++fd)
            if (fcntl(fd, F_GETFD) != -1) highest = fd;
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(highest + 8);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    }
    ~DescriptorsExhausted() {
        for (int fd : held) close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
};

TEST(QueueWithoutWakeUp, MessagesPostedToItsThreadStillArrive) {
    ASSERT_TRUE(platform::add_window_class({"QueueWithoutWakeUp", quiet_procedure, false}));
    auto made = std::make_shared<std::promise<platform::WindowHandle>>();
    std::future<platform::WindowHandle> window_made = made->get_future();
    auto arrived = std::make_shared<std::promise<void>>();
    std::future<void> ping_taken = arrived->get_future();

    // The thread is started first, so that only its queue meets the exhausted process.
    auto go = std::make_shared<std::promise<void>>();
    std::shared_future<void> started = go->get_future().share();
    std::thread([made, arrived, started] {
        started.wait();
        platform::WindowCreation creation;
        creation.class_name = "QueueWithoutWakeUp";
        made->set_value(platform::new_native_window(creation, {10, 10}));
        for (;;) {
            platform::Message m;
            while (platform::take_message(m)) {
                if (m.message != PING) continue;
                platform::end_thread_queue();
                arrived->set_value();
                return;
            }
            platform::wait_for_messages(platform::NO_WAIT_SOURCE);
        }
    }).detach();

    testing::internal::CaptureStderr();  // its temporary file needs a descriptor: taken first
    {
        DescriptorsExhausted exhausted;
        ASSERT_FALSE(exhausted.held.empty());
        go->set_value();
        window_made.wait();
    }
    platform::WindowHandle window = window_made.get();
    ASSERT_NE(window, nullptr);
    // Let the thread settle into its wait before anything is posted.
    std::this_thread::sleep_for(100ms);
    platform::post_message(platform::Message{window, PING, 0, 0, -1});
    const bool taken = ping_taken.wait_for(5s) == std::future_status::ready;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no wake-up descriptor"), std::string::npos) << said;
    EXPECT_TRUE(taken) << "the message posted to the thread was never taken";
}

}  // namespace
