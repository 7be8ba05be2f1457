#pragma once

// One signed-in member of a watch party in this process: the main API client with the user's
// token, the room API client, the device's rooms in a real preference file, and the provider
// with its real-time client on the dev server's endpoint. Several of them play host and guests.
#include "data/api/api_service.h"
#include "dev_server.h"
#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "services/watch_party_provider.h"
#include "test_support.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace nivra::test {

inline const QString kSamplePassword = QStringLiteral("nivra-sample-2024");

struct PartyOptions
{
    // The real-time client's and the provider's clock (the room API keeps the system clock).
    Clock *clock = Clock::system();
    bool realtime = true;
    qint64 setupCapMs = 8000;
};

struct PartyMember
{
    using Options = PartyOptions;

    PartyMember(DevServerFixture &fx, const QString &name, const QString &password, Options options)
        : id(fx.server().userId(name))
        , api(ApiService::Options{ServerConfig(fx.origin(), QStringLiteral("nivra")), nullptr, {}})
        , prefs(dir.path(QStringLiteral("prefs.json")))
    {
        api.setToken(fx.server().signIn(name, password));
        roomApi = std::make_shared<WatchPartyApi>(&api, nullptr);
        rooms = std::make_shared<LocalRoomsStore>(&prefs, options.clock);
        WatchPartyProvider::Collaborators with;
        with.api = roomApi;
        with.rooms = rooms;
        with.clock = options.clock;
        if (options.realtime)
            with.realtimeUrl = QUrl(fx.server().realtimeUrl());
        with.realtimeSetupCapMs = options.setupCapMs;
        provider = std::make_unique<WatchPartyProvider>(std::move(with));
        provider->setCurrentUserId(id);
    }
    PartyMember(DevServerFixture &fx, const QString &name, const QString &password)
        : PartyMember(fx, name, password, Options{})
    {
    }
    static PartyMember demo(DevServerFixture &fx, Options options = {})
    {
        return PartyMember(fx, devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword(), options);
    }
    PartyMember(PartyMember &&) = delete;

    WatchPartyProvider &p() { return *provider; }
    [[nodiscard]] QString code() const { return provider->roomId(); }
    [[nodiscard]] qint64 host() const { return provider->currentRoom() ? provider->currentRoom()->creatorId : 0; }
    // The three channels of the room are subscribed.
    [[nodiscard]] bool listening() const
    {
        const QString code = provider->roomId();
        CentrifugoService *rt = provider->centrifugo();
        return rt && rt->isSubscribed(QStringLiteral("watch_party_room:") + code) && rt->isSubscribed(QStringLiteral("watch_party_chat:") + code)
               && rt->isSubscribed(QStringLiteral("watch_party_personal:%1").arg(id));
    }
    [[nodiscard]] bool chatHas(const QString &text) const
    {
        for (const WatchPartyMessage &m : provider->messages()) {
            if (m.message == text)
                return true;
        }
        return false;
    }

    qint64 id = 0;
    TempDir dir;
    ApiService api;
    Preferences prefs;
    std::shared_ptr<WatchPartyApi> roomApi;
    std::shared_ptr<LocalRoomsStore> rooms;
    std::unique_ptr<WatchPartyProvider> provider;
};

// A seeded room with its host, guests, play state, position and stream.
inline devserver::DevSeed::Room seededRoom(qint64 title, qint64 host, QList<qint64> guests, bool playing, double position, QString videoUrl)
{
    devserver::DevSeed::Room r;
    r.titleId = title;
    r.hostId = host;
    r.guests = std::move(guests);
    r.playing = playing;
    r.position = position;
    r.videoUrl = std::move(videoUrl);
    return r;
}

// The room's sync requests as the server got them, action and position: "pause@12.5".
inline QStringList syncsSent(DevServerFixture &fx)
{
    QStringList out;
    for (const devserver::LoggedRequest &r : fx.server().requestsFor(QStringLiteral("wp_sync"))) {
        QString action;
        QString position;
        for (const auto &[k, v] : r.form + r.query) {
            if (k == QLatin1String("action_type"))
                action = v;
            if (k == QLatin1String("position"))
                position = v;
        }
        out << action + QLatin1Char('@') + position;
    }
    return out;
}

// The stream the seeded rooms of the room player's tests play (never opened: the fake engine
// only records it).
inline const QString kRoomStream = QStringLiteral("https://cdn.example/room.mp4");

// A room's channel of the real-time endpoint: "room", "chat" or "personal".
inline QString roomChannelOf(const QString &code, const QString &channel = QStringLiteral("room"))
{
    return QStringLiteral("watch_party_%1:").arg(channel) + code;
}

// An event of the member's room channels as the real-time client hands it on.
inline void pushRoomEvent(PartyMember &m, const QString &channel, const QJsonObject &data)
{
    m.p().handleEvent(CentrifugoEvent{data.value(QStringLiteral("type")).toString(), data, roomChannelOf(m.code(), channel)});
}

// The host's play, pause or seek command as the room's channel carries it.
inline void pushSync(PartyMember &m, qint64 host, const QString &type, double position)
{
    pushRoomEvent(m, QStringLiteral("room"),
                  QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("position"), position}, {QStringLiteral("user_id"), host}});
}

// A chat line of user `from` (named "u<from>") as the chat channel carries it.
inline void pushChat(PartyMember &m, qint64 from, qint64 id, const QString &text)
{
    pushRoomEvent(m, QStringLiteral("chat"),
                  QJsonObject{{QStringLiteral("type"), QStringLiteral("chat_message")}, {QStringLiteral("id"), id},
                              {QStringLiteral("user_id"), from}, {QStringLiteral("username"), QStringLiteral("u%1").arg(from)},
                              {QStringLiteral("message"), text}, {QStringLiteral("created_at"), QStringLiteral("2026-12-16 20:00:00")},
                              {QStringLiteral("avatar"), QString()}});
}

// A form or query field of a request the server logged; empty when it has none.
inline QString requestParam(const devserver::LoggedRequest &r, const QString &name)
{
    for (const auto &[k, v] : r.form + r.query) {
        if (k == name)
            return v;
    }
    return {};
}

// A room of the device's lobby list, created at `createdAt`.
inline LocalRoomRecord localRoom(const QString &id, const QDateTime &createdAt, bool series = false, qint64 season = 0, qint64 episode = 0)
{
    LocalRoomRecord r;
    r.roomId = id;
    r.title = QStringLiteral(u"فیلم ") + id;
    r.movieId = 3;
    r.isSeries = series;
    r.seasonNumber = season;
    r.episodeNumber = episode;
    r.createdAt = createdAt.toString(Qt::ISODateWithMs);
    return r;
}

// The room ids of a lobby's list model, in its order.
inline QStringList roomIdsOf(const QAbstractItemModel &rooms)
{
    const int role = rooms.roleNames().key(QByteArrayLiteral("roomId"), -1);
    QStringList ids;
    for (int row = 0; row < rooms.rowCount(); ++row)
        ids.append(rooms.data(rooms.index(row, 0), role).toString());
    return ids;
}

} // namespace nivra::test
