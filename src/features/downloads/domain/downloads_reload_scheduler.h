#pragma once

#include <QObject>
#include <QPointer>

class Clock;
class ClockTimer;

// Folds the download engine's change events into reloads of the downloads screen: one reload
// at most every 200 ms while the engine is busy, none while another screen covers this one,
// and one catch-up reload 480 ms after it is uncovered when something changed meanwhile.
class DownloadsReloadScheduler : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kCoalesceMs = 200;
    static constexpr qint64 kReturnDelayMs = 480;

    explicit DownloadsReloadScheduler(Clock *clock, QObject *parent = nullptr);

    // An engine event: schedules a reload unless one is on its way (the window starts at the
    // first event of a burst and is not extended by later ones).
    void notifyChange();
    // Another screen lies above (true) or the screen is on top again (false).
    void setCovered(bool covered);
    // Drops a scheduled reload (an action reloads at once instead).
    void cancelPending();

    [[nodiscard]] bool covered() const { return m_covered; }
    [[nodiscard]] bool reloadPending() const { return m_pending; }
    [[nodiscard]] bool reloadOnReturn() const { return m_reloadOnReturn; }

Q_SIGNALS:
    void reloadRequested();

private:
    Clock *m_clock;
    QPointer<ClockTimer> m_timer;
    QPointer<ClockTimer> m_returnTimer;
    bool m_covered = false;
    bool m_pending = false;
    bool m_reloadOnReturn = false;
};
