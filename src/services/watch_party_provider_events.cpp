// The room's events as the real-time client delivers them, the chat control messages and the
// host hand-over. Every event counts only for the current room, and control of the room only
// from its current host.
#include "watch_party_provider.h"

#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "features/watch_party/domain/watch_party_control.h"
#include "foundation/detached.h"
#include "foundation/json_read.h"

#include <algorithm>

namespace {

using namespace WatchPartyControl;

const QString kRoomClosedNotice = QStringLiteral(u"مدیر Room را بست");
const QString kKickedNotice = QStringLiteral(u"شما توسط مدیر اخراج شدید");

} // namespace

void WatchPartyProvider::handleEvent(const CentrifugoEvent &event)
{
    if (!m_room)
        return;
    const QString roomId = m_room->id;
    const QString &type = event.type;
    // Events are told apart by their type alone: only the server publishes on the room's three
    // channels (members publish nothing, every command goes through the room API), so the
    // channel adds no safety, and another server may put an event on another of the three.
    // What decides whether an event counts is its sender, checked in each handler.
    try {
        if (type == QLatin1String("sync_play") || type == QLatin1String("sync_pause") || type == QLatin1String("sync_seek")) {
            handleSync(event);
        } else if (type == QLatin1String("member_joined")) {
            handleMemberJoined(event.data);
        } else if (type == QLatin1String("member_left")) {
            handleMemberLeft(event.data);
        } else if (type == QLatin1String("member_status")) {
            handleMemberStatus(event.data);
        } else if (type == QLatin1String("chat_message")) {
            handleChatMessage(event.data);
        } else if (type == QLatin1String("room_closed")) {
            endRoomForUser(false);
        } else if (type == QLatin1String("kicked")) {
            const QJsonValue room = event.data.value(QStringLiteral("room_id"));
            if (!room.isUndefined() && !room.isNull() && JsonRead::text(room) != roomId) {
                qCInfo(lcWatchParty).noquote() << "WatchParty: kicked from another room, not this one";
                return;
            }
            endRoomForUser(true);
        }
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: event" << type << "dropped:" << e.what();
    }
}

void WatchPartyProvider::handleSync(const CentrifugoEvent &event)
{
    const QJsonValue positionValue = event.data.value(QStringLiteral("position"));
    if (!positionValue.isUndefined() && !positionValue.isNull() && !positionValue.isDouble())
        throw WatchPartyTypeError(QStringLiteral("sync position is not a number"));
    const QJsonValue senderValue = event.data.value(QStringLiteral("user_id"));
    if (!senderValue.isUndefined() && !senderValue.isNull()) {
        const qint64 sender = JsonRead::integer(senderValue, -1);
        if (sender != m_room->creatorId) {
            qCWarning(lcWatchParty).noquote() << "WatchParty:" << event.type << "from" << sender << "who is not the host; dropped";
            return;
        }
    }
    const double position = positionValue.toDouble(0.0);
    WatchPartyRoom::Changes changes{.currentPosition = position};
    if (event.type == QLatin1String("sync_play"))
        changes.isPlaying = true;
    else if (event.type == QLatin1String("sync_pause"))
        changes.isPlaying = false;
    m_room = m_room->copyWith(changes);
    m_position = position;
    deliverSync(SyncEvent{event.type, position});
    Q_EMIT changed();
}

void WatchPartyProvider::deliverSync(const SyncEvent &event)
{
    if (m_onSyncEvent)
        m_onSyncEvent(event);
    else
        m_pendingSync = event;
}

void WatchPartyProvider::handleMemberJoined(const QJsonObject &data)
{
    const WatchPartyMember member = WatchPartyMember::fromJson(data);
    if (!isMember(member.userId))
        m_members->append(member);
    refreshMembersCount();
    Q_EMIT changed();
    // The host's answer may reach the newcomer before its channels do: it is given again when
    // the newcomer first reports watching.
    if (!m_currentUserId || member.userId != *m_currentUserId) {
        m_awaitingWelcome.insert(member.userId);
        Q_EMIT memberArrived(member.userId);
    }
}

void WatchPartyProvider::handleMemberLeft(const QJsonObject &data)
{
    const QJsonValue idValue = data.value(QStringLiteral("user_id"));
    if (idValue.isUndefined() || idValue.isNull())
        return;
    const std::optional<qint64> id = idValue.isDouble() ? JsonRead::integerFrom(idValue.toDouble()) : std::nullopt;
    if (!id)
        throw WatchPartyTypeError(QStringLiteral("member_left user_id is not an integer"));
    for (qsizetype at = memberIndex(*id); at >= 0; at = memberIndex(*id))
        m_members->removeAt(int(at));
    if (m_room) {
        refreshMembersCount();
        if (*id == m_room->creatorId)
            migrateHost();
    }
    Q_EMIT changed();
}

