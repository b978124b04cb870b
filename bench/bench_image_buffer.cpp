// put_image of the laboratory's 401 x 401 buffer against a plain copy of the same bytes into a
// page of the same shape, and capture_image, on the headless backend. The window draws on a page
// it does not show, so no repaint competes for the lock.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <lumivar/lumivar.h>

namespace {

using namespace lumivar;

constexpr int32_t SIDE = 401;

std::vector<uint8_t>& buffer() {
    static std::vector<uint8_t> b = [] {
        open_window(890, 820, 0, 0, "Lumivar", true, false);
        std::vector<uint8_t> bytes(image_buffer_size(5, 5, 5 + SIDE - 1, 5 + SIDE - 1));
        capture_image(5, 5, 5 + SIDE - 1, 5 + SIDE - 1, bytes.data());
        return bytes;
    }();
    return b;
}

void put_401(benchmark::State& state) {
    const uint8_t* b = buffer().data();
    for (auto _ : state) put_image(410, 410, b);
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 4);
}
BENCHMARK(put_401);

void capture_401(benchmark::State& state) {
    uint8_t* b = buffer().data();
    for (auto _ : state) capture_image(5, 5, 5 + SIDE - 1, 5 + SIDE - 1, b);
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 4);
}
BENCHMARK(capture_401);

// The floor: the same rows copied into an 890-pixel-wide page with memcpy.
void plain_copy_401(benchmark::State& state) {
    const uint8_t* b = buffer().data() + IMAGE_HEADER_BYTES;
    static std::vector<uint32_t> page(890 * 820);
    for (auto _ : state) {
        for (int32_t y = 0; y < SIDE; ++y)
            std::memcpy(&page[static_cast<size_t>(410 + y) * 890 + 410], b + static_cast<size_t>(y) * SIDE * 4,
                        SIDE * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 4);
}
BENCHMARK(plain_copy_401);

}  // namespace

int main(int argc, char** argv) {
    setenv("LUMIVAR_PLATFORM", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
