#include "process_memory.h"

namespace ProcessMemory {

void limitAllocatorPools()
{
}

AllocatorFigures allocatorFigures()
{
    return {};
}

} // namespace ProcessMemory
