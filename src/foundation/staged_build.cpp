#include "staged_build.h"

#include "foundation/clock.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

StagedBuild::StagedBuild(Clock *clock, QObject *parent)
    : StagedBuild(std::function<Clock *()>([guard = QPointer<Clock>(clock)] { return guard.data(); }), parent)
{
}

StagedBuild::StagedBuild(std::function<Clock *()> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
}

StagedBuild::~StagedBuild() = default;

ClockTimer *StagedBuild::makeTimer()
{
    Clock *clock = m_clock ? m_clock() : nullptr;
    return (clock ? clock : Clock::system())->createTimer(this);
}

StagedBuild::Seen StagedBuild::seen() const
{
    return {m_count, m_sync, m_eager, builtSections(), dueSections(), m_warmed,
            m_planned, m_frameShown, m_restMayBuild, allSectionsBuilt(), m_warmPaused, warming(), warmedAll()};
}

bool StagedBuild::announce(const Seen &before)
{
    // A listener may call back in; what it changes it announces itself.
    const int generation = m_generation;
    const Seen now = seen();
    if (now.count != before.count)
        Q_EMIT sectionCountChanged();
    if (now.planned != before.planned)
        Q_EMIT firstScreenPlannedChanged();
    if (now.sync != before.sync)
        Q_EMIT syncSectionsChanged();
    if (now.eager != before.eager)
        Q_EMIT eagerSectionsChanged();
    if (now.frameShown != before.frameShown)
        Q_EMIT firstFrameShownChanged();
    if (now.restMayBuild != before.restMayBuild)
        Q_EMIT restMayBuildChanged();
    if (now.built != before.built)
        Q_EMIT builtSectionsChanged();
    if (now.due != before.due)
        Q_EMIT dueSectionsChanged();
    if (now.allBuilt != before.allBuilt)
        Q_EMIT allSectionsBuiltChanged();
    if (now.warmPaused != before.warmPaused)
        Q_EMIT warmPausedChanged();
    if (now.warmed != before.warmed)
        Q_EMIT warmedSectionsChanged();
    if (now.warming != before.warming)
        Q_EMIT warmingChanged();
    if (now.warmedAll != before.warmedAll)
        Q_EMIT warmedAllChanged();
    return generation == m_generation;
}

void StagedBuild::setSectionCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    const Seen before = seen();
    m_count = count;
    updateWarmTimer();
    announce(before);
}

int StagedBuild::dueSections() const
{
    // The rest waits for the whole plan: a section of the first screen is never begun in the
    // background because the one above it happened to be built already.
    const int next = m_planned && !m_measuring && m_restMayBuild ? builtSections() + 1 : 0;
    return std::min(std::max(m_eager, next), m_count);
}

// ---- the first screen ----

void StagedBuild::requestPlan()
{
    if (m_planned || m_planRequested)
        return;
    m_planRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            if (generation != m_generation)
                return;
            m_planRequested = false;
            if (!m_planned)
                Q_EMIT planWanted();
        },
        Qt::QueuedConnection);
}

int StagedBuild::planFirstScreen(qreal reach)
{
    if (m_planned || m_count <= 0)
        return -1;
    const Seen before = seen();
    // Planned and measuring at once: nothing of the rest becomes due before the plan is made.
    m_planned = true;
    m_measuring = true;
    m_reach = reach;
    m_placedHeight = 0;
    return admitNext(before);
}

int StagedBuild::placeInFirstScreen(qreal height)
{
    if (!m_measuring)
        return -1;
    const Seen before = seen();
    m_placedHeight += std::max<qreal>(0, height);
    return admitNext(before);
}

int StagedBuild::admitNext(const Seen &before)
{
    if (m_eager >= m_count || m_placedHeight >= m_reach) {
        // The plan is made: the rest may follow at once if it was let build already.
        m_measuring = false;
        announce(before);
        return -1;
    }
    // Both counts move before anyone hears of it: a view that builds the section as soon as it
    // is due finds it is to be built at once, never in the background.
    ++m_sync;
    ++m_eager;
    return announce(before) ? m_eager - 1 : -1;
}

// ---- the rest ----

void StagedBuild::frameShown()
{
    if (m_frameShown)
        return;
    const Seen before = seen();
    m_frameShown = true;
    if (!m_restTimer) {
        m_restTimer = makeTimer();
        m_restTimer->setSingleShot(true);
        connect(m_restTimer, &ClockTimer::timeout, this, [this] {
            if (m_restMayBuild)
                return;
            const Seen was = seen();
            m_restMayBuild = true;
            announce(was);
        });
    }
    m_restTimer->start(kRestDelayMs);
    announce(before);
}

void StagedBuild::sectionBuilt(int index)
{
    if (index < 0 || m_built.contains(index))
        return;
    const Seen before = seen();
    m_built.append(index);
    updateWarmTimer();
    announce(before);
}

// ---- the warm-up ----

void StagedBuild::setWarmPaused(bool paused)
{
    if (paused == m_warmPaused)
        return;
    const Seen before = seen();
    m_warmPaused = paused;
    updateWarmTimer();
    announce(before);
}

void StagedBuild::updateWarmTimer()
{
    if (!warming()) {
        if (m_warmTimer)
            m_warmTimer->stop();
        return;
    }
    if (!m_warmTimer) {
        m_warmTimer = makeTimer();
        connect(m_warmTimer, &ClockTimer::timeout, this, &StagedBuild::warmStep);
    }
    // A walk that resumes waits a whole step before its next check.
    if (!m_warmTimer->isActive())
        m_warmTimer->start(kWarmTickMs);
}

void StagedBuild::sectionSettled(int index)
{
    if (index == m_warmed && index < m_count)
        m_headSettled = true;
}

bool StagedBuild::setWarmed(int warmed)
{
    const Seen before = seen();
    m_warmed = warmed;
    m_warmTicks = 0;
    m_headSettled = false;
    updateWarmTimer();
    return announce(before);
}

void StagedBuild::warmStep()
{
    const int generation = m_generation;
    const int before = m_warmed;
    // As far as the sections have settled, each one passed announced before the next is
    // checked (the view may show the next one meanwhile).
    while (m_warmed < m_count) {
        if (!m_headSettled)
            Q_EMIT warmCheck(m_warmed);
        if (generation != m_generation)
            return;
        if (!m_headSettled)
            break;
        if (!setWarmed(m_warmed + 1))
            return;
    }
    if (m_warmed == before && m_warmed < m_count && ++m_warmTicks >= kWarmGiveUpTicks)
        setWarmed(m_warmed + 1);
}

void StagedBuild::reset()
{
    const Seen before = seen();
    ++m_generation;
    if (m_restTimer)
        m_restTimer->stop();
    if (m_warmTimer)
        m_warmTimer->stop();
    m_planned = false;
    m_planRequested = false;
    m_measuring = false;
    m_reach = 0;
    m_placedHeight = 0;
    m_sync = 0;
    m_eager = 0;
    m_frameShown = false;
    m_restMayBuild = false;
    m_built.clear();
    m_warmed = 0;
    m_warmTicks = 0;
    m_headSettled = false;
    announce(before);
}
