/*
 * Drives the watch page from a title record or a bare id to its episode rows, link picker requests
 * and season downloads. componentComplete() takes the environment, then starts directly for a
 * known title or loads its details first. A series continues through loadEpisodes() to
 * showSeasons(), which fills the rows and prefetches links for the selected season. Coroutines
 * that touch members after a wait hold a QPointer to the screen and test it first, since the
 * screen can be destroyed meanwhile. collectSeason() has to fill the sheet before
 * startSeasonDownload() has entries to choose from.
 */
#include "watch_screen_state.h"

#include "foundation/detached.h"
#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "features/title/domain/links_cache.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "title_failure.h"

#include <QPointer>
#include <QSet>

#include <utility>
#include <vector>

namespace {

// Removes only the first occurrence, wherever it stands, and keeps the text around it: "Load
// ApiException: timeout" becomes "Load timeout".
QString stripApiPrefix(QString text)
{
    const QString prefix = QStringLiteral("ApiException: ");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0)
        text.remove(at, prefix.size());
    return text;
}

// One episode's links through the cache; the service may be gone by the time it runs.
LinksCache::Loader seasonEpisodeLoader(QPointer<ApiService> api, qint64 episodeId)
{
    // A coroutine lambda's captures live in the lambda object, not in the coroutine frame. Both
    // are read before the first suspension here; reading them after the wait would require that
    // object to be still alive. The exception below is stored in the task and reaches whoever
    // awaits it.
    return [api, episodeId]() -> QCoro::Task<QJsonObject> {
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        co_return co_await api->getEpisodeLinks(episodeId);
    };
}

} // namespace

// These keys must match the ones fillEpisodes() writes, because a role without a matching key
// reads as an invalid value. The model is both a member and a child of this object: members are
// destroyed before the QObject base, so it has left the child list before that base deletes its
// children.
WatchScreenState::WatchScreenState(QObject *parent)
    : ScreenState(parent)
    , m_episodes({"episodeId", "number", "title", "runtime", "index"}, this)
{
}

void WatchScreenState::setMovieValue(const QVariant &value)
{
    // Takes a Movie as it is, or a map to be parsed. A value of another type leaves the current
    // title alone, though changed() is still emitted.
    if (value.typeId() == qMetaTypeId<Movie>()) {
        m_movie = value.value<Movie>();
        m_titleKnown = true;
    } else if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        try {
            // QML sets initial properties before componentComplete() fills m_env, so the server
            // falls back to the environment configuration when there is no api yet.
            m_movie = Movie::fromJson(QJsonObject::fromVariantMap(value.toMap()),
                                      m_env.api ? m_env.api->server() : ServerConfig::fromEnvironment());
            // A map that names only the id (no title) is an id: the details are loaded.
            m_titleKnown = m_movie.id > 0 && !m_movie.title.trimmed().isEmpty();
        } catch (const std::exception &) {
            // An unreadable map shows the error state rather than a wrong title.
            m_movie = Movie();
            m_titleKnown = false;
        }
    }
    Q_EMIT changed();
}

void WatchScreenState::setMovieIdValue(const QVariant &value)
{
    // Clearing first means a null or non-numeric value leaves no id behind: "12" stores 12, "abc"
    // stores nothing.
    m_routeId.reset();
    if (value.isValid() && !value.isNull()) {
        bool ok = false;
        const qint64 id = value.toLongLong(&ok);
        if (ok)
            m_routeId = id;
    }
    Q_EMIT changed();
}

void WatchScreenState::setContext(QQuickItem *item)
{
    m_context = item;
    Q_EMIT changed();
}

void WatchScreenState::componentComplete()
{
    m_env = TitleEnvironment::from(screenContext());
    // The record wins over the route id. With an untitled record of id 5 and a route id of 9,
    // title 5 is loaded; the 9 is used only when the record brought no positive id.
    if (!m_titleKnown && m_movie.id <= 0 && m_routeId && *m_routeId > 0)
        m_movie.id = *m_routeId;
    if (m_titleKnown) {
        startForTitle();
    } else if (m_movie.id > 0) {
        runDetached(loadTitle());
    } else {
        // Nothing to show and nothing to ask for.
        m_error = kUnavailableText;
        Q_EMIT changed();
    }
}

