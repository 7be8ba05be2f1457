#pragma once

// How the process's memory allocator is set up. Each system has its own half
// (process_memory_linux.cpp, process_memory_win.cpp).
namespace ProcessMemory {

// The most allocator pools (arenas) the process keeps. Call first thing in main(), before
// any thread starts.
inline constexpr int kMaxPools = 4;

// Bounds the allocator's per-thread pools where the system's allocator makes one per thread
// and keeps what they freed (glibc): libmpv runs a dozen threads per player, and every
// thread that ever allocated left a pool behind, holding hundreds of MiB of freed memory
// resident after the reels were closed. The Windows heap has no such pools: nothing to do.
void limitAllocatorPools();

// Gives the memory the allocator holds freed back to the system. glibc keeps freed blocks in
// its pools, pictures of a few hundred KiB among them once it has raised the size that gets a
// mapping of its own (it does each time such a block is freed), so a screen that decoded and
// dropped pictures stays that much larger. Costs a walk over the pools: call it at rest, not
// per frame. The Windows heap returns large freed blocks by itself: nothing to do.
void releaseFreedMemory();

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
