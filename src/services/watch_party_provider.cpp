/*
 * Keeps the state of one watch-party room and runs the operations on it: create, join, minimise,
 * re-enter, leave, chat and playback. An operation asks the API, updates the room, members and
 * chat, and emits changed; create, join and re-enter then set up the real-time client under a time
 * cap. The methods are mostly coroutines, so the provider can be destroyed or the room replaced
 * during an await. A QPointer to self detects the first and a copy of m_roomSerial the second.
 * cleanup is the common way out of a room.
 */
#include "watch_party_provider.h"

#include "data/api/error_messages.h"
#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "features/watch_party/domain/watch_party_control.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/json_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <utility>

// Info messages and above are on by default in this category; debug ones are off.
Q_LOGGING_CATEGORY(lcWatchParty, "nivra.watchparty", QtInfoMsg)

namespace {

using namespace WatchPartyControl;

// The user's own name on a sent message when the member list has no row for them.
const QString kSelfName = QStringLiteral(u"من");
// Tells friendlyError which action failed; the next constant does the same for kickUser.
const QString kSendActionName = QStringLiteral(u"ارسال پیام");
const QString kKickActionName = QStringLiteral(u"اخراج کاربر");

// Room and members of an answer; the members must be there as a list unless `membersOptional`.
struct RoomAnswer
{
    WatchPartyRoom room;
    QList<WatchPartyMember> members;
    // Kept raw because maybeAdoptEpisodeFromRoomJson reads the episode fields from it after the
    // room is parsed.
    QJsonObject roomJson;
};

// Throws on a malformed answer, so that callers handle it in the same catch as a failed request.
// With membersOptional a missing or null list becomes an empty one, but a value of another type,
// such as a string, still throws.
RoomAnswer readRoomAnswer(const QJsonObject &data, bool membersOptional)
{
    const QJsonValue room = data.value(QStringLiteral("room"));
    if (!room.isObject())
        throw WatchPartyTypeError(QStringLiteral("the answer holds no room object"));
    const QJsonValue members = data.value(QStringLiteral("members"));
    if (!members.isArray() && !(membersOptional && (members.isUndefined() || members.isNull())))
        throw WatchPartyTypeError(QStringLiteral("the answer holds no member list"));
    return {WatchPartyRoom::fromJson(room.toObject()), WatchPartyMember::listFromJson(members.toArray()), room.toObject()};
}

QString localTimeText(qint64 ms)
{
    // fromMSecsSinceEpoch gives local time here. For a four-digit year the pattern fills 10 + 1 +
    // 8 = 19 characters, just what left keeps.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).left(19);
}

} // namespace