// Reached from componentComplete() when the record is complete and from loadTitle() once the
// details have arrived. A series loads its episodes; a single title only warms the links cache and
// shows no error if that cannot be done.
void WatchScreenState::startForTitle()
{
    if (m_movie.isSeries) {
        runDetached(loadEpisodes());
    } else if (m_movie.id > 0 && m_env.links && m_env.api) {
        // The loader captures the service and the id instead of this, so it does not depend on the
        // screen still existing when the cache calls it.
        QPointer<ApiService> api = m_env.api;
        const qint64 id = m_movie.id;
        LinksCache::Loader loader = [api, id]() -> QCoro::Task<QJsonObject> {
            if (!api)
                throw std::runtime_error("no api");
            co_return co_await api->getMovieLinks(id);
        };
        runDetached(m_env.links->prefetch(LinksCache::movieKey(id), std::move(loader)));
    }
}

QCoro::Task<> WatchScreenState::loadTitle()
{
    QPointer<WatchScreenState> self(this);
    QPointer<ApiService> api = m_env.api;
    const qint64 id = m_movie.id;
    // QCoro tasks run at once up to their first suspension, so this flag is set before the caller
    // continues and retry() refuses a second load.
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        if (!api)
            throw std::runtime_error("no api");
        QCoro::Task<Movie> task = api->getMovieDetails(id);
        Movie full = co_await std::move(task);
        if (!self || !m_open)
            co_return;
        // An answer without an id keeps the requested one, because the episode and link requests
        // and their cache keys are built from m_movie.id.
        if (full.id <= 0)
            full.id = id;
        m_movie = std::move(full);
        m_titleKnown = true;
        m_loading = false;
        // A series goes straight on to its seasons (loading again in the same turn, so the
        // skeleton stays up without a flash of an empty page).
        startForTitle();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self || !m_open)
            co_return;
        m_error = stripApiPrefix(titleFailureText(e));
        // Stripping can leave nothing, as when the text is just "ApiException: ", and the page
        // would then have no message to show. m_titleKnown stays false here, so retry() loads the
        // title again.
        if (m_error.trimmed().isEmpty())
            m_error = kUnavailableText;
        m_loading = false;
        Q_EMIT changed();
    }
}

QString WatchScreenState::description() const
{
    return m_movie.description.trimmed().isEmpty() ? QStringLiteral("توضیحات این عنوان در دسترس نیست.") : m_movie.description;
}

QString WatchScreenState::posterUrl() const
{
    return m_movie.posterUrl;
}

QString WatchScreenState::wideUrl() const
{
    return m_movie.backdropUrl.isEmpty() ? m_movie.posterUrl : m_movie.backdropUrl;
}

QString WatchScreenState::episodeImage() const
{
    return m_movie.posterUrl.isEmpty() ? m_movie.backdropUrl : m_movie.posterUrl;
}

// Without a poster, episodeImage() already returns the backdrop, so there is no second picture to
// fall back to. With a poster, the backdrop is the fallback.
QString WatchScreenState::episodeFallback() const
{
    return m_movie.posterUrl.isEmpty() ? QString() : m_movie.backdropUrl;
}

// Each part is added only when it has a value, so no bullet is left dangling. A series never shows
// a runtime: with a year and a genre it gives two parts, where a film with a duration gives three.
QString WatchScreenState::detailText() const
{
    QStringList parts;
    const QString year = m_movie.displayYear();
    if (!year.isEmpty())
        parts.append(PersianUtils::toFaDigits(year));
    if (!m_movie.isSeries && m_movie.duration > 0)
        parts.append(m_movie.formattedRuntime());
    if (!m_movie.genre.isEmpty())
        parts.append(m_movie.genre);
    return parts.join(QStringLiteral("  •  "));
}

QString WatchScreenState::imdbText() const
{
    // A non-empty IMDb score wins for both kinds of title. Without one a film returns an empty
    // string, while a series goes on to its own rating, where 7 is written as "7.0".
    if (m_movie.imdbScore && !m_movie.imdbScore->isEmpty())
        return *m_movie.imdbScore;
    if (!m_movie.isSeries)
        return QString();
    return m_movie.rating > 0 ? QString::number(m_movie.rating, 'f', 1) : QStringLiteral("8.0");
}

