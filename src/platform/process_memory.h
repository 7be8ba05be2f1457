#pragma once

// How the process's memory allocator is set up. Each system has its own half
// (process_memory_linux.cpp, process_memory_win.cpp).
namespace ProcessMemory {

// The most allocator pools (arenas) the process keeps. Call first thing in main(), before
// any thread starts.
inline constexpr int kMaxPools = 4;
// Blocks at least this large come straight from the system and go back to it when freed.
inline constexpr int kOwnMappingBytes = 256 * 1024;

// Bounds the allocator's per-thread pools where the system's allocator makes one per thread
// and keeps what they freed (glibc): libmpv runs a dozen threads per player, and every
// thread that ever allocated left a pool behind, holding hundreds of MiB of freed memory
// resident after the reels were closed. The Windows heap has no such pools: nothing to do.
// It also keeps large blocks (decoded pictures, painted items' pixels) out of the pools:
// glibc raises the size that gets a mapping of its own each time such a block is freed, after
// which pictures of a few hundred KiB are carved from the pools and their freed space stays
// resident; a fixed size keeps every picture's memory going back when it is freed.
void limitAllocatorPools();

// What the allocator holds now, over all its pools, where the system says. For tests and
// benches: resident memory alone cannot tell memory in use from memory freed but kept.
struct AllocatorFigures
{
    int pools = -1;          // -1 where the system does not say
    double inUseMiB = 0;     // handed out and not given back
    double keptFreeMiB = 0;  // freed, but still held by the pools
};
AllocatorFigures allocatorFigures();

// The allocator pools in use now (-1 where the system does not say).
inline int allocatorPools()
{
    return allocatorFigures().pools;
}

} // namespace ProcessMemory