void WatchPartyProvider::handleMemberStatus(const QJsonObject &data)
{
    const QJsonValue idValue = data.value(QStringLiteral("user_id"));
    const QJsonValue statusValue = data.value(QStringLiteral("status"));
    if (!idValue.isUndefined() && !idValue.isNull() && !statusValue.isUndefined() && !statusValue.isNull()) {
        const std::optional<qint64> id = idValue.isDouble() ? JsonRead::integerFrom(idValue.toDouble()) : std::nullopt;
        if (!id || !statusValue.isString())
            throw WatchPartyTypeError(QStringLiteral("member_status has a key of the wrong type"));
        const qsizetype at = memberIndex(*id);
        const QString status = statusValue.toString();
        bool arrived = false;
        if (at >= 0) {
            const bool wasAway = m_members->rowAt(int(at)).status == QLatin1String("disconnected");
            m_members->setAt(int(at), m_members->rowAt(int(at)).copyWith({.status = status}),
                             {WatchPartyMembersModel::StatusRole, WatchPartyMembersModel::IsActiveRole});
            // Back from a minimised room, or watching for the first time since joining.
            arrived = (wasAway && status != QLatin1String("disconnected"))
                      || (status == QLatin1String("watching") && m_awaitingWelcome.contains(*id));
        }
        if (status == QLatin1String("watching"))
            m_awaitingWelcome.remove(*id);
        Q_EMIT changed();
        if (arrived && (!m_currentUserId || *id != *m_currentUserId))
            Q_EMIT memberArrived(*id);
        return;
    }
    Q_EMIT changed();
}

void WatchPartyProvider::handleChatMessage(const QJsonObject &data)
{
    const QString text = JsonRead::textOrJson(data.value(QStringLiteral("message")));
    const qint64 sender = JsonRead::integer(data.value(QStringLiteral("user_id")), 0);
    if (text.startsWith(kEpisodePrefix)) {
        if (m_currentUserId && sender == *m_currentUserId)
            return; // the host's own echo
        if (const std::optional<QJsonObject> o = objectOf(text, kEpisodePrefix))
            applyEpisodeSignal(*o, sender);
        return;
    }
    if (text.startsWith(kHostPrefix)) {
        if (const std::optional<QJsonObject> o = objectOf(text, kHostPrefix))
            applyHostSignal(*o, sender);
        return;
    }
    const WatchPartyMessage incoming = WatchPartyMessage::fromJson(data);
    const QList<WatchPartyChatRow> &rows = m_messages->rows();
    if (incoming.id >= 1) {
        for (const WatchPartyChatRow &row : rows) {
            if (!row.localCopy && row.message.id == incoming.id)
                return;
        }
    }
    // The server's copy of a message this device sent takes the place of its local copy.
    if (m_currentUserId && incoming.userId == *m_currentUserId) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const WatchPartyChatRow &row = rows.at(i);
            if (row.localCopy && row.message.userId == incoming.userId && row.message.message == incoming.message
                && row.message.id != incoming.id) {
                m_messages->setAt(int(i), WatchPartyChatRow{incoming, false, false},
                                  {WatchPartyMessagesModel::IdRole, WatchPartyMessagesModel::CreatedAtRole,
                                   WatchPartyMessagesModel::UsernameRole, WatchPartyMessagesModel::AvatarRole,
                                   WatchPartyMessagesModel::PendingRole, WatchPartyMessagesModel::SendFailedRole});
                Q_EMIT changed();
                return;
            }
        }
    }
    // Only a message without a server id can be told apart by its content alone.
    if (incoming.id < 1) {
        for (const WatchPartyChatRow &row : rows) {
            if (row.message.userId == incoming.userId && row.message.message == incoming.message
                && row.message.createdAt == incoming.createdAt)
                return;
        }
    }
    m_messages->append(WatchPartyChatRow{incoming, false, false});
    Q_EMIT changed();
}

void WatchPartyProvider::endRoomForUser(bool kicked)
{
    // The notice is kept here, not by the room player: the player goes with the room, and the
    // user must still learn why the room is gone, whatever screen is left.
    m_closedNotice = kicked ? kKickedNotice : kRoomClosedNotice;
    if (m_onRoomClosed)
        m_onRoomClosed(m_closedNotice);
    // The room is no longer this user's: the lobby must not offer it as an active room.
    if (m_room && m_currentUserId && m_with.rooms)
        m_with.rooms->remove(*m_currentUserId, m_room->id);
    cleanup();
}

void WatchPartyProvider::dismissClosedNotice()
{
    if (m_closedNotice.isEmpty())
        return;
    m_closedNotice.clear();
    Q_EMIT changed();
}

void WatchPartyProvider::applyHostSignal(const QJsonObject &signal, qint64 sender)
{
    if (!m_room)
        return;
    const qint64 hostId = integer(signal.value(QStringLiteral("host_user_id"))).value_or(0);
    if (!hostSignalCounts(hostId, sender, m_room->creatorId)) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: host signal naming" << hostId << "from" << sender << "dropped";
        return;
    }
    applyHostUserId(hostId);
}

