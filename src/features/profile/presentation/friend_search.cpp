/*
 * Runs a friend lookup by name and decides what follows from the answer. search() derives a query
 * from the text and takes a ticket; run() awaits the server and then ends in an error toast, an
 * opened profile or rows for the similar-users list. openUser() completes the last case when one
 * of those rows is chosen. The services are held through guarded pointers, and a missing toast or
 * navigation just drops that step.
 */
#include "friend_search.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "foundation/detached.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"

#include <QJsonValue>

namespace {

const QString kNoSuchUser = QStringLiteral("کاربری با این نام پیدا نشد");
// The failure sentence names the action the user was after: finding someone to follow.
const QString kFollowActionName = QStringLiteral("دنبال‌کردن");
const QString kProfileRoute = QStringLiteral("/public-profile");

} // namespace

FriendSearch::FriendSearch(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QList<UserListRows::Row> FriendSearch::sheetRows(const QList<QJsonObject> &users, const UserListRows::UrlMapper &imageUrl)
{
    QList<UserListRows::Row> rows;
    rows.reserve(users.size());
    const UserListRows::Reading reading = UserListRows::searchResults();
    for (const QJsonObject &user : users)
        rows.append(UserListRows::row(user, reading, imageUrl));
    return rows;
}

void FriendSearch::search(const QString &text)
{
    const std::optional<QString> query = UserListRows::searchQuery(text);
    if (!query)
        return;
    // begin() makes this ticket the current one, so a search still in flight is outdated as soon
    // as the next one starts. Text that yields no query returns earlier and leaves a running
    // search in force. The query is passed by value because the coroutine outlives this call.
    runDetached(run(*query, m_searches.begin()));
}

QCoro::Task<> FriendSearch::run(QString query, LoadGeneration::Ticket ticket)
{
    QPointer<FriendSearch> self(this);
    QPointer<ApiService> api = m_services.api;
    QList<QJsonObject> users;
    QString failure;
    if (!api) {
        failure = friendlyError(std::exception_ptr(), kFollowActionName);
    } else {
        try {
            // A query that is empty once trimmed ("@" alone) sends nothing and finds nobody.
            users = co_await api->searchUsers(query);
        } catch (...) {
            failure = friendlyError(std::current_exception(), kFollowActionName);
        }
    }
    if (!self)
        co_return;
    // A newer search has started since: this answer is out of date and does nothing.
    if (!m_searches.isCurrent(ticket)) {
        Q_EMIT finished();
        co_return;
    }
    if (!failure.isNull()) {
        showError(failure);
    } else if (users.isEmpty()) {
        showError(kNoSuchUser);
    } else if (const qsizetype match = UserListRows::exactMatch(users, query); match >= 0) {
        // An exact match wins even when the answer holds more users: with "star" typed and both
        // "star" and "star2" returned, the profile of "star" opens and no list is shown.
        const std::optional<qint64> id = UserListRows::userId(users.at(match).value(QStringLiteral("id")));
        if (id) {
            openProfile(*id);
            Q_EMIT cleared();
        }
    } else {
        Q_EMIT similarUsersFound(sheetRows(users, m_services.imageUrl));
    }
    Q_EMIT finished();
}

void FriendSearch::openUser(const QVariant &userId)
{
    Q_EMIT cleared();
    if (const std::optional<qint64> id = UserListRows::userId(QJsonValue::fromVariant(userId)))
        openProfile(*id);
}

void FriendSearch::showError(const QString &text)
{
    if (m_services.toast)
        m_services.toast->error(text);
}

void FriendSearch::openProfile(qint64 userId)
{
    if (m_services.navigation)
        m_services.navigation->push(kProfileRoute, QVariant::fromValue(userId));
}