QStringList WatchScreenState::seasonLabels() const
{
    QStringList out;
    for (const QJsonObject &s : m_seasons)
        out.append(WatchSeasons::seasonLabel(s));
    return out;
}

QString WatchScreenState::seasonNumberText() const
{
    const auto season = selectedSeasonObject();
    return season ? WatchSeasons::seasonNumberText(*season) : QString();
}

std::optional<QJsonObject> WatchScreenState::selectedSeasonObject() const
{
    if (m_seasons.isEmpty())
        return std::nullopt;
    // at() needs a valid index, which selectedSeason() supplies by clamping to the list size; that
    // is why the empty list is handled first.
    return m_seasons.at(selectedSeason());
}

QList<QJsonObject> WatchScreenState::selectedEpisodes() const
{
    const auto season = selectedSeasonObject();
    return season ? WatchSeasons::episodesOf(*season) : QList<QJsonObject>();
}

void WatchScreenState::fillEpisodes()
{
    // Rows keep the order and number of selectedEpisodes(). openEpisode() uses the row to index
    // that same list, so filtering or sorting only here would open the wrong episode.
    const QList<QJsonObject> eps = selectedEpisodes();
    QList<QVariantMap> rows;
    for (int i = 0; i < eps.size(); ++i) {
        const auto t = WatchSeasons::episodeTexts(eps.at(i));
        rows.append({{QStringLiteral("episodeId"), WatchSeasons::episodeId(eps.at(i))},
                     {QStringLiteral("number"), t.number},
                     {QStringLiteral("title"), t.title},
                     {QStringLiteral("runtime"), t.runtime},
                     {QStringLiteral("index"), i}});
    }
    m_episodes.setRows(rows);
}

// The order matters: the new list has to be in place before the selection is clamped to its size,
// and the rows are filled from the clamped season. changed() comes after both, so bindings never
// read a new list with an old selection.
void WatchScreenState::showSeasons(QList<QJsonObject> seasons, bool resetSelection)
{
    m_seasons = std::move(seasons);
    if (resetSelection)
        m_selected = 0;
    m_selected = WatchSeasons::clampSeason(m_selected, int(m_seasons.size()));
    fillEpisodes();
    Q_EMIT changed();
    prefetchSelected();
}

QCoro::Task<> WatchScreenState::loadEpisodes()
{
    QPointer<WatchScreenState> self(this);
    const qint64 id = m_movie.id;
    // This reference is used again after the wait, when the screen may be gone, so the cache must
    // not belong to the screen.
    auto &cache = WatchSeasons::episodesCache();
    if (cache.contains(id)) {
        m_loading = false;
        m_error.clear();
        // A cached list is shown with the current selection kept, and the refresh then runs behind
        // it. Only the uncached path below raises m_loading and resets the selection to the first
        // season.
        showSeasons(cache.value(id), false);
        runDetached(refreshInBackground());
        co_return;
    }
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    QPointer<ApiService> api = m_env.api;
    try {
        if (!api)
            throw std::runtime_error("no api");
        const QJsonObject answer = co_await api->getMovieEpisodes(id);
        QList<QJsonObject> seasons = WatchSeasons::parseSeasons(answer);
        // Stored before the screen is checked, so an answer that arrives after the page has closed
        // still serves the next visit.
        cache.insert(id, seasons);
        if (!self || !m_open)
            co_return;
        m_loading = false;
        showSeasons(std::move(seasons), true);
    } catch (const std::exception &e) {
        if (!self || !m_open)
            co_return;
        m_error = stripApiPrefix(titleFailureText(e));
        m_loading = false;
        Q_EMIT changed();
    }
}

