// A block of memory that ends exactly at a page the process may not touch, so that a write one
// byte past its end faults. One implementation per system (guarded_block_posix.cpp,
// guarded_block_win32.cpp). Address space only: pages never written cost no memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct GuardedBlock {
    uint8_t* block = nullptr;  // size bytes, followed by the inaccessible page; null if none
    void* region = nullptr;
    size_t region_size = 0;
};

// Null block when the system cannot give that much address space.
GuardedBlock make_guarded_block(size_t size);
void free_guarded_block(GuardedBlock& guarded);
