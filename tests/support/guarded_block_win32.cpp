/*
 * Rounds the size up to whole pages, reserves one page more and commits all but that one, then
 * places the block against the end of the committed part.
 */
#include <windows.h>

#include "support/guarded_block.h"

GuardedBlock make_guarded_block(size_t size) {
    GuardedBlock g;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page_size = info.dwPageSize;
    const size_t span = (size + page_size - 1) / page_size * page_size;
    // Reserved whole, committed up to the guard page, which stays reserved and so inaccessible.
    void* region = VirtualAlloc(nullptr, span + page_size, MEM_RESERVE, PAGE_NOACCESS);
    if (!region) return g;
    if (!VirtualAlloc(region, span, MEM_COMMIT, PAGE_READWRITE)) {
        VirtualFree(region, 0, MEM_RELEASE);
        return g;
    }
    g.region = region;
    g.region_size = span + page_size;
    // With 4096-byte pages and size 100, span is 4096 and the block starts at offset 3996.
    g.block = static_cast<uint8_t*>(region) + span - size;
    return g;
}

void free_guarded_block(GuardedBlock& g) {
    if (g.region) VirtualFree(g.region, 0, MEM_RELEASE);
    g = GuardedBlock{};
}
