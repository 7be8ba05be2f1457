/*
 * Holds the state behind a tabbed, searchable list of downloads and turns raw rows into the
 * ready-made texts, glyphs and colours that two column models show. Rows come from the download
 * manager on start and again whenever the reload scheduler asks; showRows() stores them and
 * rebuild() filters, groups and splits them into cards. Tab changes, searches, expanding and
 * fetched artwork pass through rebuild() too, so it is the one place where the view is derived.
 * The last tab, the expanded groups and the ranker live in a process-wide record and outlast a
 * single screen. attach() must come before start, since it creates the scheduler and the signal
 * connections.
 */
#include "downloads_screen_state.h"

#include "data/api/api_service.h"
#include "data/download/download_manager.h"
#include "features/downloads/domain/download_artwork.h"
#include "features/downloads/domain/download_format.h"
#include "features/downloads/domain/downloads_reload_scheduler.h"
#include "features/downloads/domain/episode_title.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

#include <QCoroTimer>
#include <QMap>

#include <array>
#include <exception>

Q_LOGGING_CATEGORY(lcDownloads, "nivra.downloads")

using DownloadFormat::intOf;
using DownloadFormat::realOf;
using DownloadFormat::textOf;

namespace {

// State shared by every instance of the screen in the process. The expanded set has one slot per
// tab, so a group opened in one tab stays closed in the others.
struct ProcessState
{
    int lastTab = 0;
    std::array<QSet<QString>, DownloadsScreenState::kTabCount> expanded;
    DownloadTextRanker ranker;
};

ProcessState &process()
{
    // Built on the first call, and handed out by reference so that callers write straight into the
    // shared record.
    static ProcessState p;
    return p;
}

// Glyphs of the cards, by their design code points.
constexpr int kGlyphPause = 0xED86;
constexpr int kGlyphPlay = 0xEE6A;
constexpr int kGlyphRetry = 0xEF4B;
constexpr int kGlyphCompleted = 0xE3D8;
constexpr int kGlyphDownloading = 0xE67E;
constexpr int kGlyphPaused = 0xED87;
constexpr int kGlyphFailed = 0xE717;

// The colours that code a state: violet downloading, teal completed, red failed, grey paused
// and queued.
const QString kViolet = QStringLiteral("#A78BFA");
const QString kTeal = QStringLiteral("#2DD4BF");
const QString kRed = QStringLiteral("#FF453A");
const QString kGrey = QStringLiteral("#666666");

// The main button of a row by its status: glyph, primary style, and the action it calls.
QVariantMap mainButtonOf(const QString &status)
{
    if (status == QLatin1String("downloading"))
        return {{"glyph", kGlyphPause}, {"primary", false}, {"action", "pauseResume"}};
    if (status == QLatin1String("completed"))
        return {{"glyph", kGlyphPlay}, {"primary", true}, {"action", "play"}};
    if (status == QLatin1String("failed"))
        return {{"glyph", kGlyphRetry}, {"primary", false}, {"action", "pauseResume"}};
    // Paused, pending and unrecognised statuses end here. The glyph is the same as for a completed
    // row, but the action differs: only a completed row gets "play".
    return {{"glyph", kGlyphPlay}, {"primary", false}, {"action", "pauseResume"}};
}

// The texts of one row's status block (single cards) and episode tile.
QVariantMap rowTexts(const QVariantMap &row)
{
    const QString status = textOf(row, "status");
    const double progress = DownloadFormat::clampProgress(realOf(row, "progress"));
    const bool downloading = status == QLatin1String("downloading");
    const bool paused = status == QLatin1String("paused");
    const bool completed = status == QLatin1String("completed");
    const bool failed = status == QLatin1String("failed");
    QVariantMap m;
    m.insert("rowKey", DownloadGrouping::rowKey(row));
    m.insert("status", status);
    m.insert("quality", textOf(row, "quality"));
    // A completed row always shows a full bar, whatever progress was last stored for it.
    m.insert("progress", completed ? 1.0 : progress);
    m.insert("percent", DownloadFormat::percentText(progress));
    m.insert("sizeText", DownloadFormat::sizeText(row));
    m.insert("tileSizeText", DownloadFormat::tileSizeText(row));
    // Speed and remaining time are filled only while downloading; other rows get empty strings, so
    // stale figures in the row do not reach the card.
    m.insert("speed", downloading ? DownloadFormat::speedText(row) : QString());
    m.insert("eta", downloading ? DownloadFormat::formatEta(intOf(row, "eta_seconds")) : QString());
    m.insert("completedSize", completed && intOf(row, "file_size") > 0 ? DownloadFormat::formatBytesFa(intOf(row, "file_size"))
                                                                       : QString());
    m.insert("errorLine", failed ? DownloadFormat::errorLine(row) : QString());
    m.insert("main", mainButtonOf(status));
    // The status line of a single card.
    if (downloading)
        m.insert("statusWord", QStringLiteral("در حال دانلود"));
    else if (paused)
        m.insert("statusWord", QStringLiteral("متوقف شده"));
    else if (completed)
        m.insert("statusWord", QStringLiteral("دانلود کامل شد"));
    // Queued and unrecognised statuses fall through to grey here and to glyph 0 below. Failed and
    // queued rows also have no statusWord key; a failed one carries its text in errorLine.
    m.insert("statusColor", downloading ? kViolet : completed ? kTeal : failed ? kRed : kGrey);
    m.insert("statusGlyph", downloading ? kGlyphDownloading : paused ? kGlyphPaused : completed ? kGlyphCompleted : failed ? kGlyphFailed : 0);
    // The episode tile's word at the far end of its first line.
    QString tileWord;
    // Grey serves paused and queued tiles, so only completed and failed override it. A downloading
    // tile matches no branch below and keeps an empty word.
    QString tileTone = kGrey;
    if (paused) {
        tileWord = QStringLiteral("متوقف");
    } else if (completed) {
        tileWord = QStringLiteral("کامل");
        tileTone = kTeal;
    } else if (failed) {
        tileWord = QStringLiteral("ناموفق");
        tileTone = kRed;
    } else if (!downloading) {
        tileWord = QStringLiteral("در صف");
    }
    m.insert("tileWord", tileWord);
    m.insert("tileColor", tileTone);
    // A title that does not parse as an episode gives season 0 and episode 0 rather than an error,
    // so such rows of a series are collected under season 0.
    const auto parsed = DownloadsEpisodes::parseEpisodeTitle(textOf(row, "title"));
    const int episode = parsed ? parsed->episodeNumber : 0;
    m.insert("season", parsed ? parsed->seasonNumber : 0);
    m.insert("episode", episode);
    m.insert("episodeBadge", PersianUtils::faNumber(episode));
    m.insert("episodeLabel", QStringLiteral("قسمت ") + PersianUtils::faNumber(episode));
    return m;
}

// Builds the map for one card, in one of two shapes. A group that is not a series returns early
// with "single" and the texts of its first row, if it has one. A series gets totals over its rows
// and a list of seasons instead. The result depends on the group alone, which is what lets
// rebuild() reuse it; anything else, such as the expanded flag, has to stay outside.
QVariantMap cardOf(const DownloadGroup &g)
{
    QVariantMap card;
    const bool single = !g.isSeries && g.rows.size() == 1;
    card.insert("single", single);
    if (!g.isSeries) {
        if (!g.rows.isEmpty())
            card.insert("row", rowTexts(g.rows.first()));
        return card;
    }
    const int d = g.countOf(QStringLiteral("downloading"));
    const int p = g.countOf(QStringLiteral("paused"));
    const int c = g.countOf(QStringLiteral("completed"));
    // The second test keeps an empty group, where 0 == 0, from counting as completed.
    const bool allCompleted = c == g.rows.size() && c > 0;
    qint64 done = 0;
    qint64 size = 0;
    for (const QVariantMap &row : g.rows) {
        // Negative values count as zero, so they cannot pull the sums down: sizes of 700, -1 and
        // 300 add up to 1000, not 999.
        done += qMax<qint64>(0, intOf(row, "downloaded_bytes"));
        size += qMax<qint64>(0, intOf(row, "file_size"));
    }
    const double avg = g.avgProgress();
    card.insert("badge", PersianUtils::faNumber(g.rows.size()) + QStringLiteral(" قسمت"));
    card.insert("summary", DownloadGrouping::groupSummary(g));
    // One running episode decides the look unless all are completed. With two completed and one
    // downloading the card shows downloading; with two completed and one failed it shows the
    // paused glyph in grey.
    card.insert("summaryGlyph", allCompleted ? kGlyphCompleted : d > 0 ? kGlyphDownloading : kGlyphPaused);
    card.insert("summaryColor", allCompleted ? kTeal : d > 0 ? kViolet : kGrey);
    card.insert("showPercent", d > 0 || p > 0);
    card.insert("percent", DownloadFormat::percentText(avg));
    card.insert("percentColor", d > 0 ? kViolet : kGrey);
    card.insert("totalSize", allCompleted && size > 0 ? DownloadFormat::formatBytesFa(size) : QString());
    card.insert("showBar", d > 0 || p > 0);
    card.insert("progress", avg);
    // Without a known size there is nothing to measure against, so the line stays empty instead of
    // reading "of 0".
    card.insert("bytesLine", size > 0 ? DownloadFormat::formatBytesFa(done) + QStringLiteral(" از ")
                                            + DownloadFormat::formatBytesFa(size)
                                      : QString());
    card.insert("anyDownloading", d > 0);
    bool startable = false;
    for (const QVariantMap &row : g.rows) {
        const QString s = textOf(row, "status");
        // One paused, failed or pending row is enough to offer a start, even while other rows are
        // downloading.
        startable = startable || s == QLatin1String("paused") || s == QLatin1String("failed") || s == QLatin1String("pending");
    }
    card.insert("canStart", startable);
    // Seasons in ascending order, each with its episodes by number.
    QMap<int, QVariantList> bySeason;
    for (const QVariantMap &row : g.rows) {
        const QVariantMap texts = rowTexts(row);
        // The first episode of a season creates its list. Appending keeps the order of g.rows; the
        // episodes are not sorted here.
        bySeason[texts.value("season").toInt()].append(texts);
    }
    QVariantList seasons;
    // QMap iterates by ascending key, so season 0, if there is one, comes first.
    for (auto it = bySeason.cbegin(); it != bySeason.cend(); ++it) {
        seasons.append(QVariantMap{{"season", it.key()},
                                   {"label", QStringLiteral("فصل ") + PersianUtils::faNumber(it.key())},
                                   {"episodes", it.value()}});
    }
    card.insert("seasons", seasons);
    return card;
}

} // namespace