// Ends the wait for the real-time set-up: when it has finished, when its cap has passed, or when
// the provider goes. The waiting coroutine is resumed on the spot, not through a queued signal: a
// queued resumption that no event loop delivers any more leaves the coroutine's frame behind.
class RealtimeSetupWait : public QObject
{
public:
    // At most one of the two flags becomes true: the first finish decides.
    bool done = false;
    bool timedOut = false;
    void finish(bool byTimeout)
    {
        // A set-up that ends after the cap, or a cap that passes after the end, finds the outcome
        // settled and changes nothing.
        if (done || timedOut)
            return;
        (byTimeout ? timedOut : done) = true;
        // The handle is taken out before the resume, and the flag above is already set: the
        // coroutine runs inside this call, and the object must then hold no handle that could be
        // resumed twice.
        if (std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    // A plain pointer: g++ 12 copies an awaited object's temporaries.
    struct Ended
    {
        RealtimeSetupWait *wait;
        // If the wait is over before the await, suspending would leave the caller with nobody to
        // resume it.
        [[nodiscard]] bool await_ready() const noexcept { return wait->done || wait->timedOut; }
        // There is room for one waiter; a second would replace the first handle.
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wait->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Ended ended() { return Ended{this}; }

private:
    std::coroutine_handle<> m_waiting;
};

WatchPartyProvider::WatchPartyProvider(QObject *parent)
    : WatchPartyProvider(Collaborators{}, parent)
{
}

// The parameter is moved from, so the clock and the endpoint are read from m_with afterwards. The
// two models are children of the provider and go with it.
WatchPartyProvider::WatchPartyProvider(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_with(std::move(collaborators))
    , m_clock(m_with.clock ? m_with.clock : Clock::system())
    , m_members(new WatchPartyMembersModel(this))
    , m_messages(new WatchPartyMessagesModel(this))
{
    // Without a usable endpoint no client is made and the room works over the API alone, which is
    // why the other methods test m_centrifugo before using it.
    if (m_with.realtimeUrl.isValid() && !m_with.realtimeUrl.isEmpty()) {
        m_centrifugo = new CentrifugoService(m_with.realtimeUrl, m_clock, this);
        if (m_with.realtimeTiming)
            m_centrifugo->setTiming(*m_with.realtimeTiming);
        // A token that expired or was revoked is replaced before the next attempt.
        m_centrifugo->setTokenProvider([this] { return freshToken(); });
        // A first connection needs no recovery. After a loss the room is read again, but only
        // while it is entered and its listener attached: minimising or leaving detaches m_events,
        // so a late connection then does nothing.
        connect(m_centrifugo, &CentrifugoService::connected, this, [this](bool afterLoss) {
            if (afterLoss && m_isInRoom && m_room && m_events)
                runDetached(recoverAfterReconnect());
        });
    }
}

// The client is a child object and still alive during this body, so its events are cut off before
// the members they work on go.
WatchPartyProvider::~WatchPartyProvider()
{
    detachEvents();
}

// ---- state ----------------------------------------------------------------------------------

QVariantMap WatchPartyProvider::roomMap() const
{
    // No room gives an empty map, not a map of blank fields.
    if (!m_room)
        return {};
    const WatchPartyRoom &r = *m_room;
    return {{QStringLiteral("id"), r.id},
            {QStringLiteral("movieId"), r.movieId},
            {QStringLiteral("movieTitle"), r.movieTitle},
            {QStringLiteral("moviePoster"), r.moviePoster},
            {QStringLiteral("movieIsSeries"), r.movieIsSeries},
            {QStringLiteral("quality"), r.quality},
            {QStringLiteral("videoUrl"), r.videoUrl},
            {QStringLiteral("subtitleUrl"), r.subtitleUrl},
            {QStringLiteral("creatorId"), r.creatorId},
            {QStringLiteral("creatorName"), r.creatorName},
            {QStringLiteral("membersCount"), r.membersCount},
            {QStringLiteral("maxMembers"), r.maxMembers},
            {QStringLiteral("status"), r.status},
            {QStringLiteral("currentPosition"), r.currentPosition},
            {QStringLiteral("isPlaying"), r.isPlaying},
            {QStringLiteral("deepLink"), r.deepLink},
            {QStringLiteral("appLink"), r.appLink},
            {QStringLiteral("createdAt"), r.createdAt}};
}

QList<WatchPartyMember> WatchPartyProvider::activeMembers() const
{
    QList<WatchPartyMember> out;
    for (const WatchPartyMember &m : m_members->rows()) {
        if (m.isActive())
            out.append(m);
    }
    return out;
}

QList<WatchPartyMessage> WatchPartyProvider::messages() const
{
    // Only the messages are copied; the flags for a local copy and a failed send stay in the
    // model's rows.
    QList<WatchPartyMessage> out;
    out.reserve(m_messages->rows().size());
    for (const WatchPartyChatRow &row : m_messages->rows())
        out.append(row.message);
    return out;
}

// creatorId is read as the host's id; without a user or a room the answer is false.
bool WatchPartyProvider::isHost() const
{
    return m_currentUserId && m_room && m_room->creatorId == *m_currentUserId;
}

QVariant WatchPartyProvider::currentUserIdValue() const
{
    return m_currentUserId ? QVariant(*m_currentUserId) : QVariant();
}

// A value that does not convert to an integer means no user: 42 or the text "42" sets user 42,
// while a null value or "abc" clears the user.
void WatchPartyProvider::setCurrentUserIdValue(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    setCurrentUserId(value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt);
}

// An empty variant marks a value that is not known, so that it is not mistaken for 0. The next
// three getters work alike.
QVariant WatchPartyProvider::currentEpisodeIdValue() const
{
    return m_episodeId ? QVariant(*m_episodeId) : QVariant();
}
QVariant WatchPartyProvider::currentSeasonNumberValue() const
{
    return m_seasonNumber ? QVariant(*m_seasonNumber) : QVariant();
}
QVariant WatchPartyProvider::currentEpisodeNumberValue() const
{
    return m_episodeNumber ? QVariant(*m_episodeNumber) : QVariant();
}
QVariant WatchPartyProvider::currentEpisodeTitleValue() const
{
    return m_episodeTitle ? QVariant(*m_episodeTitle) : QVariant();
}

void WatchPartyProvider::setCurrentUserId(std::optional<qint64> userId)
{
    // makeWatchPartyProvider calls this on each session change, and an unchanged id must not throw
    // the user out of the room.
    if (userId == m_currentUserId)
        return;
    // Read before the id is overwritten. Going from no user to 7 keeps a held room; going from 7
    // to 8, or from 7 to none, clears it.
    const bool hadUser = m_currentUserId.has_value();
    m_currentUserId = userId;
    // A room held for another user is not this user's, nor is the notice of its end.
    if (hadUser)
        m_closedNotice.clear();
    if (hadUser && m_room)
        cleanup();
    Q_EMIT changed();
}

void WatchPartyProvider::signOut()
{
    // cleanup leaves the notice, error, loading flag and user as they are, so they are cleared
    // after it and announced by a second signal.
    cleanup();
    m_closedNotice.clear();
    m_error.reset();
    m_isLoading = false;
    m_currentUserId.reset();
    Q_EMIT changed();
}

std::optional<SyncEvent> WatchPartyProvider::consumePendingSyncEvent()
{
    // Handed out once: the event is removed with the reading, and a second call finds nothing
    // unless another one has been stored.
    std::optional<SyncEvent> event = m_pendingSync;
    m_pendingSync.reset();
    return event;
}

void WatchPartyProvider::setError(const QString &text)
{
    m_error = text;
}

void WatchPartyProvider::setMembers(QList<WatchPartyMember> members)
{
    m_members->replace(std::move(members));
}

qsizetype WatchPartyProvider::memberIndex(qint64 userId) const
{
    const QList<WatchPartyMember> &rows = m_members->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).userId == userId)
            return i;
    }
    // Not found; callers test for a negative index before they touch a row.
    return -1;
}

bool WatchPartyProvider::isMember(qint64 userId) const
{
    return memberIndex(userId) >= 0;
}

void WatchPartyProvider::refreshMembersCount()
{
    // A copy of the room with the new count takes its place. No signal is sent, so the caller has
    // to announce the change.
    if (m_room)
        m_room = m_room->copyWith({.membersCount = activeMembersCount()});
}

// Changes this device's view only; the server learns the status through updateUserStatus, which
// minimizeRoom and rejoinRoom call themselves.
void WatchPartyProvider::setOwnStatus(const QString &status)
{
    if (!m_currentUserId)
        return;
    const qsizetype at = memberIndex(*m_currentUserId);
    if (at < 0)
        return;
    m_members->setAt(int(at), m_members->rowAt(int(at)).copyWith({.status = status}), {WatchPartyMembersModel::StatusRole,
                                                                                         WatchPartyMembersModel::IsActiveRole});
    Q_EMIT changed();
}

// ---- local records --------------------------------------------------------------------------

void WatchPartyProvider::addLocalRecord(std::optional<qint64> seasonNumber, std::optional<qint64> episodeNumber,
                                        const std::optional<QString> &episodeTitle)
{
    if (!m_currentUserId || !m_room || !m_with.rooms)
        return;
    // Read once, so that a room without a creation date gets the same value for both times.
    const QString now = m_clock->nowIsoUtc();
    LocalRoomRecord record;
    record.roomId = m_room->id;
    record.title = m_room->movieTitle;
    record.poster = m_room->moviePoster;
    record.movieId = m_room->movieId;
    record.isSeries = m_room->movieIsSeries;
    record.createdAt = m_room->createdAt.isEmpty() ? now : m_room->createdAt;
    record.lastActiveAt = now;
    // 0 and the empty text stand for an unknown episode in a record. Season 2 without an episode
    // number is stored as 2 and 0, and maybeAdoptEpisodeFromRoomJson turns such blanks into empty
    // optionals again.
    record.seasonNumber = seasonNumber.value_or(0);
    record.episodeNumber = episodeNumber.value_or(0);
    record.episodeTitle = episodeTitle.value_or(QString());
    m_with.rooms->add(*m_currentUserId, record);
}

void WatchPartyProvider::recordHeldRoomIfUnlisted()
{
    if (!m_currentUserId || !m_room || !m_with.rooms)
        return;
    m_with.rooms->init(*m_currentUserId);
    const QList<LocalRoomRecord> listed = m_with.rooms->getAll(*m_currentUserId);
    // A listed room is left alone: its record may name a later episode than the one just read from
    // the server's room.
    const bool known = std::any_of(listed.cbegin(), listed.cend(), [&](const LocalRoomRecord &r) { return r.roomId == m_room->id; });
    if (!known)
        addLocalRecord(m_seasonNumber, m_episodeNumber, m_episodeTitle);
}

void WatchPartyProvider::persistRoomEpisode()
{
    if (!m_currentUserId || !m_room || !m_with.rooms)
        return;
    m_with.rooms->updateEpisode(*m_currentUserId, m_room->id, m_seasonNumber.value_or(0), m_episodeNumber.value_or(0),
                                m_episodeTitle.value_or(QString()));
}

void WatchPartyProvider::maybeAdoptEpisodeFromRoomJson(const QJsonObject &room, bool recordKnowsBetter)
{
    // An episode already held wins, so joining or recovering the same room does not go back to the
    // one in the server's answer.
    if (m_episodeId)
        return;
    // A missing id becomes 0 and is refused along with it: the room then names no episode.
    const qint64 episodeId = integer(room.value(QStringLiteral("episode_id"))).value_or(0);
    if (episodeId < 1)
        return;
    m_episodeId = episodeId;
    m_seasonNumber = integer(room.value(QStringLiteral("season_number")));
    m_episodeNumber = integer(room.value(QStringLiteral("episode_number")));
    const QJsonValue title = room.value(QStringLiteral("episode_title"));
    m_episodeTitle = title.isUndefined() || title.isNull() ? std::nullopt : std::optional<QString>(JsonRead::text(title));
    // The server's room names the episode it was created with; episode changes travel through
    // the chat, which a room not entered has not read. This device's record of the room was
    // kept up to date with them: it names the episode the room is on.
    if (recordKnowsBetter && m_currentUserId && m_with.rooms && m_room) {
        m_with.rooms->init(*m_currentUserId);
        for (const LocalRoomRecord &r : m_with.rooms->getAll(*m_currentUserId)) {
            // A record blank in both numbers says nothing about the episode. One number is enough:
            // season 0 with episode 3 is used, and the season is then left unset.
            if (r.roomId != m_room->id || (r.seasonNumber < 1 && r.episodeNumber < 1))
                continue;
            m_seasonNumber = r.seasonNumber > 0 ? std::optional<qint64>(r.seasonNumber) : std::nullopt;
            m_episodeNumber = r.episodeNumber > 0 ? std::optional<qint64>(r.episodeNumber) : std::nullopt;
            m_episodeTitle = r.episodeTitle.isEmpty() ? std::nullopt : std::optional<QString>(r.episodeTitle);
            // Returns before persistRoomEpisode: the record is the source here and needs no
            // writing back.
            return;
        }
    }
    persistRoomEpisode();
}

// ---- real-time ------------------------------------------------------------------------------

void WatchPartyProvider::attachEvents()
{
    // Without this a second call would connect twice, and each event would be handled twice.
    detachEvents();
    if (m_centrifugo)
        m_events = connect(m_centrifugo, &CentrifugoService::eventReceived, this, &WatchPartyProvider::handleEvent);
}

void WatchPartyProvider::detachEvents()
{
    if (m_events)
        disconnect(m_events);
    // An empty handle makes a repeated call do nothing, and it tells the reconnect handler that no
    // room is being listened to.
    m_events = {};
}

// Serves the real-time client as its token provider. The shared_ptr copy keeps the API object
// alive through the request, and a missing API or a failed request gives an empty string, not an
// exception.
QCoro::Task<QString> WatchPartyProvider::freshToken()
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    if (!api)
        co_return QString();
    try {
        co_return co_await api->getCentrifugoToken();
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: token refresh failed:" << WatchPartyException::textOf(e);
    }
    co_return QString();
}

