/*
 * Loads the links of a title or an episode, shows them as rows and plays, downloads or copies the
 * chosen one. The setters fill in the configuration first; started() then takes the services from
 * the screen context and begins loading. Cached and fetched answers alike pass through
 * applyAnswer() into m_selection, and rebuildRows() derives the rows from it. m_open turns false
 * once, when the sheet closes, and from then on late answers no longer change the rows. Each
 * coroutine checks after an await that the picker still exists before it reads a member.
 */
#include "link_picker_state.h"

#include "foundation/detached.h"
#include "title_failure.h"

#include "data/api/api_service.h"
#include "data/download/download_manager.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLinkPicker, "nivra.title.picker")

namespace {

// Keeps "not given" apart from zero: "0" gives 0, while null, an invalid value or "abc" gives
// none.
std::optional<qint64> intOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// An absent number travels as an invalid QVariant, so the receiver can tell "no season" from
// season 0.
QVariant orNone(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

// These names must match the keys that rebuildRows() and selectLink() write into the row maps.
LinkPickerState::LinkPickerState(QObject *parent)
    : ScreenState(parent)
    , m_links({"quality", "typeLabel", "size", "selected"})
{
}

LinkPickerState::~LinkPickerState() = default;

void LinkPickerState::setMovieValue(const QVariant &value)
{
    // The type has to be exactly Movie. Anything else is ignored: the earlier movie stays and
    // configChanged is not emitted.
    if (value.metaType() == QMetaType::fromType<Movie>())
        setMovie(value.value<Movie>());
}

void LinkPickerState::setDownload(bool download)
{
    m_download = download;
    Q_EMIT configChanged();
}

void LinkPickerState::setEpisodeIdValue(const QVariant &value)
{
    m_episodeId = intOf(value);
    Q_EMIT configChanged();
}

void LinkPickerState::setSeasonNumberValue(const QVariant &value)
{
    m_seasonNumber = intOf(value);
    Q_EMIT configChanged();
}

void LinkPickerState::setEpisodeNumberValue(const QVariant &value)
{
    m_episodeNumber = intOf(value);
    Q_EMIT configChanged();
}

void LinkPickerState::setEpisodeTitleValue(const QVariant &value)
{
    m_episodeTitle = (value.isValid() && !value.isNull()) ? std::optional<QString>(value.toString()) : std::nullopt;
    Q_EMIT configChanged();
}

void LinkPickerState::setEpisodeLine(const QString &line)
{
    m_episodeLine = line;
    Q_EMIT configChanged();
}

void LinkPickerState::setContext(QQuickItem *item)
{
    m_context = item;
    Q_EMIT configChanged();
}

QString LinkPickerState::heading() const
{
    return m_download ? QStringLiteral("دانلود") : QStringLiteral("تماشای آنلاین");
}

// The first one present wins: the ready-made episode line, used unchanged, then the episode title,
// then the title's own name.
QString LinkPickerState::title() const
{
    if (!m_episodeLine.isEmpty())
        return m_episodeLine;
    // An episode title made elsewhere is one piece of text: read right to left as a whole.
    if (m_episodeTitle)
        return PersianUtils::persianParagraph(*m_episodeTitle);
    return PersianUtils::nameLine(m_movie.title);
}

// Has to choose between episode and movie exactly as loader() does; otherwise an answer would be
// stored under the key of something else.
QString LinkPickerState::cacheKey() const
{
    return m_episodeId ? LinksCache::episodeKey(*m_episodeId) : LinksCache::movieKey(m_movie.id);
}

LinksCache::Loader LinkPickerState::loader() const
{
    // The loader is handed to the cache and may outlive the picker, so it holds copies and a
    // guarded pointer, never this. The captures live in the lambda object, not in the coroutine's
    // frame, which is why none of them is read after the request has been awaited.
    QPointer<ApiService> api = m_env.api;
    const std::optional<qint64> episode = m_episodeId;
    const qint64 movieId = m_movie.id;
    return [api, episode, movieId]() -> QCoro::Task<QJsonObject> {
        // Throwing makes a missing service reach the catch in loadLinks() and show up as an error
        // text, like a failed request.
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        if (episode)
            co_return co_await api->getEpisodeLinks(*episode);
        co_return co_await api->getMovieLinks(movieId);
    };
}

void LinkPickerState::componentComplete()
{
    start();
}

void LinkPickerState::started()
{
    // Must precede loadLinks(), which takes the cache and the service from m_env.
    m_env = TitleEnvironment::from(screenContext());
    runDetached(loadLinks());
}

// Looks for the answer in three steps: what the cache already holds, what it holds after reading
// the disk, then a fetch. A hit in either of the first two is shown at once and followed by a
// refresh.
QCoro::Task<> LinkPickerState::loadLinks()
{
    QPointer<LinkPickerState> self(this);
    QPointer<LinksCache> cache = m_env.links;
    const QString key = cacheKey();
    // A cache hit is applied before the sheet's first frame.
    if (cache && cache->contains(key)) {
        // No await lies between contains() and get(), so the entry just found is still there to
        // dereference.
        applyAnswer(*cache->get(key), false);
        runDetached(refreshInBackground());
        co_return;
    }
    // Announced before the disk read, so that the view is already in its loading state and an old
    // error is gone.
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    if (cache) {
        // The first miss may only mean that the stored entries were not read yet, hence the second
        // lookup.
        cache->ensureDiskLoaded();
        if (cache->contains(key)) {
            applyAnswer(*cache->get(key), false);
            runDetached(refreshInBackground());
            co_return;
        }
    }
    try {
        QJsonObject answer;
        if (cache)
            answer = co_await cache->fetch(key, loader());
        else
            answer = co_await loader()();
        // The order matters: m_open is a member and may be read only once self is known to be
        // alive.
        if (!self || !m_open)
            co_return;
        // An unusable answer is thrown into the catch below, so it ends in the same error state as
        // a failed fetch.
        if (!LinkRules::isUsableAnswer(answer))
            throw ApiException(QStringLiteral("پاسخ لینک‌ها نامعتبر است"));
        applyAnswer(answer, false);
    } catch (const std::exception &e) {
        // A failure can also arrive after the sheet was closed or destroyed, so the check is
        // repeated on this path.
        if (!self || !m_open)
            co_return;
        m_error = titleFailureText(e);
        m_loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> LinkPickerState::refreshInBackground()
{
    QPointer<LinkPickerState> self(this);
    QPointer<LinksCache> cache = m_env.links;
    if (!cache)
        co_return;
    try {
        const QJsonObject answer = co_await cache->fetch(cacheKey(), loader());
        if (!self || !m_open)
            co_return;
        // Passing true asks the selection to keep the link the user may have picked while the
        // refresh was running.
        applyAnswer(answer, true);
    } catch (const std::exception &) {
        // The shown list stays.
    }
}

void LinkPickerState::applyAnswer(const QJsonObject &answer, bool preserveSelection)
{
    // Comes first because rebuildRows() reads the categories, links and chosen index from
    // m_selection.
    m_selection.apply(answer, m_download, preserveSelection);
    if (!m_open)
        return;
    // The subtitle belongs to the whole answer, not to one link, so changing the link leaves it as
    // it is.
    m_subtitleUrl = LinkRules::linkText(answer, QStringLiteral("subtitle_url"));
    m_loading = false;
    m_error.clear();
    rebuildRows();
    Q_EMIT changed();
}

// Rows cover only the links of the selected category, in the same order as currentLinks(). A row
// number from the view can therefore go straight to selectLink().
void LinkPickerState::rebuildRows()
{
    const QList<QJsonObject> current = m_selection.currentLinks();
    const int chosen = m_selection.effectiveIndex();
    QList<QVariantMap> rows;
    for (qsizetype i = 0; i < current.size(); ++i) {
        const QJsonObject &link = current.at(i);
        const QString quality = LinkRules::linkText(link, QStringLiteral("quality"));
        // Lower case lets "Watch" and "watch" match alike. Any other type leaves the label empty.
        const QString type = LinkRules::linkText(link, QStringLiteral("type")).toLower();
        QString typeLabel;
        if (type == QLatin1String("watch"))
            typeLabel = QStringLiteral("پخش آنلاین");
        else if (type == QLatin1String("download"))
            typeLabel = QStringLiteral("دانلود");
        rows.append({{QStringLiteral("quality"), quality.isEmpty() ? QStringLiteral("—") : quality},
                     {QStringLiteral("typeLabel"), typeLabel},
                     {QStringLiteral("size"), LinkRules::linkText(link, QStringLiteral("size"))},
                     {QStringLiteral("selected"), i == chosen}});
    }
    m_links.setRows(rows);
}

void LinkPickerState::selectCategory(int index)
{
    // Choosing the current category again does nothing, so the chosen link in it is not disturbed.
    if (index == m_selection.selectedCategory() || index < 0 || index >= m_selection.categories().size())
        return;
    m_selection.selectCategory(index);
    rebuildRows();
    Q_EMIT changed();
}

void LinkPickerState::selectLink(int index)
{
    // Effective indexes are compared rather than the argument, so a call that does not move the
    // choice emits nothing. Moving from row 2 to row 0 visits both: row 2 gets false, since 2 is
    // not the new index, and row 0 gets true.
    const int before = m_selection.effectiveIndex();
    m_selection.selectLink(index);
    const int after = m_selection.effectiveIndex();
    if (before == after)
        return;
    // Only the two rows whose mark moved change.
    for (const int row : {before, after}) {
        // The whole row map is read, altered and written back, which keeps the other columns. An
        // empty map is skipped, as writing it would leave a row with nothing but the mark.
        QVariantMap map = m_links.get(row);
        if (map.isEmpty())
            continue;
        map.insert(QStringLiteral("selected"), row == after);
        m_links.updateRow(row, map);
    }
    Q_EMIT changed();
}

QVariantMap LinkPickerState::playerArguments(const QJsonObject &link) const
{
    // The player's copy of the title: the fields it shows and saves, the chosen stream and the
    // answer's subtitle; flags, airing data, counters and the episode list cleared.
    Movie copy;
    copy.id = m_movie.id;
    copy.title = m_movie.title;
    copy.description = m_movie.description;
    copy.posterUrl = m_movie.posterUrl;
    copy.backdropUrl = m_movie.backdropUrl;
    copy.rating = m_movie.rating;
    copy.releaseDate = m_movie.releaseDate;
    copy.genre = m_movie.genre;
    copy.duration = m_movie.duration;
    copy.director = m_movie.director;
    copy.cast = m_movie.cast;
    copy.isSeries = m_movie.isSeries;
    // Stream and subtitle are resolved here because the player receives them only as fields of
    // this movie copy.
    copy.videoUrl = absolute(LinkRules::linkText(link, QStringLiteral("url")));
    copy.subtitleUrl = absolute(m_subtitleUrl);

    QVariantMap args;
    args.insert(QStringLiteral("movie"), QVariant::fromValue(copy));
    args.insert(QStringLiteral("episode_id"), orNone(m_episodeId));
    args.insert(QStringLiteral("quality"), LinkRules::linkText(link, QStringLiteral("quality")));
    args.insert(QStringLiteral("season_number"), orNone(m_seasonNumber));
    args.insert(QStringLiteral("episode_number"), orNone(m_episodeNumber));
    args.insert(QStringLiteral("episode_title"), m_episodeTitle ? QVariant(*m_episodeTitle) : QVariant());
    args.insert(QStringLiteral("user_selected_link"), true);
    return args;
}

void LinkPickerState::confirm()
{
    const std::optional<QJsonObject> link = m_selection.selectedLink();
    // m_busy is set while the download folder is being settled, so a second tap in that time is
    // ignored.
    if (!link || m_busy)
        return;
    if (!m_download) {
        const QVariantMap args = playerArguments(*link);
        // Closing comes before the signal and the push, so an answer that arrives during either
        // finds m_open false.
        closed();
        Q_EMIT closeRequested();
        if (m_env.navigation)
            m_env.navigation->push(QStringLiteral("/player"), args);
        Q_EMIT actionFinished();
        return;
    }
    runDetached(confirmDownload());
}

QCoro::Task<> LinkPickerState::confirmDownload()
{
    QPointer<LinkPickerState> self(this);
    const std::optional<QJsonObject> link = m_selection.selectedLink();
    if (!link)
        co_return;
    // Address, id, title and quality are put in locals before the first await. A refresh or
    // another choice made while the folder sheet is open then cannot mix two links.
    const QString url = absolute(LinkRules::linkText(*link, QStringLiteral("url")));
    if (url.isEmpty()) {
        toastError(kNoLinkText);
        Q_EMIT actionFinished();
        co_return;
    }
    // An episode is downloaded under its own id with the series beside it: episode 812 of series
    // 40 gives id 812 and series 40. A film with id 15 gives id 15 and series 0.
    const qint64 downloadId = m_episodeId ? *m_episodeId : m_movie.id;
    const QString downloadTitle = m_episodeTitle ? *m_episodeTitle : m_movie.title;
    const QString quality = LinkRules::linkText(*link, QStringLiteral("quality"));
    const qint64 seriesId = m_movie.isSeries ? m_movie.id : 0;
    m_busy = true;
    Q_EMIT changed();

    // Stays true when the environment has no folder step, and the download then goes ahead
    // directly.
    bool picked = true;
    if (m_env.ensureDownloadFolder)
        picked = co_await m_env.ensureDownloadFolder(m_context);
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
    // No folder, or the sheet went away meanwhile: nothing starts.
    if (!picked || !m_open) {
        Q_EMIT actionFinished();
        co_return;
    }
    QPointer<DownloadManager> downloads = m_env.downloads;
    // Starting from Refused means that a missing download manager ends in the "not started"
    // message.
    StartResult result = StartResult::Refused;
    if (downloads)
        result = co_await downloads->startDownload(url, downloadId, m_movie.posterUrl, quality, seriesId, downloadTitle);
    if (!self)
        co_return;
    // The sheet closes whatever the result was; the outcome is told by the toast alone.
    closed();
    Q_EMIT closeRequested();
    // "Started" is said only when the engine started or resumed the transfer.
    switch (result) {
    case StartResult::Started:
    case StartResult::Resumed:
        if (m_env.toast) {
            // The toast's button may be pressed long after the picker is gone, so the action
            // captures only a guarded navigation pointer.
            QPointer<NavigationProvider> nav = m_env.navigation;
            m_env.toast->success(kStartedText, kGoToDownloadsText, [nav] {
                if (nav)
                    nav->openDownloadsFromAction();
            });
        }
        break;
    case StartResult::AlreadyDownloaded:
        toastInfo(kAlreadyDownloadedText);
        break;
    case StartResult::AlreadyRunning:
        toastInfo(kAlreadyRunningText);
        break;
    case StartResult::Refused:
        toastError(kRefusedText);
        break;
    }
    Q_EMIT actionFinished();
}

void LinkPickerState::copyLink()
{
    const std::optional<QJsonObject> link = m_selection.selectedLink();
    if (!link)
        return;
    const QString url = absolute(LinkRules::linkText(*link, QStringLiteral("url")));
    // A copy function supplied by the environment takes the place of the system clipboard. The
    // sheet stays open either way.
    if (m_env.copyText)
        m_env.copyText(url);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(url);
    toastInfo(QStringLiteral("لینک دانلود ") + LinkRules::linkText(*link, QStringLiteral("quality")) + QStringLiteral(" کپی شد"));
    Q_EMIT actionFinished();
}

void LinkPickerState::closed()
{
    // Nothing sets this back to true, so a picker serves one opening only.
    m_open = false;
}

// Blank text stays empty instead of being joined to the server address, which lets
// confirmDownload() detect a missing link with isEmpty(). Without a service the trimmed text is
// returned unresolved.
QString LinkPickerState::absolute(const QString &url) const
{
    // Links may come as paths of the server, like every other media path of the API.
    if (url.trimmed().isEmpty() || !m_env.api)
        return url.trimmed();
    return m_env.api->server().absoluteMediaUrl(url.trimmed());
}

void LinkPickerState::toastError(const QString &text)
{
    if (m_env.toast)
        m_env.toast->error(text);
}

void LinkPickerState::toastInfo(const QString &text)
{
    if (m_env.toast)
        m_env.toast->info(text);
}
