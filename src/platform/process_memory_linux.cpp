#include "process_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory {

void limitAllocatorPools()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kMaxPools);
#endif
}

int allocatorPools()
{
#if defined(__GLIBC__)
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    int pools = 0;
    for (const char *at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++pools;
    std::free(text);
    return pools;
#else
    return -1;
#endif
}

} // namespace ProcessMemory
