#include "process_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory {

void setUpAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kMaxPools);
    // Setting it at all turns glibc's raising of it off (and fixes the trim threshold with it).
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

AllocatorFigures allocatorFigures()
{
    AllocatorFigures out;
#if defined(__GLIBC__)
    // glibc's own account (mallinfo2 counts only the main pool): one <heap nr=...> per pool,
    // then the totals, <total type="fast|rest|mmap" ... size="..."/> and
    // <system type="current" size="..."/>.
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    if (!stream)
        return out;
    malloc_info(0, stream);
    std::fclose(stream);
    const auto lastSizeOf = [text](const char *tag) -> double {
        const char *found = nullptr;
        for (const char *at = text; (at = std::strstr(at, tag)) != nullptr; ++at)
            found = at;
        const char *value = found ? std::strstr(found, "size=\"") : nullptr;
        return value ? std::strtod(value + 6, nullptr) / (1024.0 * 1024.0) : 0.0;
    };
    out.ownMappings = int(mallinfo2().hblks);
    out.pools = 0;
    for (const char *at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++out.pools;
    const double freeFast = lastSizeOf("<total type=\"fast\"");
    const double freeRest = lastSizeOf("<total type=\"rest\"");
    out.keptFreeMiB = freeFast + freeRest;
    out.inUseMiB = lastSizeOf("<system type=\"current\"") - out.keptFreeMiB + lastSizeOf("<total type=\"mmap\"");
    std::free(text);
#endif
    return out;
}

} // namespace ProcessMemory
