/*
 * Runs a modal reel pager from a fixed request. The start step copies the request's reels into the
 * shared list and opens the clamped start page; from then on each reel change goes back to the
 * request by index. Closing is one-way: m_closed is set once, which turns the keys off and makes
 * further close, author and title calls return early.
 */
#include "reel_viewer_state.h"

#include "data/models/movie.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/key_scope.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/reel_viewer.h"

#include <QKeyEvent>

#include <algorithm>

ReelViewerState::ReelViewerState(QObject *parent)
    : ReelViewerState(ScreenContext::current(), parent)
{
}

ReelViewerState::ReelViewerState(ScreenContext context, QObject *parent)
    : ReelPagerState(std::move(context), parent)
{
    // The chip shows both the page and the total, so either change must refresh it.
    connect(this, &ReelPagerState::currentPageChanged, this, &ReelViewerState::chipTextChanged);
    connect(this, &ReelPagerState::listChanged, this, &ReelViewerState::chipTextChanged);
}

ReelViewerState::~ReelViewerState()
{
    // Covers a viewer destroyed without close(); no signal is emitted on this path.
    if (!m_closed)
        shutDown();
}

int ReelViewerState::clampedStart(int index, int count)
{
    if (count <= 0)
        return 0;
    // The count check above is needed because std::clamp requires low <= high. With 3 reels, index
    // 7 gives 2 and index -1 gives 0.
    return std::clamp(index, 0, count - 1);
}

QObject *ReelViewerState::requestObject() const
{
    return m_request;
}

void ReelViewerState::setRequestObject(QObject *request)
{
    auto *r = qobject_cast<ReelViewerRequest *>(request);
    // The request is read once, in started(), so a later one is refused. An object of another type
    // casts to null and clears the request.
    if (r == m_request || isStarted())
        return;
    m_request = r;
    Q_EMIT requestChanged();
}

void ReelViewerState::setNavEntry(QObject *entry)
{
    if (entry == m_navEntry)
        return;
    m_navEntry = entry;
    Q_EMIT navEntryChanged();
}

QString ReelViewerState::chipText() const
{
    // Pages count from 0, so page 1 of 5 shows as 2 of 5.
    return PersianUtils::toFaDigits(QStringLiteral("%1 از %2").arg(m_currentPage + 1).arg(count()));
}

bool ReelViewerState::keysActive() const
{
    return !m_closed && KeyScope::keysActiveOnRoot(m_navEntry);
}

void ReelViewerState::started()
{
    m_nav = screenContext().navigation();
    // Without a request the viewer starts with an empty list at page 0.
    const QList<QJsonObject> reels = m_request ? m_request->reels() : QList<QJsonObject>();
    const int start = clampedStart(m_request ? m_request->startIndex() : 0, int(reels.size()));
    m_list->setReels(reels);
    setCurrentPage(start);
    Q_EMIT listChanged();
    Q_EMIT pageRequested(start, false);
    // Likes and saves (and their rollbacks) go back into the caller's list.
    connect(m_list, &ReelList::reelChanged, this, [this](qsizetype index) {
        if (m_request)
            m_request->reelChanged(int(index), m_list->at(index));
    });
    HardwareKeyboard::instance()->addHandler(this, [this](const QKeyEvent &event) {
        return handleKey(event.key(), event.type() == QEvent::KeyPress, event.isAutoRepeat());
    });
    startPage(start);
}

void ReelViewerState::shutDown()
{
    // Set before the teardown steps, so keysActive() is already false while they run.
    m_closed = true;
    HardwareKeyboard::instance()->removeHandler(this);
    if (isStarted())
        commitWatchTime(m_currentPage);
    m_pool->close();
}

void ReelViewerState::close()
{
    if (m_closed)
        return;
    shutDown();
    Q_EMIT closedChanged();
    Q_EMIT closeRequested();
}

void ReelViewerState::openAuthor(int index)
{
    const std::optional<qint64> user = authorAt(index);
    if (!user || m_closed)
        return;
    // close() emits signals whose handlers may end this viewer, so what is needed afterwards is
    // held in locals: the user's id and a guarded pointer to the navigator.
    const QPointer<NavigationProvider> nav = m_nav;
    close();
    if (nav)
        nav->push(QStringLiteral("/public-profile"), *user);
}

void ReelViewerState::openTitle(int index)
{
    const std::optional<Movie> movie = titleAt(index);
    if (!movie || m_closed)
        return;
    const QPointer<NavigationProvider> nav = m_nav;
    close();
    if (nav)
        nav->push(QStringLiteral("/movie"), QVariant::fromValue(*movie));
}
