/*
 * Derives the readable session values from protected fields that a subclass fills, and emits
 * changed() for the unread count only when it differs. The profile, password and account-deletion
 * coroutines complete at once without touching state, as defaults for a session that has nothing
 * to do there.
 */
#include "user_session.h"

namespace {

const QString kDefaultInitial = QStringLiteral("ن");

} // namespace

UserSession::UserSession(std::optional<ServerConfig> server, QObject *parent)
    : QObject(parent)
    , m_server(std::move(server))
{
}

UserSession::~UserSession() = default;

void UserSession::setUnreadNotifications(int count)
{
    if (count == m_unread)
        return;
    m_unread = count;
    Q_EMIT changed();
}

void UserSession::clearUnreadNotifications()
{
    setUnreadNotifications(0);
}

QString UserSession::serverOrigin() const
{
    return m_server ? m_server->origin() : QString();
}

std::optional<QString> UserSession::avatar() const
{
    if (!m_avatar || m_avatar->isEmpty())
        return std::nullopt;
    if (!m_server)
        return m_avatar;
    // Resolved on every read; m_avatar keeps the path as given.
    return m_server->absoluteMediaUrl(*m_avatar);
}

QString UserSession::initial() const
{
    return initialOf(m_displayName, m_username);
}

QString UserSession::initialOf(const std::optional<QString> &displayName, const std::optional<QString> &username)
{
    // A display name that is set wins even when blank: "  " gives the default letter, not the user
    // name's first.
    const QString name = (displayName ? *displayName : username.value_or(kDefaultInitial)).trimmed();
    if (name.isEmpty())
        return kDefaultInitial;
    // One user-perceived character: a surrogate pair stays whole.
    if (name.size() > 1 && name.at(0).isHighSurrogate())
        return name.left(2);
    return name.left(1);
}

QCoro::Task<> UserSession::refreshProfile()
{
    co_return;
}

QCoro::Task<> UserSession::passwordChanged(QString)
{
    co_return;
}

QCoro::Task<> UserSession::accountDeleted()
{
    co_return;
}
