/*
 * Runs a debounced catalogue search for a text and a kind. Every setQuery() stops the timer and
 * outdates the running search; a text that is not blank then starts the timer again, and its
 * timeout calls run() with a new ticket. run() writes the results only while that ticket is
 * current, and changed() announces each new state.
 */
#include "playlist_title_search.h"

#include "data/search/movie_search_engine.h"
#include "features/playlists/domain/playlist_creation.h"
#include "foundation/clock.h"
#include "foundation/detached.h"

PlaylistTitleSearch::PlaylistTitleSearch(MovieSearchEngine *engine, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    m_debounce = (clock ? clock : Clock::system())->createTimer(this);
    m_debounce->setSingleShot(true);
    // Text and kind are read when the timer fires and passed by value, so later changes cannot
    // alter a search under way.
    connect(m_debounce, &ClockTimer::timeout, this,
            [this] { runDetached(run(m_query.trimmed(), m_kind, m_generation.begin())); });
}

void PlaylistTitleSearch::setQuery(const QString &text)
{
    m_query = text;
    m_debounce->stop();
    // Whatever is on its way answers an older text now.
    m_generation.invalidate();
    m_searched = false;
    if (text.trimmed().isEmpty()) {
        m_results.clear();
        m_searching = false;
    } else {
        // Earlier results stay in m_results until the new answer replaces them, so the list is not
        // blanked between keystrokes.
        m_searching = true;
        m_debounce->start(kDebounceMs);
    }
    Q_EMIT changed();
}

void PlaylistTitleSearch::setKind(int kind)
{
    // The query is kept but no search starts here; the new kind takes effect with the next
    // setQuery().
    m_kind = kind;
    m_debounce->stop();
    m_generation.invalidate();
    m_results.clear();
    m_searching = false;
    m_searched = false;
    Q_EMIT changed();
}

void PlaylistTitleSearch::reset()
{
    m_query.clear();
    m_debounce->stop();
    m_generation.invalidate();
    m_results.clear();
    m_searching = false;
    m_searched = false;
    Q_EMIT changed();
}

QCoro::Task<> PlaylistTitleSearch::run(QString text, int kind, LoadGeneration::Ticket ticket)
{
    QPointer<PlaylistTitleSearch> self(this);
    QList<Movie> found;
    bool failed = false;
    try {
        const QList<Movie> answer = co_await SmartSearch::searchCatalog(m_engine.data(), text);
        if (!self)
            co_return;
        const QList<Movie> ranked = SmartSearch::rankMovies(m_engine.data(), answer, text);
        // If ranking leaves nothing, the unranked answer is used, so titles the catalogue did find
        // are not lost.
        found = PlaylistCreation::ofKind(ranked.isEmpty() ? answer : ranked, kind);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // An outdated search leaves m_searching alone, since that flag may already belong to a newer
    // one.
    if (m_generation.isCurrent(ticket)) {
        m_results = failed ? QList<Movie>{} : found;
        m_searching = false;
        m_searched = true;
        Q_EMIT changed();
    }
    Q_EMIT searchEnded();
}