QCoro::Task<> WatchPartyProvider::connectCentrifugo()
{
    if (!m_room || !m_currentUserId || !m_with.api || !m_centrifugo)
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    // A snapshot that tells after each await whether this is still the same stay in the room. A
    // set-up begun at serial 4 stops once another join has raised it to 5, before it subscribes
    // the old room's channels on the new connection.
    const quint64 serial = m_roomSerial;
    const QString roomId = m_room->id;
    const qint64 me = *m_currentUserId;
    // Listening first: an event pushed between a subscription and the listener is not lost.
    attachEvents();
    QString token;
    try {
        token = co_await api->getCentrifugoToken();
    } catch (const std::exception &e) {
        if (self)
            qCWarning(lcWatchParty).noquote() << "WatchParty: Centrifugo token error:" << WatchPartyException::textOf(e);
        co_return;
    }
    if (!self || serial != m_roomSerial)
        co_return;
    co_await m_centrifugo->connect(token, QString::number(me));
    if (!self || serial != m_roomSerial)
        co_return;
    if (!m_centrifugo->isConnected())
        qCInfo(lcWatchParty).noquote() << "WatchParty: Centrifugo not connected yet; the channels wait for the next connection";
    // Subscribed one at a time with the stay checked in between, so a change of room halfway stops
    // the rest.
    for (const QString &channel : {roomChannel(roomId), chatChannel(roomId), personalChannel(me)}) {
        co_await m_centrifugo->subscribe(channel);
        if (!self || serial != m_roomSerial)
            co_return;
    }
}

namespace {
// The shared_ptr in the frame keeps the wait object alive until the set-up ends, even when the
// caller has long gone on. A std::exception is caught here, so finish is reached after a failure
// too and the caller need not sit out the cap.
QCoro::Task<> runSetup(QCoro::Task<> setup, std::shared_ptr<RealtimeSetupWait> wait)
{
    try {
        co_await std::move(setup);
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: Centrifugo set-up failed:" << e.what();
    }
    wait->finish(false);
}
} // namespace