DownloadsScreenState::DownloadsScreenState(QObject *parent)
    : ScreenState(parent)
{
    // A new screen opens on the tab the last one left. The two column models are children of this
    // object and are deleted with it.
    m_tab = process().lastTab;
    m_columns[0] = new DownloadGroupsModel(this);
    m_columns[1] = new DownloadGroupsModel(this);
}

// Takes its collaborators directly. Because attach() then sets m_scheduler, componentComplete()
// skips the lookup in the screen context.
DownloadsScreenState::DownloadsScreenState(DownloadManager *downloads, ApiService *api, NavigationProvider *navigation,
                                           Clock *clock, QObject *parent)
    : DownloadsScreenState(parent)
{
    attach(downloads, api, navigation, clock);
}

DownloadsScreenState::~DownloadsScreenState() = default;

void DownloadsScreenState::setTextRanker(DownloadTextRanker ranker)
{
    process().ranker = std::move(ranker);
}

int DownloadsScreenState::lastTab()
{
    return process().lastTab;
}

QSet<QString> DownloadsScreenState::expandedIn(int tab)
{
    // A tab out of range gives an empty set instead of indexing past the array.
    return tab >= 0 && tab < kTabCount ? process().expanded[size_t(tab)] : QSet<QString>();
}

void DownloadsScreenState::resetProcessStateForTests()
{
    // The ranker is installed from outside through setTextRanker(), so it is carried over the
    // reset while the tab and the expanded sets go back to their defaults.
    DownloadTextRanker ranker = process().ranker;
    process() = ProcessState();
    process().ranker = std::move(ranker);
    DownloadArtwork::clearForTests();
}

