#include "process_memory.h"

namespace ProcessMemory {

void limitAllocatorPools()
{
}

void releaseFreedMemory()
{
}

AllocatorFigures allocatorFigures()
{
    return {};
}

} // namespace ProcessMemory