// Runs the set-up on its own and waits for its end or the cap, whichever comes first. The cap
// releases the caller without cancelling the set-up, which goes on and can still subscribe the
// channels later.
QCoro::Task<> WatchPartyProvider::connectCentrifugoCapped(QString context)
{
    QPointer<WatchPartyProvider> self(this);
    auto wait = std::make_shared<RealtimeSetupWait>();
    runDetached(runSetup(connectCentrifugo(), wait));
    // A set-up that ended without suspending has already marked the wait as done; no timer is
    // needed then.
    if (!wait->done) {
        ClockTimer *timer = m_clock->createTimer(wait.get());
        timer->setSingleShot(true);
        // The connections capture the bare pointer, with the wait as their context object, so they
        // disappear with it. A shared_ptr in the second one would hold the wait for as long as the
        // provider lives.
        RealtimeSetupWait *raw = wait.get();
        connect(timer, &ClockTimer::timeout, raw, [raw] { raw->finish(true); });
        // The set-up below may outlive the provider (its client goes with it): the caller is let
        // go at once and finds its guard empty.
        connect(this, &QObject::destroyed, raw, [raw] { raw->finish(true); });
        timer->start(m_with.realtimeSetupCapMs);
        co_await raw->ended();
    }
    // The provider's end also goes through finish(true), but self is empty then, so only a cap
    // that really passed is logged.
    if (self && wait->timedOut)
        qCWarning(lcWatchParty).noquote() << "WatchParty:" << context
                                          << "— Centrifugo timed out; the room works, real-time sync follows when it connects";
}

// Started by the connected handler after a loss. Events sent meanwhile did not arrive, so the
// room, members and chat are read anew, and the position and play state are passed on as a sync
// event.
QCoro::Task<> WatchPartyProvider::recoverAfterReconnect()
{
    if (!m_room || !m_with.api)
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    const quint64 serial = m_roomSerial;
    const QString roomId = m_room->id;
    RoomAnswer answer;
    try {
        answer = readRoomAnswer(co_await api->getRoom(roomId), true);
    } catch (const std::exception &e) {
        if (self)
            qCWarning(lcWatchParty).noquote() << "WatchParty: reading the room after a reconnection failed:" << WatchPartyException::textOf(e);
        co_return;
    }
    if (!self || serial != m_roomSerial)
        co_return;
    // The room ended while the connection was down, so there is nothing to catch up with.
    if (answer.room.status != QLatin1String("active")) {
        endRoomForUser(false);
        co_return;
    }
    m_room = answer.room;
    setMembers(answer.members);
    maybeAdoptEpisodeFromRoomJson(answer.roomJson);
    Q_EMIT changed();
    co_await loadChatHistory();
    if (!self || serial != m_roomSerial)
        co_return;
    // The room player catches up with whatever the host did while the connection was down.
    const double at = answer.room.currentPosition;
    // Written after the replay, so that the server's reading stands last.
    if (m_room)
        m_room = m_room->copyWith({.currentPosition = at, .isPlaying = answer.room.isPlaying});
    m_position = at;
    // Playing at 120 becomes sync_play with 120; paused there it becomes sync_pause with 120.
    deliverSync(SyncEvent{answer.room.isPlaying ? QStringLiteral("sync_play") : QStringLiteral("sync_pause"), at});
    Q_EMIT changed();
    Q_EMIT recovered();
}

// Reads the stored chat and draws three things from it: the texts to show, the present host and
// the last valid episode. A failed request leaves all three as they were and is only logged.
QCoro::Task<> WatchPartyProvider::loadChatHistory()
{
    if (!m_room || !m_with.api)
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    const quint64 serial = m_roomSerial;
    QList<WatchPartyMessage> history;
    try {
        history = co_await api->getChatHistory(m_room->id);
    } catch (const std::exception &e) {
        if (self)
            qCInfo(lcWatchParty).noquote() << "WatchParty: chat history failed:" << WatchPartyException::textOf(e);
        co_return;
    }
    if (!self || serial != m_roomSerial || !m_room)
        co_return;
    // The history is replayed in order, with the host of each moment: a hand-over counts as it
    // would have live, and an episode change only from whoever held the role when it was sent.
    // The replay starts from the host the server names, so a member who crowned itself in a
    // chat text is not taken for the host by a late joiner or after a reconnection.
    QList<WatchPartyChatRow> kept;
    // Say creator 5 hands over to 9 and the signal counts. An episode text sent by 5 before that
    // is taken, one sent by 5 after it is not, and one sent by 9 after it replaces the first.
    qint64 host = m_room->creatorId;
    std::optional<QJsonObject> lastEpisode;
    for (const WatchPartyMessage &m : std::as_const(history)) {
        if (m.message.startsWith(kEpisodePrefix)) {
            const std::optional<QJsonObject> o = objectOf(m.message, kEpisodePrefix);
            // Later ones overwrite earlier ones, so a single episode is adopted at the end however
            // many were sent.
            if (o && m.userId == host)
                lastEpisode = *o;
        } else if (m.message.startsWith(kHostPrefix)) {
            const std::optional<QJsonObject> o = objectOf(m.message, kHostPrefix);
            const qint64 named = o ? integer(o->value(QStringLiteral("host_user_id"))).value_or(0) : 0;
            if (o && hostSignalCounts(named, m.userId, host))
                host = named;
        } else {
            // Control texts, malformed ones included, end in the branches above and so stay out of
            // the visible chat.
            kept.append(WatchPartyChatRow{m, false, false});
        }
    }
    mergeChatHistory(kept);
    // A host who left before any hand-over reached the history: the members took the heir then.
    if (!isMember(host)) {
        if (const std::optional<qint64> heir = handOverPick(host))
            host = *heir;
    }
    applyHostUserId(host);
    if (lastEpisode)
        adoptEpisode(*lastEpisode, true);
    Q_EMIT changed();
}