void DownloadsScreenState::componentComplete()
{
    // The scheduler doubles as the mark that attach() has run; a second run would add another
    // scheduler and a second set of connections.
    if (!m_scheduler) {
        const ScreenContext &ctx = screenContext();
        AppServices *services = ctx.services;
        attach(services ? services->downloadManager() : nullptr, services ? services->api() : nullptr,
               ctx.navigation(), services ? services->clock() : nullptr);
    }
    start();
}

void DownloadsScreenState::attach(DownloadManager *downloads, ApiService *api, NavigationProvider *navigation,
                                  Clock *clock)
{
    m_engine = downloads;
    m_api = api;
    m_nav = navigation;
    // Created before the connections below, because it is the receiver of the engine's change
    // signal. The engine never triggers a load directly: its changes go to the scheduler, which
    // decides when to request one.
    m_scheduler = new DownloadsReloadScheduler(clock, this);
    connect(m_scheduler, &DownloadsReloadScheduler::reloadRequested, this,
            [this] { QCoro::connect(loadDownloads(), this, [] {}); });
    if (m_engine)
        connect(m_engine, &DownloadManager::changed, m_scheduler, &DownloadsReloadScheduler::notifyChange);
    if (m_nav)
        connect(m_nav, &NavigationProvider::changed, this, &DownloadsScreenState::onNavChanged);
}

