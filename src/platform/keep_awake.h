#pragma once

#include <QString>

#include <memory>

// Keeps the display awake (no screen saver, no display sleep) while held, such as while a
// video plays. Each platform has its own half (keep_awake_win.cpp, keep_awake_linux.cpp).
// acquire() and release() are cheap and idempotent; a system that cannot inhibit is
// silently left alone.
class KeepAwake
{
public:
    virtual ~KeepAwake();
    virtual void acquire(const QString &reason) = 0;
    virtual void release() = 0;
    [[nodiscard]] virtual bool isHeld() const = 0;

    // The lock of this operating system.
    static std::unique_ptr<KeepAwake> createSystem();
};

// Does nothing but remember whether it is held and how often it changed (tests, and
// systems without a way to inhibit).
class NullKeepAwake : public KeepAwake
{
public:
    void acquire(const QString &reason) override;
    void release() override;
    [[nodiscard]] bool isHeld() const override { return m_held; }
    [[nodiscard]] int acquireCount() const { return m_acquires; }
    [[nodiscard]] int releaseCount() const { return m_releases; }
    [[nodiscard]] QString reason() const { return m_reason; }

private:
    bool m_held = false;
    int m_acquires = 0;
    int m_releases = 0;
    QString m_reason;
};