void WatchPartyProvider::mergeChatHistory(const QList<WatchPartyChatRow> &history)
{
    // The history holds only the last messages: a member cut off while more were sent would
    // lose older ones it had shown if the list were replaced. Messages are matched by their
    // server id, and nothing shown before goes away; this device's own messages still waiting
    // for their server copy take it when the history brings it.
    const QList<WatchPartyChatRow> &before = m_messages->rows();
    QList<WatchPartyChatRow> merged;
    // Own unconfirmed messages carry a clock reading in milliseconds as their id. It must not be
    // sorted among the server's ids or matched with them, so these rows are kept apart.
    QList<WatchPartyChatRow> local;
    for (const WatchPartyChatRow &row : before)
        (row.localCopy ? local : merged).append(row);
    // An id from 1 up identifies a message by itself. Without one, the sender, text and time must
    // all agree, and only with a row that has no such id either.
    auto known = [&merged](const WatchPartyMessage &m) {
        return std::any_of(merged.begin(), merged.end(), [&m](const WatchPartyChatRow &r) {
            return m.id >= 1 ? r.message.id == m.id
                             : r.message.id < 1 && r.message.userId == m.userId && r.message.message == m.message && r.message.createdAt == m.createdAt;
        });
    };
    bool changedAny = false;
    for (const WatchPartyChatRow &row : history) {
        const WatchPartyMessage &m = row.message;
        // merged also holds what this loop has inserted, so a message listed twice in the history
        // is added once.
        if (known(m))
            continue;
        changedAny = true;
        // In the order of the server's ids.
        qsizetype at = merged.size();
        // With 3 and 8 shown, message 5 stops at index 1, before the 8, and gives 3, 5, 8. If no
        // larger id is there, or the message has no id of its own, it goes to the end.
        if (m.id >= 1) {
            for (qsizetype i = 0; i < merged.size(); ++i) {
                if (merged.at(i).message.id > m.id) {
                    at = i;
                    break;
                }
            }
        }
        merged.insert(at, row);
        // The text is what links the two copies. One pending row goes for each new server copy:
        // with "ok" sent twice and one of them back, the other stays pending.
        if (m_currentUserId && m.userId == *m_currentUserId) {
            for (qsizetype i = 0; i < local.size(); ++i) {
                if (local.at(i).message.message == m.message) {
                    local.removeAt(i);
                    break;
                }
            }
        }
    }
    // A history with nothing new leaves the model as it is.
    if (!changedAny)
        return;
    // Still unconfirmed, so they stand behind everything that came from the server.
    merged.append(local);
    m_messages->replace(merged);
}

// ---- operations -----------------------------------------------------------------------------

QCoro::Task<bool> WatchPartyProvider::createRoom(qint64 movieId, QString quality, std::optional<qint64> episodeId,
                                                 std::optional<qint64> seasonNumber, std::optional<qint64> episodeNumber,
                                                 std::optional<QString> episodeTitle)
{
    // Must exist before the first await: afterwards the provider may be gone, and only the guard
    // can tell.
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    m_isLoading = true;
    m_error.reset();
    Q_EMIT changed();
    RoomAnswer answer;
    try {
        // Thrown into the catch below, so a missing API ends like a failed request: error set,
        // loading off, false returned.
        if (!api)
            throw WatchPartyException(QStringLiteral(u"خطا در ساخت Room"), WatchPartyException::Kind::Transport);
        answer = readRoomAnswer(co_await api->createRoom(movieId, quality, episodeId), false);
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        setError(WatchPartyException::textOf(e));
        m_isLoading = false;
        Q_EMIT changed();
        // The room held before is untouched up to here, so a failed creation does not cost the
        // user that room.
        co_return false;
    }
    if (!self)
        co_return false;
    // A room of before is left behind with its channels.
    ++m_roomSerial;
    if (m_centrifugo)
        m_centrifugo->disconnect();
    detachEvents();
    m_pendingSync.reset();
    m_room = answer.room;
    setMembers(answer.members);
    m_messages->replace({});
    m_isInRoom = true;
    m_position = 0;
    // Needs m_room, set above, and is given the arguments because the episode members are filled
    // only below.
    addLocalRecord(seasonNumber, episodeNumber, episodeTitle);
    // An id of 0 or less counts as no episode, the same limit as in maybeAdoptEpisodeFromRoomJson.
    m_episodeId = episodeId && *episodeId >= 1 ? episodeId : std::nullopt;
    m_seasonNumber = seasonNumber;
    m_episodeNumber = episodeNumber;
    m_episodeTitle = episodeTitle;
    m_isLoading = false;
    Q_EMIT changed();
    // The room is announced before this, and the result stays true when the connection fails or is
    // late.
    co_await connectCentrifugoCapped(QStringLiteral("createRoom"));
    co_return true;
}

QCoro::Task<bool> WatchPartyProvider::joinRoom(QString roomId)
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    m_isLoading = true;
    m_error.reset();
    Q_EMIT changed();
    RoomAnswer answer;
    try {
        if (!api)
            throw WatchPartyException(QStringLiteral(u"خطا در پیوستن به Room"), WatchPartyException::Kind::Transport);
        answer = readRoomAnswer(co_await api->joinRoom(roomId), false);
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        setError(WatchPartyException::textOf(e));
        m_isLoading = false;
        Q_EMIT changed();
        co_return false;
    }
    if (!self)
        co_return false;
    // Compared before m_room is replaced. Joining the held room again keeps its chat and episode,
    // and the history is merged into that chat.
    const bool sameRoom = m_room && m_room->id == answer.room.id;
    ++m_roomSerial;
    if (m_centrifugo)
        m_centrifugo->disconnect();
    detachEvents();
    m_pendingSync.reset();
    if (!sameRoom) {
        // Nothing of another room carries over: its chat, its episode.
        m_messages->replace({});
        m_episodeId.reset();
        m_seasonNumber.reset();
        m_episodeNumber.reset();
        m_episodeTitle.reset();
    }
    m_room = answer.room;
    setMembers(answer.members);
    m_position = answer.room.currentPosition;
    maybeAdoptEpisodeFromRoomJson(answer.roomJson);
    // Taken after this join's own increment, so that a difference later on comes from another
    // operation.
    const quint64 serial = m_roomSerial;
    co_await loadChatHistory();
    if (!self)
        co_return false;
    if (serial != m_roomSerial) {
        // Left, or replaced by another room, while the chat was loading.
        m_isLoading = false;
        Q_EMIT changed();
        co_return false;
    }
    m_isInRoom = true;
    // Written after the history, which may have moved the room to a later episode than the
    // server's answer named.
    addLocalRecord(m_seasonNumber, m_episodeNumber, m_episodeTitle);
    m_isLoading = false;
    Q_EMIT changed();
    co_await connectCentrifugoCapped(QStringLiteral("joinRoom"));
    co_return true;
}