// Leaves m_loading and m_error untouched, so neither the skeleton nor an error replaces a list
// that is already on show.
QCoro::Task<> WatchScreenState::refreshInBackground()
{
    QPointer<WatchScreenState> self(this);
    QPointer<ApiService> api = m_env.api;
    const qint64 id = m_movie.id;
    if (!api)
        co_return;
    try {
        const QJsonObject answer = co_await api->getMovieEpisodes(id);
        QList<QJsonObject> seasons = WatchSeasons::parseSeasons(answer);
        WatchSeasons::episodesCache().insert(id, seasons);
        if (!self || !m_open)
            co_return;
        // Keeps the selected index, clamped in case the fresh list is shorter, and prefetches
        // links again because the season may have gained episodes.
        showSeasons(std::move(seasons), false);
    } catch (...) {
        // The shown list stays.
    }
}

void WatchScreenState::prefetchSelected()
{
    const QList<QJsonObject> eps = selectedEpisodes();
    if (!eps.isEmpty())
        runDetached(prefetchSeasonLinks(eps));
}

// The list is taken by value so that the coroutine frame owns a copy; the caller's local list is
// gone once prefetchSelected() returns. No member is touched after the first wait, so no pointer
// to the screen is needed.
QCoro::Task<> WatchScreenState::prefetchSeasonLinks(QList<QJsonObject> episodes)
{
    QPointer<LinksCache> links = m_env.links;
    QPointer<ApiService> api = m_env.api;
    if (!links || !api)
        co_return;
    // Has to come before the contains() checks below, which decide what is requested.
    links->ensureDiskLoaded();
    // Every missing episode is asked for at once, through the cache, so a season download or a
    // picker opened meanwhile waits for these requests instead of asking again.
    std::vector<QCoro::Task<QJsonObject>> pending;
    QSet<qint64> asked;
    for (const QJsonObject &ep : episodes) {
        const qint64 id = WatchSeasons::episodeId(ep);
        // Ids 7, 7 and 0 lead to one request at most: the second 7 is already in asked, and ids
        // below 1 are not requested.
        if (id < 1 || asked.contains(id) || links->contains(LinksCache::episodeKey(id)))
            continue;
        asked.insert(id);
        pending.push_back(links->fetch(LinksCache::episodeKey(id), seasonEpisodeLoader(api, id)));
    }
    for (QCoro::Task<QJsonObject> &task : pending) {
        // The try block sits inside the loop so that one failed episode does not end the wait for
        // the others.
        try {
            co_await std::move(task);
        } catch (...) {
            // That episode is fetched when it is opened.
        }
    }
}

void WatchScreenState::selectSeason(int index)
{
    // Choosing the current season again returns here too, which avoids refilling the rows and
    // repeating the prefetch.
    if (index < 0 || index >= m_seasons.size() || index == m_selected)
        return;
    m_selected = index;
    fillEpisodes();
    Q_EMIT changed();
    prefetchSelected();
}

// Repeats the step that is still open: the details while the title is unknown and has an id,
// otherwise a series' episodes. A known film has nothing to repeat here, and neither has a page
// without an id.
void WatchScreenState::retry()
{
    if (m_loading)
        return;
    if (!m_titleKnown) {
        if (m_movie.id > 0)
            runDetached(loadTitle());
        return;
    }
    if (m_movie.isSeries)
        runDetached(loadEpisodes());
}

void WatchScreenState::back()
{
    if (m_env.navigation)
        m_env.navigation->pop();
}

void WatchScreenState::openTitle(bool download)
{
    // Carries no episode keys, unlike the settings sent by openEpisode().
    Q_EMIT linkPickerRequested({{QStringLiteral("movie"), QVariant::fromValue(m_movie)}, {QStringLiteral("download"), download}});
}

void WatchScreenState::openEpisode(int row, bool download)
{
    const QList<QJsonObject> eps = selectedEpisodes();
    // The row is checked against the list as it is now, since a background refresh can shorten it
    // after the view was drawn.
    if (row < 0 || row >= eps.size())
        return;
    const auto pick = WatchSeasons::pickFor(m_movie.title, selectedSeasonObject(), eps.at(row));
    Q_EMIT linkPickerRequested({{QStringLiteral("movie"), QVariant::fromValue(m_movie)},
                                {QStringLiteral("download"), download},
                                {QStringLiteral("episodeId"), pick.episodeId},
                                {QStringLiteral("seasonNumber"), pick.seasonNumber},
                                {QStringLiteral("episodeNumber"), pick.episodeNumber},
                                {QStringLiteral("episodeTitle"), pick.label},
                                {QStringLiteral("episodeLine"), pick.line}});
}