void DownloadsScreenState::started()
{
    // A tab set before the start was only stored, so it is applied again now. The value equals the
    // stored one, so initialTabChanged is not emitted a second time.
    setInitialTab(m_initialTab);
    // The route may have changed before the connection was made, so the covered state is read once
    // here instead of waiting for the next signal.
    onNavChanged();
    rebuild();
    QCoro::connect(loadDownloads(), this, [] {});
}

void DownloadsScreenState::setInitialTab(const QVariant &tab)
{
    const bool changed = tab != m_initialTab;
    m_initialTab = tab;
    if (changed)
        Q_EMIT initialTabChanged();
    // Before the start the value is only kept; started() passes it in again.
    if (!isStarted())
        return;
    bool ok = false;
    const int index = tab.toInt(&ok);
    // toInt() also converts strings and booleans, so the type is checked as well. 1 and 1.0 both
    // select tab 1; 1.5 converts to an int that no longer equals it and is refused, and so is the
    // string "1". A refused value leaves the current tab alone.
    const bool integer = ok && (tab.typeId() == QMetaType::Int || tab.typeId() == QMetaType::LongLong
                                || (tab.typeId() == QMetaType::Double && tab.toDouble() == index));
    if (integer && index >= 0 && index < kTabCount)
        selectTab(index);
}

QString DownloadsScreenState::view() const
{
    // The order of the tests matters: loading wins over everything, so an empty list is not
    // reported before the first rows have arrived.
    if (m_loading)
        return QStringLiteral("loading");
    if (!m_groups.isEmpty())
        return QStringLiteral("list");
    // A query of nothing but spaces does not count as a search, so the tab's ordinary empty text
    // is shown.
    if (!m_query.trimmed().isEmpty())
        return QStringLiteral("nosearch");
    return QStringLiteral("empty");
}

QString DownloadsScreenState::noResultText() const
{
    return PersianUtils::sentence(QStringLiteral("نتیجه‌ای برای «%1» پیدا نشد"), {m_query.trimmed()});
}

QString DownloadsScreenState::emptyTitle() const
{
    switch (m_tab) {
    case 0:
        return QStringLiteral("دانلودی در حال انجام نیست");
    case 1:
        return QStringLiteral("هنوز چیزی دانلود نکردی");
    default:
        return QStringLiteral("لیست دانلودها خالیه");
    }
}

QString DownloadsScreenState::emptyLine() const
{
    switch (m_tab) {
    case 0:
        return QStringLiteral("وقتی فیلمی رو دانلود می‌کنی، اینجا نشون داده می‌شه");
    case 1:
        return QStringLiteral("فیلم‌های دانلود شده اینجا نمایش داده می‌شوند");
    default:
        return QStringLiteral("از صفحه‌ی فیلم، دکمه دانلود رو بزن");
    }
}

QString DownloadsScreenState::summaryText() const
{
    return DownloadGrouping::summaryText(m_toolbar);
}