// Enters the held room again without a join request: it reads the room, replays the chat, and only
// then marks it entered, connects and reports the status.
QCoro::Task<> WatchPartyProvider::rejoinRoom()
{
    if (!m_room)
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    const quint64 serial = m_roomSerial;
    const QString roomId = m_room->id;
    m_isLoading = false;
    // The room went on while it was minimised: its position, play state and members come from
    // the server, not from what this device remembers. The episode stays this device's (the
    // server's room names only the first one; the history brings any change).
    if (api) {
        try {
            const RoomAnswer answer = readRoomAnswer(co_await api->getRoom(roomId), true);
            if (!self || serial != m_roomSerial || !m_room)
                co_return;
            if (answer.room.status != QLatin1String("active")) {
                endRoomForUser(false);
                co_return;
            }
            // Just the position and play state are copied; the rest of the held room, such as a
            // video address set by an episode change, stays.
            m_room = m_room->copyWith({.currentPosition = answer.room.currentPosition, .isPlaying = answer.room.isPlaying});
            m_position = answer.room.currentPosition;
            // An empty list may mean that the answer had none, as members are optional here, so
            // the known members are kept.
            if (!answer.members.isEmpty())
                setMembers(answer.members);
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            qCInfo(lcWatchParty).noquote() << "WatchParty: reading the room before re-entering failed:" << WatchPartyException::textOf(e);
        }
        // After a failed read the room is still entered with what this device remembers, provided
        // that it is the same stay.
        if (serial != m_roomSerial || !m_room)
            co_return;
    }
    co_await loadChatHistory();
    if (!self || serial != m_roomSerial || !m_room)
        co_return;
    m_isInRoom = true;
    Q_EMIT changed();
    if (m_currentUserId && m_with.rooms)
        m_with.rooms->touch(*m_currentUserId, roomId);
    setOwnStatus(QStringLiteral("watching"));
    // Listening first: the host answers the status below with where the room stands.
    co_await connectCentrifugoCapped(QStringLiteral("rejoinRoom"));
    if (!self || serial != m_roomSerial)
        co_return;
    if (api) {
        try {
            co_await api->updateUserStatus(roomId, QStringLiteral("watching"));
        } catch (const std::exception &) {
        }
    }
}

QCoro::Task<> WatchPartyProvider::checkActiveRoom()
{
    // An entered room needs no question, and going on would reset m_isInRoom.
    if (m_isInRoom && m_room)
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    // A join, leave or minimise made while the question was out is newer than its answer:
    // the answer then takes nothing from the room it made.
    const quint64 serial = m_roomSerial;
    // Stays empty when the server has no active room, which is a normal answer and not an error.
    std::optional<RoomAnswer> answer;
    try {
        if (!api)
            throw WatchPartyException(QStringLiteral(u"خطا در دریافت Room فعال"), WatchPartyException::Kind::Transport);
        const std::optional<QJsonObject> data = co_await api->getActiveRoom();
        if (data && data->value(QStringLiteral("room")).isObject())
            answer = readRoomAnswer(*data, true);
    } catch (const std::exception &e) {
        if (!self || serial != m_roomSerial)
            co_return;
        setError(WatchPartyException::textOf(e));
        // Work begun for the dropped room must not go on; the higher serial stops it at its next
        // check.
        ++m_roomSerial;
        m_isInRoom = false;
        m_room.reset();
        m_isLoading = false;
        Q_EMIT changed();
        co_return;
    }
    if (!self || serial != m_roomSerial)
        co_return;
    m_isInRoom = false;
    m_isLoading = false;
    if (!answer) {
        ++m_roomSerial;
        m_room.reset();
        Q_EMIT changed();
        co_return;
    }
    // With room A held, an answer naming A keeps the serial, so work under way for it goes on; an
    // answer naming B raises it.
    if (!m_room || m_room->id != answer->room.id)
        ++m_roomSerial;
    m_room = answer->room;
    setMembers(answer->members);
    maybeAdoptEpisodeFromRoomJson(answer->roomJson, true);
    // A room the server keeps open for the user stays on the lobby's list after it is left,
    // also when the app was killed before it wrote the room down.
    recordHeldRoomIfUnlisted();
    m_position = answer->room.currentPosition;
    Q_EMIT changed();
}

// Goes out of the room without giving it up: m_room, the members and the chat stay, and rejoinRoom
// starts from them.
QCoro::Task<> WatchPartyProvider::minimizeRoom(double position)
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    // Out of the channels at once: a minimised room hears nothing until it is entered again.
    ++m_roomSerial;
    if (m_centrifugo)
        m_centrifugo->disconnect();
    detachEvents();
    // rejoinRoom does not restore the three callbacks, so whoever enters the room again has to set
    // them anew.
    m_onSyncEvent = nullptr;
    m_onRoomClosed = nullptr;
    m_onEpisodeSwitched = nullptr;
    m_pendingSync.reset();
    if (m_room) {
        const QString roomId = m_room->id;
        setOwnStatus(QStringLiteral("disconnected"));
        if (api) {
            try {
                co_await api->updateUserStatus(roomId, QStringLiteral("disconnected"));
            } catch (const std::exception &) {
            }
        }
        if (!self)
            co_return;
    }
    // A negative or NaN position keeps the remembered one, as with -1, while 0 is taken as the
    // real start.
    if (position >= 0 && !std::isnan(position)) {
        m_position = position;
        if (m_room)
            m_room = m_room->copyWith({.currentPosition = position});
    }
    m_isInRoom = false;
    Q_EMIT changed();
}

// Forgets the room on this device whatever the server says. The local record is kept, unlike in
// forceLeaveActiveRoom, which removes it.
QCoro::Task<> WatchPartyProvider::leaveRoom()
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    if (m_room && api) {
        try {
            co_await api->leaveRoom(m_room->id);
        } catch (const std::exception &e) {
            qCWarning(lcWatchParty).noquote() << "WatchParty: leaveRoom API error:" << WatchPartyException::textOf(e);
        }
        if (!self)
            co_return;
    }
    cleanup();
}

