#pragma once

// A hand-over between threads that ThreadSanitizer cannot see for itself: one made through Qt's
// own locks (a queued call, a thread pool's queue, the scene graph blocking the GUI thread while
// the render thread synchronises), since the system's Qt is built without ThreadSanitizer. The
// handing thread calls handOver() on a key after its last write; the receiving thread calls
// takeOver() on the same key before its first read. The key is any address both sides know (the
// job, the item). Without ThreadSanitizer both are empty and cost nothing.

#include <type_traits>
#include <utility>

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

// A value that rides in a functor Qt runs on another thread than the one that made it (one
// given to QMetaObject::invokeMethod with a queued connection, or a slot connected directly to
// a signal another thread sends). Qt moves the functor into a call object on the making thread,
// runs it on the other and destroys it on whichever of the two lets go of it last, all behind
// its own locks and reference count. Each step marks the
// hand-over on the value's own address: made (handed over once written), used by the receiver
// (taken over before, handed back after), destroyed (taken over first). Any other capture of
// the functor would be a hand-over left unmarked: all it needs rides in the one value.
template <typename T>
class Carried
{
public:
    explicit Carried(T value)
        : m_value(std::move(value))
    {
        handOver(this);
    }
    Carried(const Carried &other)
        : m_value(other.m_value)
    {
        handOver(this);
    }
    Carried(Carried &&other) noexcept(std::is_nothrow_move_constructible_v<T>)
        : m_value(std::move(other.m_value))
    {
        handOver(this);
    }
    Carried &operator=(const Carried &) = delete;
    Carried &operator=(Carried &&) = delete;
    ~Carried() { takeOver(this); }

    // On the receiving thread: `reader` gets the value.
    template <typename Reader>
    void use(Reader &&reader) const
    {
        takeOver(this);
        std::forward<Reader>(reader)(m_value);
        handOver(this);
    }

private:
    T m_value;
};

} // namespace ThreadHandover
