#pragma once

namespace kinlo {

// Sets how glibc hands memory back, process-wide, from the module's first start on. The module's
// threads (render, rasteriser, decoder, network) come and go with each start; each new one took an
// arena of its own (up to eight per core), and an arena keeps the top it grew to resident, which
// malloc_trim does not cut for any arena but the main one. So every start and stop left a megabyte
// or two in yet another arena. Four arenas are shared instead, blocks from 256 KB get mappings of
// their own, and an arena's top is cut once it passes 512 KB (left dynamic, both thresholds rise
// with the largest block freed, to 32 and 64 MB).
void fixAllocatorSettings();

// Hands the pages of freed heap back to the system (after stop, when the module's memory is free).
void returnFreedMemory();

}  // namespace kinlo
