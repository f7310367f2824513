/*
 * Tunes glibc's malloc and trims its heap through mallopt and malloc_trim; with another C library
 * both functions have empty bodies.
 */
#include "process_memory.h"

// Defines __GLIBC__ on glibc.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kinlo {

void fixAllocatorSettings() {
#ifdef __GLIBC__
    constexpr int kArenas = 4;
    constexpr int kMapFrom = 256 * 1024;
    mallopt(M_ARENA_MAX, kArenas);
    mallopt(M_MMAP_THRESHOLD, kMapFrom);
    mallopt(M_TRIM_THRESHOLD, 2 * kMapFrom);
#endif
}

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace kinlo
