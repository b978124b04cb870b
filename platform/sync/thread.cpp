#include "platform/sync/thread.h"

#include <system_error>
#include <thread>

#include "platform/files/last_error.h"
#include "platform/window/window_core.h"

namespace platform {

std::shared_ptr<ThreadHandle> start_thread(ThreadBody body, void* argument) {
    auto handle = std::make_shared<ThreadHandle>();
    handle->ended = make_event(false);
    try {
        std::thread thread([handle, body, argument] {
            handle->exit_code = body(argument);
            end_thread_queue();
            signal_event(*handle->ended);
        });
        handle->id = thread.get_id();
        thread.detach();
    } catch (const std::system_error& e) {
        set_last_error(std::string("A thread could not be started: ") + e.what() + ".");
        return nullptr;
    }
    return handle;
}

}  // namespace platform
