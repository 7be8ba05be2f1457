#pragma once

#include <QList>
#include <QObject>

#include <functional>

class Clock;
class ClockTimer;

// When the sections of a long page are built, so that its first frame waits only for what it
// shows and the rest fill in behind it without holding a frame up:
//
// - nothing is built before the plan of the first screen. The plan lets the sections that
//   start within `reach` build at once, in order, each one measured before the next is placed
//   (their heights are known only once they are built);
// - the rest wait for the plan, the page's first frame and kRestDelayMs more (the first
//   screen's own pieces, built a few per frame, go first), then build one at a time from the
//   top, each once the one above it is done: the page fills in where the user looks first;
// - once all are built and the page is idle, the sections are warmed one at a time from the
//   top (say, a row pictures its cards before it is scrolled to): every kWarmTickMs the
//   section being warmed is checked and the walk moves past it once it has settled; one that
//   does not settle within kWarmGiveUpTicks checks is left. Scrolling pauses the walk.
//
// The view tells it facts (how many sections, the first frame, a section built, a section
// settled, its measures, whether it scrolls) and binds its layout to the properties; every
// delay runs on the injected clock.
class StagedBuild : public QObject
{
    Q_OBJECT

    // Set by the view (its list's count).
    Q_PROPERTY(int sectionCount READ sectionCount WRITE setSectionCount NOTIFY sectionCountChanged)
    Q_PROPERTY(bool firstScreenPlanned READ firstScreenPlanned NOTIFY firstScreenPlannedChanged)
    // Sections below this index are built at once (not in the background) when they are due.
    Q_PROPERTY(int syncSections READ syncSections NOTIFY syncSectionsChanged)
    // Sections below this index belong to the first screen.
    Q_PROPERTY(int eagerSections READ eagerSections NOTIFY eagerSectionsChanged)

    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)
    // The sections below the first screen may start building.
    Q_PROPERTY(bool restMayBuild READ restMayBuild NOTIFY restMayBuildChanged)
    // How many sections are built (or failed to build).
    Q_PROPERTY(int builtSections READ builtSections NOTIFY builtSectionsChanged)
    // Sections below this index may build now: a view builds a section once its index falls
    // below. Like every property here it notifies only a real change, so a section that is
    // built at once from its own binding's change does not wake that binding again.
    Q_PROPERTY(int dueSections READ dueSections NOTIFY dueSectionsChanged)
    Q_PROPERTY(bool allSectionsBuilt READ allSectionsBuilt NOTIFY allSectionsBuiltChanged)

    // Set by the view: true while the warm-up must rest (a scroll, tickers off).
    Q_PROPERTY(bool warmPaused READ warmPaused WRITE setWarmPaused NOTIFY warmPausedChanged)
    // Sections above this index are warmed (or given up on); the one at it is being warmed.
    Q_PROPERTY(int warmedSections READ warmedSections NOTIFY warmedSectionsChanged)
    // The walk is running: all built, not paused, not done.
    Q_PROPERTY(bool warming READ warming NOTIFY warmingChanged)
    Q_PROPERTY(bool warmedAll READ warmedAll NOTIFY warmedAllChanged)