void WatchScreenState::downloadSeason()
{
    // Enough to stop a second tap, because collectSeason() sets the flag before its first
    // suspension.
    if (m_downloadingAll)
        return;
    runDetached(collectSeason());
}

QCoro::Task<> WatchScreenState::collectSeason()
{
    QPointer<WatchScreenState> self(this);
    // The episodes and the season number are copied before any wait, so selecting another season
    // meanwhile does not mix two seasons in one sheet.
    const QList<QJsonObject> eps = selectedEpisodes();
    const QString seasonText = seasonNumberText();
    m_downloadingAll = true;
    Q_EMIT changed();
    QPointer<ApiService> api = m_env.api;
    QPointer<LinksCache> links = m_env.links;
    QHash<qint64, QJsonObject> answers;
    // Every missing episode is asked for at once, so a slow server costs the slowest answer
    // and not their sum; the requests start as the tasks are made.
    std::vector<std::pair<qint64, QCoro::Task<QJsonObject>>> pending;
    for (const QJsonObject &ep : eps) {
        const qint64 id = WatchSeasons::episodeId(ep);
        if (id < 1 || answers.contains(id))
            continue;
        if (links) {
            // A cached answer goes straight into the result and costs no request.
            if (const auto cached = links->get(LinksCache::episodeKey(id))) {
                answers.insert(id, *cached);
                continue;
            }
        }
        // Through the cache, a request the background prefetch already sent is shared.
        if (links)
            pending.emplace_back(id, links->fetch(LinksCache::episodeKey(id), seasonEpisodeLoader(api, id)));
        else if (api)
            pending.emplace_back(id, api->getEpisodeLinks(id));
    }
    // Each task is awaited even when the screen has gone, so none is dropped while it runs.
    for (auto &[id, task] : pending) {
        try {
            answers.insert(id, co_await std::move(task));
        } catch (...) {
            // Left out of the sheet.
        }
    }
    if (!self)
        co_return;
    // Cleared before m_open is tested, so a closed screen that still exists does not stay marked
    // as collecting.
    m_downloadingAll = false;
    Q_EMIT changed();
    if (!m_open)
        co_return;
    m_entries = SeasonDownload::entries(eps, answers);
    if (m_entries.isEmpty()) {
        if (m_env.toast)
            m_env.toast->info(kNoSeasonLinksText);
        co_return;
    }
    m_sheetSeasonText = seasonText;
    m_sheetCategories = SeasonDownload::categories(m_entries);
    m_sheetCategory = 0;
    // The sheet opens on the first category and its first quality. value(0) yields an empty string
    // when there are no categories, where at(0) would be out of range.
    const auto qualities = SeasonDownload::qualitiesOf(m_entries, m_sheetCategories.value(0));
    m_sheetQuality = qualities.isEmpty() ? QString() : qualities.first().quality;
    // Sent before the request to open the sheet, so the view finds the new categories and quality
    // already announced.
    Q_EMIT sheetChanged();
    Q_EMIT seasonSheetRequested();
}

QVariantList WatchScreenState::sheetQualities() const
{
    QVariantList out;
    // value() keeps this getter usable before the first collection, when the category list is
    // empty and index 0 does not exist.
    for (const auto &q : SeasonDownload::qualitiesOf(m_entries, m_sheetCategories.value(m_sheetCategory)))
        out.append(QVariantMap{{QStringLiteral("quality"), q.quality},
                               {QStringLiteral("countText"), PersianUtils::toFaDigits(QString::number(q.count)) + QStringLiteral(" قسمت")}});
    return out;
}

QString WatchScreenState::sheetSeasonTitle() const
{
    return QStringLiteral("فصل ") + PersianUtils::toFaDigits(m_sheetSeasonText);
}