namespace {
// Closes the room on the server, or, where that fails (a guest may not close it), leaves it;
// a failed leave is let be: the caller forgets the room either way. `caller` names it in the log.
QCoro::Task<> closeElseLeave(std::shared_ptr<WatchPartyApi> api, QString roomId, const char *caller)
{
    try {
        co_await api->closeRoom(roomId);
        // Closed, so there is nothing left to leave.
        co_return;
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty).noquote() << "WatchParty:" << caller << "close failed, leaving instead:" << WatchPartyException::textOf(e);
    }
    try {
        co_await api->leaveRoom(roomId);
    } catch (const std::exception &) {
    }
}
} // namespace

QCoro::Task<> WatchPartyProvider::forceLeaveActiveRoom()
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    std::shared_ptr<LocalRoomsStore> rooms = m_with.rooms;
    if (m_room && api) {
        const QString roomId = m_room->id;
        co_await closeElseLeave(api, roomId, "forceLeaveActiveRoom");
        if (!self)
            co_return;
        // The record goes even when another room has been entered meanwhile; cleanup would hit
        // that other room and is skipped then.
        if (m_currentUserId && rooms)
            rooms->remove(*m_currentUserId, roomId);
        if (m_room && m_room->id != roomId)
            co_return; // another room was entered meanwhile
    }
    cleanup();
}

QCoro::Task<> WatchPartyProvider::closeRoomById(QString roomId)
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    std::shared_ptr<LocalRoomsStore> rooms = m_with.rooms;
    if (api) {
        co_await closeElseLeave(api, roomId, "closeRoomById");
        if (!self)
            co_return;
    }
    if (m_currentUserId && rooms)
        rooms->remove(*m_currentUserId, roomId);
    // The closed room need not be the held one; another held room keeps its state.
    if (m_room && m_room->id == roomId)
        cleanup();
}

// Gives back nothing when the room is done with, and an error text when a request went unanswered.
// A refused close followed by an answered leave, accepted or not, ends in forgetRoom; a refused
// close followed by an unanswered leave returns the text and forgets nothing.
QCoro::Task<std::optional<QString>> WatchPartyProvider::closeRoomReporting(QString roomId)
{
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    if (!api)
        co_return WatchPartyException::textOf(WatchPartyException(QStringLiteral(u"خطا در بستن Room"), WatchPartyException::Kind::Transport));
    // Whatever the server answers, the room is done with on this device: closed, or, where the
    // user may not close it (a guest, a room closed or gone already), left. Only a request that
    // got no answer leaves the room and its record as they were, and says so.
    bool refused = false;
    try {
        co_await api->closeRoom(roomId);
    } catch (const std::exception &e) {
        if (WatchPartyException::isTransport(e)) {
            qCWarning(lcWatchParty).noquote() << "WatchParty: closeRoomReporting failed:" << WatchPartyException::textOf(e);
            co_return WatchPartyException::textOf(e);
        }
        qCInfo(lcWatchParty).noquote() << "WatchParty: closeRoomReporting: close refused, leaving instead:" << WatchPartyException::textOf(e);
        refused = true;
    }
    if (refused) {
        std::optional<QString> lost;
        try {
            co_await api->leaveRoom(roomId);
        } catch (const std::exception &left) {
            if (WatchPartyException::isTransport(left))
                lost = WatchPartyException::textOf(left);
            else
                qCInfo(lcWatchParty).noquote() << "WatchParty: closeRoomReporting: leave refused too:" << WatchPartyException::textOf(left);
        }
        if (lost) {
            qCWarning(lcWatchParty).noquote() << "WatchParty: closeRoomReporting failed:" << *lost;
            co_return lost;
        }
    }
    // The server has answered, so this counts as success although the provider has no state left
    // to clear.
    if (!self)
        co_return std::nullopt;
    forgetRoom(roomId);
    co_return std::nullopt;
}

void WatchPartyProvider::forgetRoom(const QString &roomId)
{
    if (m_currentUserId && m_with.rooms)
        m_with.rooms->remove(*m_currentUserId, roomId);
    if (m_room && m_room->id == roomId)
        cleanup();
}

