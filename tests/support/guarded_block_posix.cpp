#include <sys/mman.h>
#include <unistd.h>

#include "support/guarded_block.h"

GuardedBlock make_guarded_block(size_t size) {
    GuardedBlock g;
    const size_t page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t span = (size + page_size - 1) / page_size * page_size;
    void* region = mmap(nullptr, span + page_size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) return g;
    uint8_t* base = static_cast<uint8_t*>(region);
    if (mprotect(base + span, page_size, PROT_NONE) != 0) {
        munmap(region, span + page_size);
        return g;
    }
    g.region = region;
    g.region_size = span + page_size;
    g.block = base + span - size;
    return g;
}

void free_guarded_block(GuardedBlock& g) {
    if (g.region) munmap(g.region, g.region_size);
    g = GuardedBlock{};
}
