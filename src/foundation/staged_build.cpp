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

void StagedBuild::setSectionCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT planChanged();
    Q_EMIT buildChanged();
    Q_EMIT warmChanged();
    updateWarmTimer();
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
    m_planned = true;
    m_reach = reach;
    m_placedHeight = 0;
    return admitNext();
}

int StagedBuild::placeInFirstScreen(qreal height)
{
    if (!m_measuring)
        return -1;
    m_measuring = false;
    m_placedHeight += std::max<qreal>(0, height);
    return admitNext();
}

int StagedBuild::admitNext()
{
    if (m_eager >= m_count || m_placedHeight >= m_reach) {
        // The plan is made: the rest may follow at once if it was let build already.
        Q_EMIT buildChanged();
        return -1;
    }
    // Both counts move before anyone hears of it: a view that builds the section as soon as it
    // is due finds it is to be built at once, never in the background.
    ++m_sync;
    ++m_eager;
    m_measuring = true;
    const int generation = m_generation;
    Q_EMIT planChanged();
    if (generation == m_generation)
        Q_EMIT buildChanged();
    if (generation != m_generation)
        return -1;
    return m_eager - 1;
}

// ---- the rest ----

void StagedBuild::frameShown()
{
    if (m_frameShown)
        return;
    m_frameShown = true;
    if (!m_restTimer) {
        m_restTimer = makeTimer();
        m_restTimer->setSingleShot(true);
        connect(m_restTimer, &ClockTimer::timeout, this, [this] {
            if (m_restMayBuild)
                return;
            m_restMayBuild = true;
            Q_EMIT buildChanged();
        });
    }
    m_restTimer->start(kRestDelayMs);
    Q_EMIT buildChanged();
}

void StagedBuild::sectionBuilt(int index)
{
    if (index < 0 || m_built.contains(index))
        return;
    const bool allBefore = allSectionsBuilt();
    m_built.append(index);
    const int generation = m_generation;
    Q_EMIT buildChanged();
    if (generation != m_generation || allBefore == allSectionsBuilt())
        return;
    Q_EMIT warmChanged();
    updateWarmTimer();
}

// ---- the warm-up ----

void StagedBuild::setWarmPaused(bool paused)
{
    if (paused == m_warmPaused)
        return;
    m_warmPaused = paused;
    Q_EMIT warmChanged();
    updateWarmTimer();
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

void StagedBuild::setWarmed(int warmed)
{
    m_warmed = warmed;
    m_warmTicks = 0;
    m_headSettled = false;
    Q_EMIT warmChanged();
    updateWarmTimer();
}

void StagedBuild::warmStep()
{
    const int generation = m_generation;
    const int before = m_warmed;
    // As far as the sections have settled: each one passed is shown to the view (the next one
    // drawn off screen) before the next is checked.
    while (m_warmed < m_count) {
        if (!m_headSettled)
            Q_EMIT warmCheck(m_warmed);
        if (generation != m_generation)
            return;
        if (!m_headSettled)
            break;
        setWarmed(m_warmed + 1);
        if (generation != m_generation)
            return;
    }
    if (m_warmed == before && m_warmed < m_count && ++m_warmTicks >= kWarmGiveUpTicks)
        setWarmed(m_warmed + 1);
}

void StagedBuild::reset()
{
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
    Q_EMIT planChanged();
    Q_EMIT buildChanged();
    Q_EMIT warmChanged();
}