QCoro::Task<> WatchPartyProvider::heartbeat(double position)
{
    if (!m_room || !m_with.api)
        co_return;
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    // Set before the request, so a failed report still leaves the latest position here.
    m_position = position;
    try {
        co_await api->heartbeat(m_room->id, position);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> WatchPartyProvider::play(double position)
{
    // Passes on the task of sendPlayback, with no coroutine frame of its own.
    return sendPlayback(QStringLiteral("play"), position);
}

QCoro::Task<> WatchPartyProvider::pause(double position)
{
    return sendPlayback(QStringLiteral("pause"), position);
}

QCoro::Task<> WatchPartyProvider::seek(double position)
{
    return sendPlayback(QStringLiteral("seek"), position);
}

// The action is taken by value so that it lives in the frame; the temporary made by play, pause or
// seek does not outlive their return.
QCoro::Task<> WatchPartyProvider::sendPlayback(QString action, double position)
{
    if (!m_room || !m_with.api)
        co_return;
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    m_position = position;
    try {
        co_await api->syncPlayback(m_room->id, action, position);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> WatchPartyProvider::sendMessage(QString text)
{
    const QString trimmed = text.trimmed();
    if (!m_room || trimmed.isEmpty())
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    const qint64 me = m_currentUserId.value_or(0);
    const qsizetype senderAt = m_currentUserId ? memberIndex(*m_currentUserId) : -1;
    WatchPartyMessage local;
    // A provisional id from the clock, by which markSendFailed finds the row again.
    local.id = m_clock->nowMs();
    local.userId = me;
    local.username = senderAt >= 0 ? m_members->rowAt(int(senderAt)).username : kSelfName;
    local.avatar = senderAt >= 0 ? m_members->rowAt(int(senderAt)).avatar : QString();
    // Stored trimmed, the same text that is sent, since mergeChatHistory pairs the two copies by
    // exact text.
    local.message = trimmed;
    local.createdAt = localTimeText(local.id);
    // Shown before the request, as a local copy that has not failed. Success changes nothing here;
    // mergeChatHistory can later put the server's copy in its place.
    m_messages->append(WatchPartyChatRow{local, true, false});
    Q_EMIT changed();
    try {
        if (!api)
            throw WatchPartyException(QStringLiteral(u"خطا در ارسال پیام"), WatchPartyException::Kind::Transport);
        co_await api->sendChatMessage(m_room->id, trimmed);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setError(WatchPartyException::textOf(e));
        // The row stays in the chat marked as failed, so the text is not lost.
        markSendFailed(local.id);
        Q_EMIT changed();
        Q_EMIT errorToast(friendlyError(FailureInfo{WatchPartyException::textOf(e), WatchPartyException::isTransport(e)}, kSendActionName));
    }
}

void WatchPartyProvider::markSendFailed(qint64 localId)
{
    const QList<WatchPartyChatRow> &rows = m_messages->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The flag is tested too, as a server id could equal the provisional one. A row already
        // replaced by its server copy is not found, and nothing happens.
        if (rows.at(i).localCopy && rows.at(i).message.id == localId) {
            WatchPartyChatRow row = rows.at(i);
            row.sendFailed = true;
            m_messages->setAt(int(i), row, {WatchPartyMessagesModel::PendingRole, WatchPartyMessagesModel::SendFailedRole});
            return;
        }
    }
}

QCoro::Task<> WatchPartyProvider::kickUser(qint64 userId)
{
    if (!m_room || !m_with.api)
        co_return;
    QPointer<WatchPartyProvider> self(this);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    try {
        // Success changes no member row here; a failure is reported both as the error state and as
        // a toast.
        co_await api->kickUser(m_room->id, userId);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setError(WatchPartyException::textOf(e));
        Q_EMIT changed();
        Q_EMIT errorToast(friendlyError(FailureInfo{WatchPartyException::textOf(e), WatchPartyException::isTransport(e)}, kKickActionName));
    }
}

// Remembers the status in m_myStatus and reports it; unlike setOwnStatus it leaves the user's
// member row alone.
QCoro::Task<> WatchPartyProvider::updateStatus(WatchPartyUserStatus status)
{
    if (!m_room || !m_with.api)
        co_return;
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    m_myStatus = status;
    try {
        co_await api->updateUserStatus(m_room->id, statusName(status));
    } catch (const std::exception &) {
    }
}

// Moves the room to another episode as its host. The change shows here at once, then goes to the
// members as a chat text, and is taken back if sending fails. True means that the text was sent
// and the room is still the same.
QCoro::Task<bool> WatchPartyProvider::switchEpisode(qint64 episodeId, std::optional<qint64> episodeNumber, QString episodeTitle,
                                                    QString quality, std::optional<qint64> seasonNumber, QString subtitleUrl,
                                                    QString videoUrl)
{
    if (!m_room || videoUrl.isEmpty() || episodeId < 1)
        co_return false;
    // The members apply only the host's signal with web addresses; anything else would leave
    // this device on an episode nobody else plays.
    if (!isHost() || !isWebUrl(videoUrl) || !(subtitleUrl.isEmpty() || isWebUrl(subtitleUrl))) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: switchEpisode refused (not the host, or not a web address)";
        co_return false;
    }
    QPointer<WatchPartyProvider> self(this);
    const quint64 serial = m_roomSerial;
    // Copies of what the switch overwrites, for the way back if the signal is not sent.
    const WatchPartyRoom before = *m_room;
    const double positionBefore = m_position;
    const std::optional<qint64> idBefore = m_episodeId;
    const std::optional<qint64> seasonBefore = m_seasonNumber;
    const std::optional<qint64> numberBefore = m_episodeNumber;
    const std::optional<QString> titleBefore = m_episodeTitle;
    // The new episode starts at 0 and playing, since the old position belongs to another video.
    m_room = m_room->copyWith({.currentPosition = 0.0, .isPlaying = true, .quality = quality, .subtitleUrl = subtitleUrl, .videoUrl = videoUrl});
    m_episodeId = episodeId;
    m_seasonNumber = seasonNumber;
    m_episodeNumber = episodeNumber;
    m_episodeTitle = episodeTitle;
    m_position = 0;
    Q_EMIT changed();
    persistRoomEpisode();
    const QString signal = episodeText(episodeId, seasonNumber.value_or(0), episodeNumber.value_or(0), episodeTitle, videoUrl,
                                       subtitleUrl, quality);
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    // Stays false when there is no API at all, which is then undone like a failed send.
    bool sent = false;
    try {
        if (api) {
            co_await api->sendChatMessage(m_room->id, signal);
            sent = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: episode signal broadcast failed:" << WatchPartyException::textOf(e);
    }
    // The saved values belong to the earlier stay; restoring them into another room would mix the
    // two, so nothing is undone.
    if (!self || serial != m_roomSerial || !m_room)
        co_return false;
    if (!sent) {
        // Nobody else heard of it: the host stays on the episode the room plays.
        m_room = before;
        m_position = positionBefore;
        m_episodeId = idBefore;
        m_seasonNumber = seasonBefore;
        m_episodeNumber = numberBefore;
        m_episodeTitle = titleBefore;
        Q_EMIT changed();
        // The new episode was already written to the record above and has to be overwritten with
        // the old one.
        persistRoomEpisode();
        co_return false;
    }
    co_return true;
}

void WatchPartyProvider::dispose()
{
    // Comes before the client's dispose, since it still calls disconnect on the client.
    cleanup();
    if (m_centrifugo)
        m_centrifugo->dispose();
}

// Returns what is tied to a room to its start state. The user, error, loading flag and closed
// notice stay, since a room can end while the user remains; signOut clears those itself.
void WatchPartyProvider::cleanup()
{
    // Raised first, so that coroutines waiting on this room stop at their next check.
    ++m_roomSerial;
    if (m_centrifugo)
        m_centrifugo->disconnect();
    detachEvents();
    // Dropped with the room, so that they are not called for one entered later.
    m_onSyncEvent = nullptr;
    m_onRoomClosed = nullptr;
    m_onEpisodeSwitched = nullptr;
    m_pendingSync.reset();
    m_awaitingWelcome.clear();
    m_room.reset();
    m_members->replace({});
    m_messages->replace({});
    m_isInRoom = false;
    m_myStatus = WatchPartyUserStatus::Buffering;
    m_position = 0;
    m_episodeId.reset();
    m_seasonNumber.reset();
    m_episodeNumber.reset();
    m_episodeTitle.reset();
    Q_EMIT changed();
}

