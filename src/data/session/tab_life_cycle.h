#pragma once

#include <QObject>
#include <QString>

#include <optional>

class Clock;
class ClockTimer;

// When a tab of the shell that shows continue watching refreshes it, away from any view: it
// hears the navigation (tab, top route, stack size), the offline-playback counter and the
// clock, and asks for an offline re-merge, a server reload or a rebuild for a new day. The home
// tab and the own profile each keep one, watching their own tab. Delays run on the injected
// clock, so tests step through them in milliseconds.
//
// - the route stack shrank: a re-merge after 400 ms;
// - the watched tab came into view with no route on top: a re-merge after 150 ms;
// - the last pushed route was closed, whatever tab is selected: the hidden set is re-read at
//   once and the server data reloaded after 1.5 s and again after 3 s;
// - the offline counter moved: one re-merge 400 ms after the last move;
// - every 60 s, when asked for: a new local day asks for a rebuild.
// Nothing is asked for once the page is gone (setActive(false)).
class TabLifeCycle : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kStackShrinkMergeMs = 400;
    static constexpr qint64 kTabShownMergeMs = 150;
    static constexpr qint64 kFirstReloadMs = 1500;
    static constexpr qint64 kSecondReloadMs = 3000;
    static constexpr qint64 kOfflineDebounceMs = 400;
    static constexpr qint64 kDayCheckMs = 60000;

    // `tabIndex` is the shell tab whose coming into view asks for a re-merge; `checksDay` runs
    // the minute timer that watches the local day.
    TabLifeCycle(Clock *clock, int tabIndex, bool checksDay, QObject *parent = nullptr);

    // The navigation as it is when the page starts listening.
    void start(int tab, const std::optional<QString> &topRoute, int stackLength, int offlineCounter);
    void navigationChanged(int tab, const std::optional<QString> &topRoute, int stackLength);
    void offlineCounterChanged(int counter);
    // Checks the day now (the periodic timer, when running, does the same every minute).
    void checkDay();
    void setActive(bool active) { m_active = active; }
    [[nodiscard]] bool tabVisible() const { return m_tabVisible; }

Q_SIGNALS:
    void mergeRequested();
    void reloadRequested();
    void hiddenReloadRequested();
    void dayChanged();

private:
    int localDay() const;
    void later(qint64 ms, void (TabLifeCycle::*signal)());

    Clock *m_clock;
    int m_tabIndex;
    ClockTimer *m_debounce;
    ClockTimer *m_dayTimer = nullptr;
    std::optional<QString> m_lastTopRoute;
    int m_lastStackLength = 0;
    bool m_tabVisible = true;
    int m_lastOfflineCounter = 0;
    int m_day = 0;
    bool m_active = true;
};
