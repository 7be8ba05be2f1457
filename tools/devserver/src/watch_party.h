#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace devserver {

class Database;

// The watch-party rooms of the dev server: rooms with their members, chat and playback state,
// the real-time connection tokens, and the publications each room action makes. Kept in memory:
// rooms live only as long as the server process.
class WatchParty
{
public:
    static constexpr int kMaxMembers = 6;
    static constexpr int kHistoryLimit = 50;

    struct Member
    {
        qint64 userId = 0;
        qint64 joinedAtMs = 0;
        QString status = QStringLiteral("buffering");
        qint64 lastHeartbeatMs = 0;
        double heartbeatPosition = 0;
    };
    struct Message
    {
        qint64 id = 0;
        qint64 userId = 0;
        QString text;
        qint64 createdAtMs = 0;
    };
    struct Room
    {
        QString code;
        qint64 movieId = 0;
        qint64 episodeId = 0;
        QString quality;
        QString videoUrl;
        QString subtitleUrl;
        qint64 creatorId = 0;
        QString status = QStringLiteral("active");
        double position = 0;       // at positionAtMs
        qint64 positionAtMs = 0;
        bool playing = false;
        qint64 createdAtMs = 0;
        QList<Member> members;     // in join order
        QList<Message> chat;       // oldest first
        [[nodiscard]] const Member *member(qint64 userId) const;
    };
    // A publication made by an action: the channel and the payload of its `pub.data`.
    using Publisher = std::function<void(const QString &channel, const QJsonObject &data)>;

    explicit WatchParty(Database &db);

    // --- Settings for tests ------------------------------------------------------------------
    // The server's time in ms since the epoch (default: the system clock).
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    [[nodiscard]] qint64 nowMs() const { return m_now(); }
    // Lifts the rule that only the current host may sync, kick and close (tests of clients that
    // refuse a forged control by themselves).
    void setHostOnly(bool on) { m_hostOnly = on; }
    [[nodiscard]] bool hostOnly() const { return m_hostOnly; }
    // How long a real-time token issued by wp_get_token stays valid (default one hour).
    void setTokenLifetimeMs(qint64 ms) { m_tokenLifetimeMs = ms; }
    // The web host that deep links begin with (default: "https://" + the build's site host).
    void setWebHost(const QString &host) { m_webHost = host; }
    void setPublisher(Publisher publisher) { m_publish = std::move(publisher); }
    // Ends a user's subscriptions to a room's channels (a member who left or was removed).
    using Revoker = std::function<void(qint64 userId, const QStringList &channels)>;
    void setRevoker(Revoker revoker) { m_revoke = std::move(revoker); }
    void revokeRoomChannels(const QString &code, qint64 userId) const
    {
        if (m_revoke)
            m_revoke(userId, {roomChannel(code), chatChannel(code)});
    }

    // --- Rooms -------------------------------------------------------------------------------
    [[nodiscard]] Room *room(const QString &code);
    [[nodiscard]] const QHash<QString, Room> &rooms() const { return m_rooms; }
    // A new six-character code, unused so far.
    QString newCode();
    Room &addRoom(Room room);
    // Moves the host to the remaining member with the earliest join time (list order on a tie).
    static void passHost(Room &room);
    // The position now: the last synced one plus the time played since.
    [[nodiscard]] double currentPosition(const Room &room) const;
    [[nodiscard]] bool isMember(const QString &code, qint64 userId) const;
    void publish(const QString &channel, const QJsonObject &data) const;
    static QString roomChannel(const QString &code) { return QStringLiteral("watch_party_room:") + code; }
    static QString chatChannel(const QString &code) { return QStringLiteral("watch_party_chat:") + code; }
    static QString personalChannel(qint64 userId) { return QStringLiteral("watch_party_personal:") + QString::number(userId); }

    // --- JSON --------------------------------------------------------------------------------
    QJsonObject roomJson(const Room &room);
    QJsonObject memberJson(const Room &room, const Member &member);
    QJsonObject messageJson(const Message &message);
    QJsonObject roomAndMembers(const Room &room);
    // "YYYY-MM-DD HH:MM:SS" in the server's local time.
    static QString dateTime(qint64 ms);

    // --- Real-time tokens --------------------------------------------------------------------
    QString issueToken(qint64 userId);
    enum class TokenCheck { Valid, Unknown, Expired };
    TokenCheck checkToken(const QString &token, qint64 *userId) const;
    // Whether this user may subscribe to this channel: 0 when allowed, else the protocol's
    // error code (102 unknown channel, 103 permission denied).
    [[nodiscard]] int channelRefusal(const QString &channel, qint64 userId) const;

    qint64 nextMessageId() { return m_nextMessageId++; }

private:
    struct Token
    {
        qint64 userId = 0;
        qint64 expiresAtMs = 0;
    };

    Database &m_db;
    QHash<QString, Room> m_rooms;
    QHash<QString, Token> m_tokens;
    std::function<qint64()> m_now;
    Publisher m_publish;
    Revoker m_revoke;
    bool m_hostOnly = true;
    qint64 m_tokenLifetimeMs = 3600 * 1000;
    QString m_webHost;
    qint64 m_nextMessageId = 1;
};

// The watch-party fault switches on an action's answer (an envelope): "id_as_number" (the room's
// `id` as a JSON number), "playing_as_number" (`is_playing` as 1 or 0), "data_null",
// "members_missing", "control_messages" (`controlTexts` appended to a chat history's messages).
QByteArray patchWatchPartyAnswer(const QString &kind, const QByteArray &body, const QJsonArray &controlTexts);

} // namespace devserver
