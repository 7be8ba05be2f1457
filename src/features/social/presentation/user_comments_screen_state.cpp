/*
 * Turns the signed-in user's comments, held as raw JSON maps, into display rows and opens the
 * title a row belongs to. At start the cached list is published first, then loadComments()
 * refreshes it; with rows already held, that refresh shows neither a loading state nor a request
 * failure. Overlapping loads are ordered by tickets, and only the newest may change the list or
 * the cache. Rows are derived from the maps at each read, so rows() and open() share the same
 * indexes.
 */
#include "user_comments_screen_state.h"

#include "data/api/api_service.h"
#include "data/models/route_args.h"
#include "data/stores/screen_cache.h"
#include "features/social/domain/social_rows.h"
#include "features/social/domain/social_text.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

#include <QDateTime>

namespace {

const QString kCachePrefix = QStringLiteral("user_comments_");

} // namespace

UserCommentsScreenState::UserCommentsScreenState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
{
    // The server configuration starts from the environment and is replaced by the services' own
    // when there are services.
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
    m_cache = ctx.cache();
    if (ctx.services)
        m_server = ctx.services->server();
}

QString UserCommentsScreenState::cacheKey() const
{
    // Keyed by user id, so one account's comments are not shown to another; empty without a
    // signed-in user, which turns caching off.
    const auto user = screenContext().userId();
    return user ? kCachePrefix + QString::number(*user) : QString();
}

QString UserCommentsScreenState::absolute(const QString &path) const
{
    return m_server.absoluteMediaUrl(path, ServerConfig::AbsoluteTest::HttpPrefix);
}

void UserCommentsScreenState::started()
{
    const QString key = cacheKey();
    if (m_cache && !key.isEmpty()) {
        // This has to come before loadComments(), which looks at m_comments to decide whether to
        // show the loading state. An empty cached list counts as none.
        if (const auto cached = m_cache->get<QList<QJsonObject>>(key); cached && !cached->isEmpty()) {
            m_comments = *cached;
            m_loading = false;
            Q_EMIT changed();
        }
    }
    QCoro::connect(loadComments(), this, [] {});
}

QVariantList UserCommentsScreenState::rows() const
{
    // The time is read once for the whole list, so all ages are measured against the same instant.
    // The screen's clock is preferred, with the system's as the fallback.
    const Clock *clock = screenContext().clock();
    const QDateTime now = clock ? QDateTime::fromMSecsSinceEpoch(clock->nowMs()) : QDateTime::currentDateTime();
    QVariantList out;
    out.reserve(m_comments.size());
    for (const QJsonObject &c : m_comments) {
        // Each map yields exactly one row, even when it names no title, because open() uses the
        // row's index on m_comments directly.
        const SocialRows::UserComment row = SocialRows::userComment(c);
        out.append(QVariantMap{
            {QStringLiteral("title"), row.movieTitle},
            {QStringLiteral("year"), PersianUtils::toFaDigits(row.movieYear)},
            // Only a web address is loaded; the rule makes the server's paths into one.
            {QStringLiteral("posterUrl"), SocialRows::webImageUrl(absolute(row.moviePoster))},
            {QStringLiteral("comment"), row.comment},
            {QStringLiteral("spoiler"), row.spoiler},
            {QStringLiteral("ratingText"), SocialRows::ratingText(row.rating)},
            {QStringLiteral("likesText"), PersianUtils::toFaDigits(QString::number(row.likes))},
            {QStringLiteral("repliesText"), PersianUtils::toFaDigits(QString::number(row.replies))},
            {QStringLiteral("ageText"), SocialRows::commentAge(row.createdAt, now)},
            {QStringLiteral("opens"), row.movieId > 0},
        });
    }
    return out;
}

QCoro::Task<> UserCommentsScreenState::loadComments()
{
    // Guards the members after the await: the screen may be closed before the answer arrives.
    QPointer<UserCommentsScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    if (m_comments.isEmpty()) {
        m_loading = true;
        m_error.reset();
        Q_EMIT changed();
    }
    const auto user = screenContext().userId();
    if (!user || !m_api) {
        m_loading = false;
        m_error = kSignedOut;
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    // Built before the await, so the answer is stored under the user it was requested for even if
    // the account changes meanwhile.
    const QString key = cacheKey();
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        answer = co_await m_api->getUserComments(*user);
    } catch (const std::exception &e) {
        failure = SocialText::failureText(e);
    }
    if (!self)
        co_return;
    // A superseded answer is neither shown nor cached, and the loading flag is left to the newer
    // load.
    if (m_loads.isCurrent(ticket)) {
        if (answer) {
            m_comments = *answer;
            m_error.reset();
            if (m_cache && !key.isEmpty())
                m_cache->set(key, QVariant::fromValue(*answer));
        } else if (m_comments.isEmpty()) {
            m_error = failure;
        }
        // Cleared on success and failure alike; a failure behind existing rows changes nothing
        // else.
        m_loading = false;
        Q_EMIT changed();
    }
    Q_EMIT loadFinished();
}

void UserCommentsScreenState::reload()
{
    // The callback is empty because loadComments() publishes its result itself, through changed()
    // and loadFinished().
    QCoro::connect(loadComments(), this, [] {});
}

void UserCommentsScreenState::open(int index)
{
    // The index comes from the view and may be out of date if the list was replaced, hence the
    // range check.
    if (index < 0 || index >= m_comments.size() || !m_nav)
        return;
    const SocialRows::UserComment row = SocialRows::userComment(m_comments.at(index));
    // A row without its title has nothing to open.
    if (row.movieId <= 0)
        return;
    const Movie movie = SocialRows::commentMovie(row, [this](const QString &p) { return absolute(p); });
    // The comment to focus is passed only when it has a positive id; otherwise the title opens
    // without one.
    m_nav->push(QStringLiteral("/movie"),
                QVariant::fromValue(MovieDetailsFocusArgs{movie, row.id > 0 ? std::optional<qint64>(row.id) : std::nullopt,
                                                          std::nullopt}));
}

void UserCommentsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
