#pragma once

// How the process's memory allocator is set up. Each system has its own half
// (process_memory_linux.cpp, process_memory_win.cpp).
namespace ProcessMemory {

// The most allocator pools (arenas) the process keeps. Call setUpAllocator() first thing in
// main(), before any thread starts.
inline constexpr int kMaxPools = 4;

// Blocks from this size up get a mapping of their own, returned to the system as soon as they
// are freed: pictures (a poster at its shown size is about 150 KiB, a reel's cover 3.5 MiB).
inline constexpr int kOwnMappingBytes = 128 * 1024;

// Sets the allocator up for a long session, where the system's allocator needs it (glibc):
// - it bounds the per-thread pools, which glibc makes one per thread and which keep what they
//   freed: libmpv runs a dozen threads per player, and every thread that ever allocated left a
//   pool behind, holding hundreds of MiB of freed memory resident after the reels were closed;
// - it fixes the size from which a block gets a mapping of its own (kOwnMappingBytes). glibc
//   raises that size each time such a block is freed, up to 32 MiB, so after the first picture
//   went every later one was carved out of the pools, and pictures of many sizes, decoded and
//   dropped screen after screen, left holes that a give-back cannot return: resident memory
//   crept up a few MiB a round of use while the memory in use stayed flat.
// The Windows heap has no such pools and maps large blocks by itself: nothing to do.
void setUpAllocator();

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
    int ownMappings = -1;    // blocks with a mapping of their own; -1 where the system does not say
};
AllocatorFigures allocatorFigures();

// The allocator pools in use now (-1 where the system does not say).
inline int allocatorPools()
{
    return allocatorFigures().pools;
}

} // namespace ProcessMemory
