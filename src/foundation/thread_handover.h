#pragma once

// A hand-over between threads that ThreadSanitizer cannot see for itself: one made through Qt's
// own locks (a queued call, a thread pool's queue, the scene graph blocking the GUI thread while
// the render thread synchronises), since the system's Qt is built without ThreadSanitizer. The
// handing thread calls handOver() on a key after its last write; the receiving thread calls
// takeOver() on the same key before its first read. The key is any address both sides know (the
// job, the item). Without ThreadSanitizer both are empty and cost nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
}
#endif

namespace ThreadHandover {

inline void handOver([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void takeOver([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(key));
#endif
}

} // namespace ThreadHandover
