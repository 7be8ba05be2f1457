/*
 * Loads and holds what two selection sheets show: the episodes of a title by season, and its
 * playback links by category. In both, started() calls load(), which passes its request and its
 * handling of the answer to RoomSheetLoad::run(). The handler stores the JSON, resets the
 * selection and rebuilds the row model; a new selection rebuilds the rows from the stored JSON
 * without another request. The ids are read when load() runs and their setters start no load, so
 * they must be set before started(). The choice leaves as the map returned by pick() or through
 * the confirmed() signal.
 */
#include "room_sheet_states.h"

#include "data/api/api_service.h"
#include "presentation/kit/snack_bar.h"
#include "services/app_services.h"

#include <algorithm>

namespace {

// The failure's own text with the first "ApiException: " taken out.
QString loadFailureText(const std::exception &e)
{
    QString text = QString::fromUtf8(e.what());
    // The marker may stand anywhere, and text before it stays: "x ApiException: y" becomes "x y".
    // A text without it comes back whole.
    const int at = text.indexOf(QLatin1String("ApiException: "));
    if (at >= 0)
        text.remove(at, int(qstrlen("ApiException: ")));
    return text;
}

// Null when the context has no services; run() turns that into the sheet's error instead of a
// crash.
ApiService *apiOf(const ScreenContext &ctx)
{
    return ctx.services ? ctx.services->api() : nullptr;
}

} // namespace

// Both sheets load the same way, each with its one request: the spinner while it runs, then
// the answer handed to `apply`, or the failure's text as the sheet's error. A sheet closed
// meanwhile is left alone.
struct RoomSheetLoad
{
    // The text and both callables are taken by value, so they live in the coroutine's frame and
    // still exist after the wait. Sheet must offer m_loading, m_error, m_api, viewChanged() and
    // loadFinished().
    template<typename Sheet, typename Request, typename Apply>
    static QCoro::Task<> run(Sheet *sheet, QString unavailable, Request request, Apply apply)
    {
        // Becomes null if the sheet is destroyed during the wait; the raw pointer would not show
        // it.
        QPointer<Sheet> self(sheet);
        sheet->m_loading = true;
        sheet->m_error.clear();
        Q_EMIT sheet->viewChanged();
        try {
            // Thrown inside the try, so a missing service ends like a failed request, with the
            // spinner off and loadFinished() emitted.
            if (!sheet->m_api)
                throw ApiException(unavailable);
            const QJsonObject answer = co_await request(*sheet->m_api);
            // Must come before apply(), whose lambda writes to the sheet through its captured
            // this.
            if (!self)
                co_return;
            apply(answer);
        } catch (const std::exception &e) {
            // A request can also fail after the sheet has gone, so this path needs its own check
            // before touching m_error.
            if (!self)
                co_return;
            sheet->m_error = loadFailureText(e);
        }
        // Success and failure meet here. The flag drops before the signals, so whoever reads the
        // sheet on viewChanged() finds the rows or the error already in place.
        sheet->m_loading = false;
        Q_EMIT sheet->viewChanged();
        Q_EMIT sheet->loadFinished();
    }
};

// ---------------------------------------------------------------------------------------------
// Episodes