public:
    static constexpr qint64 kRestDelayMs = 250;
    static constexpr qint64 kWarmTickMs = 100;
    static constexpr int kWarmGiveUpTicks = 30;

    // Timers run on `clock` (null: the system clock).
    explicit StagedBuild(Clock *clock, QObject *parent = nullptr);
    // `clock` is asked when a timer is first needed: for an owner that learns its clock after
    // it is made (a screen created by QML and attached to the app later).
    explicit StagedBuild(std::function<Clock *()> clock, QObject *parent = nullptr);
    ~StagedBuild() override;

    [[nodiscard]] int sectionCount() const { return m_count; }
    void setSectionCount(int count);
    [[nodiscard]] bool firstScreenPlanned() const { return m_planned; }
    [[nodiscard]] int syncSections() const { return m_sync; }
    [[nodiscard]] int eagerSections() const { return m_eager; }
    [[nodiscard]] bool firstFrameShown() const { return m_frameShown; }
    [[nodiscard]] bool restMayBuild() const { return m_restMayBuild; }
    [[nodiscard]] int builtSections() const { return int(m_built.size()); }
    [[nodiscard]] int dueSections() const;
    [[nodiscard]] bool mayBuild(int index) const { return index >= 0 && index < dueSections(); }
    [[nodiscard]] bool allSectionsBuilt() const { return m_count > 0 && builtSections() >= m_count; }
    [[nodiscard]] bool warmPaused() const { return m_warmPaused; }
    void setWarmPaused(bool paused);
    [[nodiscard]] int warmedSections() const { return m_warmed; }
    [[nodiscard]] bool warming() const { return allSectionsBuilt() && !m_warmPaused && !warmedAll(); }
    [[nodiscard]] bool warmedAll() const { return allSectionsBuilt() && m_warmed >= m_count; }

    // Asks for planFirstScreen() from the event loop (planWanted()), once however often it is
    // asked before then, and not once the plan is made: the view asks whenever its size or
    // content changes, and plans after its owner's queued work.
    Q_INVOKABLE void requestPlan();
    // Starts the plan of the first screen, `reach` px from the top of the content: section 0 is
    // let build at once. Returns the index of the section the view should measure (now built),
    // or -1 when there is nothing to plan (no sections, or planned already).
    Q_INVOKABLE int planFirstScreen(qreal reach);
    // The height of the section planFirstScreen() or the last call returned. Returns the next
    // section let build at once, to be measured in turn, or -1 once the sections placed reach
    // past the first screen or have run out.
    Q_INVOKABLE int placeInFirstScreen(qreal height);
    // The page's first frame is on screen.
    Q_INVOKABLE void frameShown();
    // Section `index` is built (or failed to build); the next one down may start.
    Q_INVOKABLE void sectionBuilt(int index);
    // Whether a due section `index` is built at once rather than in the background.
    Q_INVOKABLE bool buildsAtOnce(int index) const { return index < m_sync; }
    // Section `index` has nothing left to warm: the walk moves past it at its next step. A view
    // usually answers warmCheck() with it.
    Q_INVOKABLE void sectionSettled(int index);
    // Forgets everything (plan, first frame, builds, warm-up) for a page that starts over;
    // timers on their way are dropped.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void sectionCountChanged();
    void firstScreenPlannedChanged();
    void syncSectionsChanged();
    void eagerSectionsChanged();
    void firstFrameShownChanged();
    void restMayBuildChanged();
    void builtSectionsChanged();
    void dueSectionsChanged();
    void allSectionsBuiltChanged();
    void warmPausedChanged();
    void warmedSectionsChanged();
    void warmingChanged();
    void warmedAllChanged();
    // Time to call planFirstScreen() (see requestPlan()).
    void planWanted();
    // A step of the warm-up asks whether section `index` has settled; answer with
    // sectionSettled(index) before returning when it has.
    void warmCheck(int index);

private:
    // What the properties read, taken before a change and compared after it.
    struct Seen
    {
        int count, sync, eager, built, due, warmed;
        bool planned, frameShown, restMayBuild, allBuilt, warmPaused, warming, warmedAll;
    };
    [[nodiscard]] Seen seen() const;
    // Notifies each property that differs from `before`; false when a reset() came meanwhile.
    bool announce(const Seen &before);
    ClockTimer *makeTimer();
    // Lets the next section of the first screen build, or ends the plan.
    int admitNext(const Seen &before);
    void warmStep();
    void updateWarmTimer();
    // Moves the walk on; false when a reset() came meanwhile.
    bool setWarmed(int warmed);

    std::function<Clock *()> m_clock;
    ClockTimer *m_restTimer = nullptr;
    ClockTimer *m_warmTimer = nullptr;
    int m_count = 0;
    bool m_planned = false;
    bool m_planRequested = false;
    // A section let build at once waits for its height.
    bool m_measuring = false;
    qreal m_reach = 0;
    qreal m_placedHeight = 0;
    int m_sync = 0;
    int m_eager = 0;
    bool m_frameShown = false;
    bool m_restMayBuild = false;
    QList<int> m_built;
    bool m_warmPaused = false;
    int m_warmed = 0;
    int m_warmTicks = 0;
    bool m_headSettled = false;
    // Moves on at each reset(), so that work queued or begun before it stops.
    int m_generation = 0;
};
