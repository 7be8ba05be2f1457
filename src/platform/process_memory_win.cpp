#include "process_memory.h"

namespace ProcessMemory {

void setUpAllocator()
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
