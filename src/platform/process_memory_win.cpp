#include "process_memory.h"

namespace ProcessMemory {

void limitAllocatorPools()
{
}

int allocatorPools()
{
    return -1;
}

} // namespace ProcessMemory