void RoomEpisodesModel::setEpisodes(QList<LobbyRules::EpisodeRow> rows)
{
    // Read before the rows are replaced, so countChanged() goes out only when the number differs,
    // for instance not when one season of ten episodes follows another.
    const int before = rowCount();
    replaceRows(std::move(rows));
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant RoomEpisodesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LobbyRules::EpisodeRow &row = rowAt(index.row());
    switch (role) {
    case NumberRole:
        return row.number;
    case TitleRole:
        return row.title;
    case DurationRole:
        return row.duration;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomEpisodesModel::roleNames() const
{
    return {{NumberRole, "number"}, {TitleRole, "title"}, {DurationRole, "duration"}};
}

RoomEpisodeSheetState::RoomEpisodeSheetState(QObject *parent)
    : RoomEpisodeSheetState(ScreenContext::current(), parent)
{
}

// m_api comes from screenContext(), because the context parameter has already been moved into the
// base class.
RoomEpisodeSheetState::RoomEpisodeSheetState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_api(apiOf(screenContext()))
    , m_episodes(new RoomEpisodesModel(this))
{
}

void RoomEpisodeSheetState::setMovieId(qint64 id)
{
    if (id == m_movieId)
        return;
    m_movieId = id;
    Q_EMIT movieIdChanged();
}

void RoomEpisodeSheetState::started()
{
    // Nothing waits for the result, so the callback is empty; the view learns the outcome from
    // viewChanged() and loadFinished().
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<> RoomEpisodeSheetState::load()
{
    co_await RoomSheetLoad::run(
        this, QStringLiteral(u"خطا در دریافت قسمت‌ها"), [this](ApiService &api) { return api.getMovieEpisodes(m_movieId); },
        [this](const QJsonObject &answer) {
            QList<QJsonObject> seasons;
            // A missing "seasons" value reads as an empty array, so such an answer gives an empty
            // sheet, not an error.
            for (const QJsonValue &s : answer.value(QStringLiteral("seasons")).toArray())
                seasons.append(s.toObject());
            m_seasons = seasons;
            // Reset before syncEpisodes(), which picks the season by this index. No viewChanged()
            // is needed here, as run() emits it after this handler.
            m_selected = 0;
            syncEpisodes();
        });
}

// One label for each season in the stored order, so a label's position is the index
// setSelectedSeason() expects.
QStringList RoomEpisodeSheetState::seasonLabels() const
{
    QStringList labels;
    for (const QJsonObject &s : m_seasons)
        labels.append(LobbyRules::seasonLabel(s));
    return labels;
}

void RoomEpisodeSheetState::setSelectedSeason(int index)
{
    if (index < 0 || index >= m_seasons.size() || index == m_selected)
        return;
    m_selected = index;
    syncEpisodes();
    Q_EMIT viewChanged();
}

QJsonArray RoomEpisodeSheetState::currentEpisodes() const
{
    // Also covers the time before the first answer, when m_selected points at no season.
    if (m_selected < 0 || m_selected >= m_seasons.size())
        return {};
    return m_seasons.at(m_selected).value(QStringLiteral("episodes")).toArray();
}

void RoomEpisodeSheetState::syncEpisodes()
{
    QList<LobbyRules::EpisodeRow> rows;
    const QJsonArray list = currentEpisodes();
    // Passes a position counted from 1 along with each episode: the first entry gets 1. One row is
    // made per entry, so pick() can use the model's row as an index into the same array.
    for (int i = 0; i < list.size(); ++i)
        rows.append(LobbyRules::episodeRow(list.at(i).toObject(), i + 1));
    m_episodes->setEpisodes(std::move(rows));
}

QVariantMap RoomEpisodeSheetState::pick(int row) const
{
    const QJsonArray list = currentEpisodes();
    if (row < 0 || row >= list.size())
        return {};
    // A row that passed the check proves that the season exists, since currentEpisodes() is empty
    // for an index out of range.
    return LobbyRules::pickedEpisode(list.at(row).toObject(), m_seasons.at(m_selected), m_selected).toVariantMap();
}

// ---------------------------------------------------------------------------------------------
// Qualities

void RoomLinksModel::setLinks(QList<RoomLinkRow> rows)
{
    // The parameter hides the method of the same name, hence this->. Equal rows leave the model
    // untouched, so its view is not rebuilt.
    if (rows == this->rows())
        return;
    const int before = rowCount();
    replaceRows(std::move(rows));
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant RoomLinksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RoomLinkRow &row = rowAt(index.row());
    switch (role) {
    case LabelRole:
        return row.label;
    case SizeRole:
        return row.size;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomLinksModel::roleNames() const
{
    return {{LabelRole, "label"}, {SizeRole, "size"}};
}

RoomQualitySheetState::RoomQualitySheetState(QObject *parent)
    : RoomQualitySheetState(ScreenContext::current(), parent)
{
}

RoomQualitySheetState::RoomQualitySheetState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_api(apiOf(screenContext()))
    , m_snack(new SnackBarState(screenContext().clock(), this))
    , m_links(new RoomLinksModel(this))
{
}

void RoomQualitySheetState::setMovieId(qint64 id)
{
    if (id == m_movieId)
        return;
    m_movieId = id;
    Q_EMIT idsChanged();
}

void RoomQualitySheetState::setEpisodeId(qint64 id)
{
    if (id == m_episodeId)
        return;
    m_episodeId = id;
    Q_EMIT idsChanged();
}

void RoomQualitySheetState::started()
{
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<> RoomQualitySheetState::load()
{
    // An episode id above 0 takes precedence; otherwise the links of the movie itself are
    // requested.
    co_await RoomSheetLoad::run(
        this, QStringLiteral(u"خطا در دریافت لینک‌ها"),
        [this](ApiService &api) { return m_episodeId > 0 ? api.getEpisodeLinks(m_episodeId) : api.getMovieLinks(m_movieId); },
        [this](const QJsonObject &answer) {
            m_groups = LobbyRules::groupLinks(answer.value(QStringLiteral("links")).toArray());
            // Both indices go back to the first entry before syncLinks(), as old ones would point
            // into groups that have just been replaced.
            m_category = 0;
            m_link = 0;
            m_subtitleUrl = LobbyRules::textOf(answer.value(QStringLiteral("subtitle_url")));
            syncLinks();
        });
}

void RoomQualitySheetState::setSelectedCategory(int index)
{
    if (index < 0 || index >= m_groups.categories.size())
        return;
    m_category = index;
    // A link index has meaning only within its category, so a change starts again at the first
    // link. Choosing the current category again does the same.
    m_link = 0;
    syncLinks();
    Q_EMIT viewChanged();
}

void RoomQualitySheetState::setSelectedLink(int index)
{
    // Only negative values are refused here; an index past the end is stored, and
    // selectedLinkData() brings it into range.
    if (index == m_link || index < 0)
        return;
    m_link = index;
    Q_EMIT viewChanged();
}

void RoomQualitySheetState::syncLinks()
{
    QList<RoomLinkRow> rows;
    for (const QJsonObject &link : m_groups.current(m_category)) {
        const QString quality = LobbyRules::textOf(link.value(QStringLiteral("quality")));
        // The dash is only for display. confirm() reads the quality from the JSON again, so the
        // dash never leaves the sheet.
        rows.append(RoomLinkRow{quality.isEmpty() ? QStringLiteral(u"—") : quality, LobbyRules::textOf(link.value(QStringLiteral("size")))});
    }
    m_links->setLinks(std::move(rows));
}

std::optional<QJsonObject> RoomQualitySheetState::selectedLinkData() const
{
    const QList<QJsonObject> current = m_groups.current(m_category);
    if (current.isEmpty())
        return std::nullopt;
    // With three links, an index of 7 gives the last one, at 2. The empty list must be ruled out
    // first, since the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    return current.at(std::clamp<qsizetype>(m_link, 0, current.size() - 1));
}

void RoomQualitySheetState::confirm()
{
    if (m_confirming)
        return;
    const std::optional<QJsonObject> link = selectedLinkData();
    if (!link) {
        m_snack->show(QStringLiteral(u"هیچ لینک پخشی برای این مورد در دسترس نیست"));
        return;
    }
    const QString url = LobbyRules::textOf(link->value(QStringLiteral("url")));
    const QString quality = LobbyRules::textOf(link->value(QStringLiteral("quality")));
    if (url.isEmpty()) {
        m_snack->show(QStringLiteral(u"لینک پخش در دسترس نیست"));
        return;
    }
    // Set before the signals, so a slot that calls confirm() again gets no second confirmed(). The
    // early returns above leave it unset, and the user can try another link.
    m_confirming = true;
    Q_EMIT viewChanged();
    Q_EMIT confirmed(quality.isEmpty() ? QStringLiteral("1080p") : quality, url);
}
