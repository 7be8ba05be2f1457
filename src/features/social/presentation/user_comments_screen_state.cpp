#include "user_comments_screen_state.h"

#include "data/api/api_service.h"
#include "data/models/route_args.h"
#include "features/social/domain/social_rows.h"
#include "features/social/presentation/social_list_models.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

#include <QDateTime>

namespace {

const QString kCachePrefix = QStringLiteral("user_comments_");

} // namespace

UserCommentsScreenState::UserCommentsScreenState(QObject *parent)
    : SocialListState(kCachePrefix, parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_rows(new UserCommentModel(this))
{
    if (const ScreenContext &ctx = screenContext(); ctx.services)
        m_server = ctx.services->server();
}

UserCommentsScreenState::~UserCommentsScreenState() = default;

QString UserCommentsScreenState::absolute(const QString &path) const
{
    return m_server.absoluteMediaUrl(path, ServerConfig::AbsoluteTest::HttpPrefix);
}

void UserCommentsScreenState::started()
{
    showCached();
    QCoro::connect(loadComments(), this, [] {});
}

QAbstractItemModel *UserCommentsScreenState::rows() const
{
    return m_rows;
}

void UserCommentsScreenState::itemsReplaced()
{
    const Clock *clock = screenContext().clock();
    const QDateTime now = clock ? QDateTime::fromMSecsSinceEpoch(clock->nowMs()) : QDateTime::currentDateTime();
    QList<UserCommentRow> rows;
    rows.reserve(items().size());
    for (const QJsonObject &c : items()) {
        const SocialRows::UserComment row = SocialRows::userComment(c);
        rows.append(UserCommentRow{
            row.movieTitle,
            PersianUtils::toFaDigits(row.movieYear),
            // Only a web address is loaded; the rule makes the server's paths into one.
            SocialRows::webImageUrl(absolute(row.moviePoster)),
            row.comment,
            row.spoiler,
            SocialRows::ratingText(row.rating),
            PersianUtils::toFaDigits(QString::number(row.likes)),
            PersianUtils::toFaDigits(QString::number(row.replies)),
            SocialRows::commentAge(row.createdAt, now),
            row.movieId > 0,
        });
    }
    m_rows->setRows(std::move(rows));
}

QCoro::Task<> UserCommentsScreenState::loadComments()
{
    return loadCacheFirst([](ApiService &api, qint64 user) { return api.getUserComments(user); }, kSignedOut);
}

void UserCommentsScreenState::reload()
{
    QCoro::connect(loadComments(), this, [] {});
}

void UserCommentsScreenState::open(int index)
{
    if (index < 0 || index >= items().size() || !m_nav)
        return;
    const SocialRows::UserComment row = SocialRows::userComment(items().at(index));
    // A row without its title has nothing to open.
    if (row.movieId <= 0)
        return;
    const Movie movie = SocialRows::commentMovie(row, [this](const QString &p) { return absolute(p); });
    m_nav->push(QStringLiteral("/movie"),
                QVariant::fromValue(MovieDetailsFocusArgs{movie, row.id > 0 ? std::optional<qint64>(row.id) : std::nullopt,
                                                          std::nullopt}));
}