bool WatchPartyProvider::hostSignalCounts(qint64 named, qint64 sender, qint64 host) const
{
    if (named < 1 || !isMember(named))
        return false;
    // The host hands the role on as it likes.
    if (sender == host)
        return true;
    // Once the host has gone, every member announces the same heir, the one the hand-over rule
    // picks; any other name is a member crowning itself or a friend.
    return !isMember(host) && handOverPick(host) == named;
}

std::optional<qint64> WatchPartyProvider::handOverPick(qint64 departedHost) const
{
    QList<WatchPartyMember> candidates;
    for (const WatchPartyMember &m : m_members->rows()) {
        if (m.userId != departedHost)
            candidates.append(m);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    const bool allTimed = std::all_of(candidates.begin(), candidates.end(), [](const WatchPartyMember &m) { return !m.joinedAt.isEmpty(); });
    if (allTimed)
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const WatchPartyMember &a, const WatchPartyMember &b) { return a.joinedAt < b.joinedAt; });
    return candidates.first().userId;
}

void WatchPartyProvider::applyHostUserId(qint64 userId)
{
    if (!m_room || userId == m_room->creatorId)
        return;
    m_room = m_room->copyWith({.creatorId = userId});
    const QList<WatchPartyMember> &rows = m_members->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool creator = rows.at(i).userId == userId;
        if (rows.at(i).isCreator != creator)
            m_members->setAt(int(i), rows.at(i).copyWith({.isCreator = creator}), {WatchPartyMembersModel::IsCreatorRole});
    }
    Q_EMIT changed();
}

void WatchPartyProvider::applyEpisodeSignal(const QJsonObject &signal, qint64 sender)
{
    if (!m_room)
        return;
    if (sender != m_room->creatorId) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: episode signal from" << sender << "who is not the host; dropped";
        return;
    }
    adoptEpisode(signal, false);
}

void WatchPartyProvider::adoptEpisode(const QJsonObject &signal, bool silent)
{
    if (!m_room)
        return;
    const qint64 episodeId = integer(signal.value(QStringLiteral("episode_id"))).value_or(0);
    if (episodeId < 1 || (m_episodeId && *m_episodeId == episodeId))
        return;
    const QString videoUrl = JsonRead::text(signal.value(QStringLiteral("video_url")));
    if (videoUrl.isEmpty())
        return;
    const QString subtitleUrl = JsonRead::text(signal.value(QStringLiteral("subtitle_url")));
    if (!isWebUrl(videoUrl) || !(subtitleUrl.isEmpty() || isWebUrl(subtitleUrl))) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: episode signal with an address that is not http or https; dropped";
        return;
    }
    const QJsonValue qualityValue = signal.value(QStringLiteral("quality"));
    const QString quality = qualityValue.isString() && !qualityValue.toString().isEmpty() ? qualityValue.toString() : m_room->quality;
    m_room = m_room->copyWith({.currentPosition = 0.0, .isPlaying = true, .quality = quality, .subtitleUrl = subtitleUrl, .videoUrl = videoUrl});
    m_episodeId = episodeId;
    m_seasonNumber = integer(signal.value(QStringLiteral("season_number")));
    m_episodeNumber = integer(signal.value(QStringLiteral("episode_number")));
    const QJsonValue title = signal.value(QStringLiteral("title"));
    m_episodeTitle = title.isUndefined() || title.isNull() ? std::nullopt : std::optional<QString>(JsonRead::text(title));
    m_position = 0;
    Q_EMIT changed();
    persistRoomEpisode();
    if (!silent && m_onEpisodeSwitched)
        m_onEpisodeSwitched();
}

void WatchPartyProvider::migrateHost()
{
    if (!m_room)
        return;
    const std::optional<qint64> next = handOverPick(m_room->creatorId);
    if (!next)
        return;
    const WatchPartyMember &heir = m_members->rowAt(int(memberIndex(*next)));
    qCInfo(lcWatchParty).noquote() << QStringLiteral(u"👑 WatchParty: host migration → %1 (userId=%2) [old host left]")
                                          .arg(heir.username)
                                          .arg(heir.userId);
    applyHostUserId(*next);
    runDetached(broadcastHostSignal(*next));
}

QCoro::Task<> WatchPartyProvider::broadcastHostSignal(qint64 userId)
{
    if (!m_room || !m_with.api)
        co_return;
    std::shared_ptr<WatchPartyApi> api = m_with.api;
    const QString roomId = m_room->id;
    // The heir says again which episode plays: the departed host's own signal no longer counts
    // for a member that reads the history later and starts from a host the server names.
    QString episode;
    if (m_currentUserId && userId == *m_currentUserId && m_episodeId && isWebUrl(m_room->videoUrl))
        episode = episodeText(*m_episodeId, m_seasonNumber.value_or(0), m_episodeNumber.value_or(0), m_episodeTitle.value_or(QString()),
                              m_room->videoUrl, m_room->subtitleUrl, m_room->quality);
    try {
        co_await api->sendChatMessage(roomId, hostText(userId));
        if (!episode.isEmpty())
            co_await api->sendChatMessage(roomId, episode);
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty).noquote() << "WatchParty: host signal broadcast failed:" << WatchPartyException::textOf(e);
    }
}