void WatchScreenState::selectSheetCategory(int index)
{
    if (index < 0 || index >= m_sheetCategories.size())
        return;
    m_sheetCategory = index;
    // The quality is chosen anew because the previous one may not exist in this category.
    const auto qualities = SeasonDownload::qualitiesOf(m_entries, m_sheetCategories.at(index));
    m_sheetQuality = qualities.isEmpty() ? QString() : qualities.first().quality;
    Q_EMIT sheetChanged();
}

void WatchScreenState::selectSheetQuality(const QString &quality)
{
    m_sheetQuality = quality;
    Q_EMIT sheetChanged();
}

void WatchScreenState::startSeasonDownload()
{
    // The choice is passed by value, so changing the sheet while the folder prompt is open does
    // not alter the download being started.
    runDetached(startDownloads(m_sheetCategories.value(m_sheetCategory), m_sheetQuality));
}

QCoro::Task<> WatchScreenState::startDownloads(QString category, QString quality)
{
    QPointer<WatchScreenState> self(this);
    // Starts as true so that an environment without a folder prompt goes straight on to the
    // downloads.
    bool picked = true;
    if (m_env.ensureDownloadFolder) {
        // The callable is copied into the coroutine frame, which keeps it alive through the wait
        // even if the screen and its m_env are destroyed.
        auto ask = m_env.ensureDownloadFolder;
        picked = co_await ask(m_context);
    }
    if (!self || !picked || !m_open)
        co_return;
    QPointer<DownloadManager> downloads = m_env.downloads;
    QPointer<ApiService> api = m_env.api;
    // This copy stays in the frame, so a later collection that replaces m_entries cannot disturb
    // the entries these choices were made from.
    const QList<SeasonDownload::Entry> entries = m_entries;
    const QList<SeasonDownload::Choice> choices = SeasonDownload::choose(entries, category, quality);
    const Movie movie = m_movie;
    const QString seasonText = m_sheetSeasonText;
    int started = 0;
    int exact = 0;
    int present = 0;
    // Downloads are started one after another using locals only, so closing the page at this stage
    // does not stop the remaining ones. The manager is tested on each pass because it can
    // disappear during a wait.
    for (const SeasonDownload::Choice &c : choices) {
        if (!downloads)
            break;
        QString url = c.link.value(QStringLiteral("url")).toString();
        if (api)
            url = api->server().absoluteMediaUrl(url);
        // Going through QVariant accepts a JSON number as well as a string: 720 becomes "720",
        // while QJsonValue::toString() would return an empty string for it.
        const QString quality_ = c.link.value(QStringLiteral("quality")).toVariant().toString();
        // Only a download that really started is counted and reported.
        QCoro::Task<StartResult> task = downloads->startDownload(url, c.entry->episodeId, movie.posterUrl, quality_, movie.id,
                                                                 SeasonDownload::downloadTitle(movie.title, seasonText, *c.entry));
        const StartResult result = co_await std::move(task);
        // Of ten choices, six started (four of them exact), three already present and one with
        // another result give started 6, exact 4 and present 3.
        if (result == StartResult::Started || result == StartResult::Resumed) {
            ++started;
            if (c.exact)
                ++exact;
        } else if (result == StartResult::AlreadyRunning || result == StartResult::AlreadyDownloaded) {
            ++present;
        }
    }
    // Only the object's existence is tested, not m_open, so a page that was closed but not
    // destroyed still reports the result.
    if (!self)
        co_return;
    m_lastStarted = started;
    Q_EMIT seasonDownloadsStarted(started, exact);
    if (!m_env.toast)
        co_return;
    // One started download is enough for the success message; episodes already present are
    // mentioned only when nothing new started.
    if (started > 0) {
        // The toast's action can be pressed after this screen has gone, so it holds its own
        // guarded pointer to the navigation.
        QPointer<NavigationProvider> nav = m_env.navigation;
        m_env.toast->success(SeasonDownload::startedText(started, exact), QStringLiteral("برو به دانلودها"), [nav]() {
            if (nav)
                nav->openDownloadsFromAction();
        });
    } else if (present > 0) {
        // Nothing new started because the episodes are already downloading or downloaded.
        m_env.toast->info(kAlreadyPresentText);
    } else {
        m_env.toast->info(kNoVersionLinksText);
    }
}