bool DownloadsScreenState::covered() const
{
    // False until attach() has created the scheduler.
    return m_scheduler && m_scheduler->covered();
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> DownloadsScreenState::loadDownloads()
{
    // The screen can be destroyed while this coroutine is suspended. The guarded pointer is copied
    // into the coroutine, and no member is touched after the first await until it has been
    // checked.
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    if (!engine)
        co_return;
    QVariantList rows;
    try {
        rows = co_await engine->getDownloads();
    } catch (const std::exception &e) {
        // The screen keeps what it shows (the skeleton on a first load).
        qCWarning(lcDownloads) << "downloads could not be read:" << e.what();
        // m_loading and m_downloads stay as they were, so a failed reload does not empty a list
        // already on screen.
        co_return;
    }
    // The rows are read; the event loop gets a turn before they are grouped and shown, so a
    // reload while files stream in never holds a frame or a keystroke up for both parts at once.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariant &v : std::as_const(rows))
        maps.append(v.toMap());
    // Pictures fetched earlier in the process stay on the rows: a reload must not swap a
    // card's poster back and forth.
    DownloadArtwork::applyTo(maps, screenContext().server());
    showRows(std::move(maps));
    // Started only after the rows are shown and not awaited, so slow lookups do not delay the
    // list.
    QCoro::connect(refreshArtwork(), this, [] {});
}

void DownloadsScreenState::showRows(QList<QVariantMap> rows)
{
    m_downloads = std::move(rows);
    // Cleared before rebuild(), whose signals make listeners read view(), which would otherwise
    // still answer "loading".
    m_loading = false;
    ++m_reloadCount;
    rebuild();
    // Emitted last, so listeners find groups and columns already built from the new rows.
    Q_EMIT reloaded();
}

QCoro::Task<> DownloadsScreenState::refreshArtwork()
{
    // One pass at a time: a reload during a pass asks for another once it ends, so no id is
    // looked up twice.
    if (m_artworkRunning) {
        m_artworkAgain = true;
        co_return;
    }
    // Needed for the same reason as in loadDownloads(): each lookup below suspends, and the screen
    // may be gone when it resumes.
    QPointer<DownloadsScreenState> self(this);
    m_artworkRunning = true;
    do {
        m_artworkAgain = false;
        const QList<qint64> ids = DownloadArtwork::missingIds(m_downloads);
        // With nothing to look up, the rebuild is skipped too: showRows() has already built the
        // view from these rows. The running flag is still cleared after the loop.
        if (ids.isEmpty())
            break;
        for (const qint64 id : ids) {
            QPointer<ApiService> api = m_api;
            if (!api) {
                // Each id ends in a store() call, with a null record when there is no service or
                // the lookup throws, so one failure does not stop the rest of the pass.
                DownloadArtwork::store(id, nullptr);
                continue;
            }
            try {
                const Movie movie = co_await api->getMovieDetails(id);
                DownloadArtwork::store(id, &movie);
            } catch (const std::exception &e) {
                qCInfo(lcDownloads) << "no artwork for title" << id << ":" << e.what();
                DownloadArtwork::store(id, nullptr);
            }
            // Comes after store(), so a record that arrives once the screen has gone is still kept
            // for the process.
            if (!self)
                co_return;
        }
        // Copied now and not before the lookups, because a reload may have replaced m_downloads
        // while they were suspended.
        QList<QVariantMap> rows = m_downloads;
        if (DownloadArtwork::applyTo(rows, screenContext().server()))
            m_downloads = std::move(rows);
        // Backdrops come from the fetched records at grouping time, so regroup either way.
        rebuild();
    } while (m_artworkAgain);
    // Nothing suspends between the last test of m_artworkAgain and this line, so a reload cannot
    // ask for another pass in between and be missed.
    m_artworkRunning = false;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void DownloadsScreenState::onNavChanged()
{
    if (!m_scheduler)
        return;
    // Having no navigation provider is treated like having no pushed route: the screen counts as
    // uncovered.
    const std::optional<QString> top = m_nav ? m_nav->pushedRoute() : std::nullopt;
    const bool coveredNow = top.has_value() && *top != kRoute;
    // The provider signals on every change, also on ones that do not affect this screen; only a
    // real switch reaches the scheduler and the listeners.
    if (coveredNow == m_scheduler->covered())
        return;
    m_scheduler->setCovered(coveredNow);
    Q_EMIT coveredChanged();
}

// ---------------------------------------------------------------------------------------------
// View

void DownloadsScreenState::rebuild()
{
    const QList<QVariantMap> rows = DownloadGrouping::tabRows(m_downloads, m_tab, m_query, process().ranker);
    m_groups = DownloadGrouping::groups(rows, &DownloadArtwork::backdropOf);
    // Takes all the downloads rather than the filtered rows, so typing a search does not alter the
    // toolbar's figures.
    m_toolbar = DownloadGrouping::toolbar(m_downloads, m_tab);
    // m_tab indexes the array unchecked, so it must stay below kTabCount; selectTab() refuses
    // other values before storing them.
    const QSet<QString> &expanded = process().expanded[size_t(m_tab)];
    QList<DownloadCardRow> columns[2];
    QHash<QString, KeptCard> cards;
    cards.reserve(m_groups.size());
    for (int i = 0; i < m_groups.size(); ++i) {
        const DownloadGroup &g = m_groups.at(i);
        // A card is made from its group alone: the same group keeps its card.
        const auto kept = m_cards.constFind(g.key);
        // Compares the whole group, not just its key, so any change in its rows makes a new card.
        // Expanding or collapsing leaves the group equal and reuses the card.
        const QVariantMap card = kept != m_cards.cend() && kept->group == g ? kept->card : cardOf(g);
        cards.insert(g.key, KeptCard{g, card});
        // Groups alternate between the columns: 0, 2 and 4 go to the first, 1 and 3 to the second.
        // The expanded flag sits beside the card, not in it, and applies to series only.
        columns[i % 2].append(DownloadCardRow{g, g.isSeries && expanded.contains(g.key), card});
    }
    // Replaced only after the loop, which still reads the previous cards. Groups no longer shown
    // drop out here, so the cache does not grow.
    m_cards = std::move(cards);
    m_columns[0]->update(std::move(columns[0]));
    m_columns[1]->update(std::move(columns[1]));
    Q_EMIT viewChanged();
    if (viewKey() != m_lastViewKey) {
        m_lastViewKey = viewKey();
        Q_EMIT viewKeyChanged();
    }
}

void DownloadsScreenState::selectTab(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return;
    // Stored before the equality test, so the shared value follows the latest choice even if this
    // screen already shows that tab.
    process().lastTab = tab;
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    rebuild();
}

void DownloadsScreenState::toggleSearch()
{
    if (m_searchOpen) {
        // Goes through closeSearch() so that hiding the field also drops its query and no
        // invisible filter remains.
        closeSearch();
        return;
    }
    m_searchOpen = true;
    Q_EMIT searchChanged();
}

void DownloadsScreenState::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    Q_EMIT searchChanged();
    rebuild();
}

void DownloadsScreenState::closeSearch()
{
    if (!m_searchOpen && m_query.isEmpty())
        return;
    m_searchOpen = false;
    // Read before the query is cleared. Closing a field that held no text leaves the rows
    // unchanged, so no rebuild is needed.
    const bool hadQuery = !m_query.isEmpty();
    m_query.clear();
    Q_EMIT searchChanged();
    if (hadQuery)
        rebuild();
}

void DownloadsScreenState::toggleExpanded(const QString &groupKey)
{
    // A reference into the shared record, so the choice survives this screen. Keys are kept per
    // tab.
    QSet<QString> &set = process().expanded[size_t(m_tab)];
    if (set.contains(groupKey))
        set.remove(groupKey);
    else
        set.insert(groupKey);
    rebuild();
}

void DownloadsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}

