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
    const int at = text.indexOf(QLatin1String("ApiException: "));
    if (at >= 0)
        text.remove(at, int(qstrlen("ApiException: ")));
    return text;
}

ApiService *apiOf(const ScreenContext &ctx)
{
    return ctx.services ? ctx.services->api() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Episodes

RoomEpisodeSheetState::RoomEpisodeSheetState(QObject *parent)
    : ScreenState(parent)
    , m_api(apiOf(screenContext()))
{
}

RoomEpisodeSheetState::RoomEpisodeSheetState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_api(apiOf(screenContext()))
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
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<> RoomEpisodeSheetState::load()
{
    QPointer<RoomEpisodeSheetState> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT viewChanged();
    try {
        if (!m_api)
            throw ApiException(QStringLiteral(u"خطا در دریافت قسمت‌ها"));
        const QJsonObject answer = co_await m_api->getMovieEpisodes(m_movieId);
        if (!self)
            co_return;
        QList<QJsonObject> seasons;
        for (const QJsonValue &s : answer.value(QStringLiteral("seasons")).toArray())
            seasons.append(s.toObject());
        m_seasons = seasons;
        m_selected = 0;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error = loadFailureText(e);
    }
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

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
    Q_EMIT viewChanged();
}

QJsonArray RoomEpisodeSheetState::currentEpisodes() const
{
    if (m_selected < 0 || m_selected >= m_seasons.size())
        return {};
    return m_seasons.at(m_selected).value(QStringLiteral("episodes")).toArray();
}

QVariantList RoomEpisodeSheetState::episodes() const
{
    QVariantList rows;
    const QJsonArray list = currentEpisodes();
    for (int i = 0; i < list.size(); ++i) {
        const LobbyRules::EpisodeRow row = LobbyRules::episodeRow(list.at(i).toObject(), i + 1);
        rows.append(QVariantMap{{QStringLiteral("number"), row.number},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("duration"), row.duration}});
    }
    return rows;
}

QVariantMap RoomEpisodeSheetState::pick(int row) const
{
    const QJsonArray list = currentEpisodes();
    if (row < 0 || row >= list.size())
        return {};
    return LobbyRules::pickedEpisode(list.at(row).toObject(), m_seasons.at(m_selected), m_selected).toVariantMap();
}

// ---------------------------------------------------------------------------------------------
// Qualities

RoomQualitySheetState::RoomQualitySheetState(QObject *parent)
    : ScreenState(parent)
    , m_api(apiOf(screenContext()))
    , m_snack(new SnackBarState(screenContext().clock(), this))
{
}

RoomQualitySheetState::RoomQualitySheetState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_api(apiOf(screenContext()))
    , m_snack(new SnackBarState(screenContext().clock(), this))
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
    QPointer<RoomQualitySheetState> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT viewChanged();
    try {
        if (!m_api)
            throw ApiException(QStringLiteral(u"خطا در دریافت لینک‌ها"));
        QJsonObject answer;
        if (m_episodeId > 0)
            answer = co_await m_api->getEpisodeLinks(m_episodeId);
        else
            answer = co_await m_api->getMovieLinks(m_movieId);
        if (!self)
            co_return;
        m_groups = LobbyRules::groupLinks(answer.value(QStringLiteral("links")).toArray());
        m_category = 0;
        m_link = 0;
        m_subtitleUrl = LobbyRules::textOf(answer.value(QStringLiteral("subtitle_url")));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error = loadFailureText(e);
    }
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

void RoomQualitySheetState::setSelectedCategory(int index)
{
    if (index < 0 || index >= m_groups.categories.size())
        return;
    m_category = index;
    m_link = 0;
    Q_EMIT viewChanged();
}

void RoomQualitySheetState::setSelectedLink(int index)
{
    if (index == m_link || index < 0)
        return;
    m_link = index;
    Q_EMIT viewChanged();
}

QVariantList RoomQualitySheetState::links() const
{
    QVariantList rows;
    for (const QJsonObject &link : m_groups.current(m_category)) {
        const QString quality = LobbyRules::textOf(link.value(QStringLiteral("quality")));
        rows.append(QVariantMap{{QStringLiteral("label"), quality.isEmpty() ? QStringLiteral(u"—") : quality},
                                {QStringLiteral("size"), LobbyRules::textOf(link.value(QStringLiteral("size")))}});
    }
    return rows;
}

std::optional<QJsonObject> RoomQualitySheetState::selectedLinkData() const
{
    const QList<QJsonObject> current = m_groups.current(m_category);
    if (current.isEmpty())
        return std::nullopt;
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
    m_confirming = true;
    Q_EMIT viewChanged();
    Q_EMIT confirmed(quality.isEmpty() ? QStringLiteral("1080p") : quality, url);
}
