/*
 * Loads one follow list and turns it into rows for a sheet. started() launches load() detached,
 * and load() picks the user, awaits the request for the chosen direction, maps each JSON object to
 * a row and fills the model before it moves the status on from Loading. The setters only store a
 * value and emit a signal, so the user and the direction have to be set before the sheet starts.
 * openProfile() then works on the filled model.
 */
#include "follow_list_state.h"

#include "data/api/api_service.h"
#include "features/profile/domain/user_list_rows.h"
#include "foundation/detached.h"
#include "presentation/navigation/navigation_provider.h"
#include "user_list_model.h"
#include "services/app_services.h"

#include <QPointer>

FollowListState::FollowListState(QObject *parent)
    : ScreenState(parent)
    , m_rows(new UserListModel(this))
{
}

FollowListState::FollowListState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_rows(new UserListModel(this))
{
}

FollowListState::~FollowListState() = default;

QAbstractItemModel *FollowListState::rowsModel() const
{
    return m_rows;
}

void FollowListState::setFollowers(bool followers)
{
    if (m_followers == followers)
        return;
    m_followers = followers;
    Q_EMIT followersChanged();
}

void FollowListState::setUserId(qint64 userId)
{
    if (m_userId == userId)
        return;
    m_userId = userId;
    Q_EMIT userIdChanged();
}

QString FollowListState::title() const
{
    return m_followers ? QStringLiteral("دنبال‌کننده") : QStringLiteral("دنبال‌شده");
}

QString FollowListState::statusText() const
{
    switch (m_status) {
    case Status::Loading:
        return QStringLiteral("در حال بارگذاری");
    case Status::Ready:
        return {};
    case Status::Empty:
        return QStringLiteral("هنوز کسی نیست");
    case Status::Error:
        return QStringLiteral("خطا در بارگذاری");
    }
    return {};
}

void FollowListState::setStatus(Status status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

void FollowListState::started()
{
    runDetached(load());
}

QCoro::Task<> FollowListState::load()
{
    QPointer<FollowListState> self(this);
    QPointer<ApiService> api = screenContext().api();
    // An id of 0 or below stands for the signed-in user, and with nobody signed in the result is
    // 0, which the check below turns into Error. For example, 42 asks for user 42, while 0 with
    // user 7 signed in asks for user 7.
    const qint64 user = m_userId > 0 ? m_userId : screenContext().userId().value_or(0);
    // The sheet shows what became of its one request; without a user or a client there is none.
    if (!api || user <= 0) {
        setStatus(Status::Error);
        co_return;
    }
    QList<QJsonObject> users;
    bool failed = false;
    try {
        if (m_followers)
            users = co_await api->getFollowers(user);
        else
            users = co_await api->getFollowing(user);
    } catch (...) {
        failed = true;
    }
    // The sheet may have been closed during the request, so no member may be touched before this
    // guard. That is why a failure is only noted in a local above.
    if (!self)
        co_return;
    if (failed) {
        setStatus(Status::Error);
        co_return;
    }
    const ServerConfig server = screenContext().services ? screenContext().services->server() : ServerConfig::fromEnvironment();
    const auto test = m_httpPrefixUrls ? ServerConfig::AbsoluteTest::HttpPrefix : ServerConfig::AbsoluteTest::WebScheme;
    const auto imageUrl = [server, test](const QString &path) { return server.absoluteMediaUrl(path, test); };
    const UserListRows::Reading reading = UserListRows::followList(m_nameFromUsername);
    QList<UserListRows::Row> rows;
    rows.reserve(users.size());
    for (const QJsonObject &map : users)
        rows.append(UserListRows::row(map, reading, imageUrl));
    m_rows->setUsers(std::move(rows));
    setStatus(m_rows->rowCount() == 0 ? Status::Empty : Status::Ready);
}

void FollowListState::openProfile(int index)
{
    if (index < 0 || index >= m_rows->rowCount())
        return;
    // The id is copied before the sheet is told to close, so it no longer matters what happens to
    // the rows then. A row without an id closes the sheet and opens nothing.
    const std::optional<qint64> id = m_rows->rowAt(index).id;
    Q_EMIT closeRequested();
    if (!id)
        return;
    if (NavigationProvider *nav = screenContext().navigation())
        nav->push(QStringLiteral("/public-profile"), QVariant::fromValue(*id));
}