// ---------------------------------------------------------------------------------------------
// Actions (their bodies are in downloads_screen_actions.cpp)

std::optional<DownloadRow> DownloadsScreenState::rowByKey(const QString &rowKey) const
{
    // Searches all the loaded rows, so a row is found even when the current tab or query hides it.
    // The result is separate from the list and absent if a reload has removed the row.
    for (const QVariantMap &row : m_downloads) {
        if (DownloadGrouping::rowKey(row) == rowKey)
            return DownloadRow::of(row);
    }
    return std::nullopt;
}

std::optional<DownloadGroup> DownloadsScreenState::groupByKey(const QString &groupKey) const
{
    // Unlike rowByKey(), this sees only the groups of the current tab and query. It returns a
    // copy, which stays valid when rebuild() replaces m_groups.
    for (const DownloadGroup &g : m_groups) {
        if (g.key == groupKey)
            return g;
    }
    return std::nullopt;
}

void DownloadsScreenState::logAction(const QString &action, const QString &key)
{
    // An empty key stands for an action on all downloads. Only the log spells it as "(all)"; the
    // signal passes the empty key on unchanged.
    qCInfo(lcDownloads).noquote() << "action" << action << (key.isEmpty() ? QStringLiteral("(all)") : key);
    Q_EMIT actionRequested(action, key);
}
