#pragma once

#include "features/watch_party/data/centrifugo_service.h"
#include "features/watch_party/domain/watch_party_models.h"
#include "features/watch_party/domain/watch_party_records.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
struct LocalRoomRecord;
class LocalRoomsStore;
class WatchPartyApi;

Q_DECLARE_LOGGING_CATEGORY(lcWatchParty)

// The user's watch-party room, one for the whole app: it creates, joins, re-enters, minimises,
// leaves and closes rooms through the room API, remembers this device's rooms per user, holds
// the room's real-time channels while the user is inside, and keeps members, chat, episode and
// host up to date from the pushed events and the two chat control messages (episode change,
// host hand-over), live and from the chat history. The lobby, the create-room screen and the
// room player read it; AppState owns the app's instance, tests build as many as they need.
//
// Three states: no room; a room known but not entered (`currentRoom` set, not in the room);
// in the room (the room player is shown and the channels are subscribed).
//
// Control of the room belongs to its host, and that is checked here on the sender of each
// event, not only by the server: a sync event names its sender, and a chat control message is
// an ordinary chat text that any member can type.
class WatchPartyProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool inRoom READ inRoom NOTIFY changed)
    Q_PROPERTY(bool isInRoom READ inRoom NOTIFY changed)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QVariant currentUserId READ currentUserIdValue WRITE setCurrentUserIdValue NOTIFY changed)
    Q_PROPERTY(bool isHost READ isHost NOTIFY changed)
    Q_PROPERTY(QString roomId READ roomId NOTIFY changed)
    Q_PROPERTY(QVariantMap room READ roomMap NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(QString myStatus READ myStatusName NOTIFY changed)
    Q_PROPERTY(int activeMembersCount READ activeMembersCount NOTIFY changed)
    Q_PROPERTY(QVariant currentEpisodeId READ currentEpisodeIdValue NOTIFY changed)
    Q_PROPERTY(QVariant currentSeasonNumber READ currentSeasonNumberValue NOTIFY changed)
    Q_PROPERTY(QVariant currentEpisodeNumber READ currentEpisodeNumberValue NOTIFY changed)
    Q_PROPERTY(QVariant currentEpisodeTitle READ currentEpisodeTitleValue NOTIFY changed)
    // Why the room ended for this user ("the host closed it", "you were removed"); empty when
    // there is nothing to tell. It outlives the room and the room player until dismissed.
    Q_PROPERTY(QString closedNotice READ closedNotice NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *members READ membersList CONSTANT)
    Q_PROPERTY(QAbstractListModel *messages READ messagesList CONSTANT)

public:
    struct Collaborators
    {
        std::shared_ptr<WatchPartyApi> api;
        std::shared_ptr<LocalRoomsStore> rooms;
        // Null: the system clock. Not owned. Times of the local records, the real-time client's
        // timers and the cap on the real-time set-up run on it.
        Clock *clock = nullptr;
        // The real-time endpoint; empty: no real-time channel.
        QUrl realtimeUrl;
        std::optional<CentrifugoService::Timing> realtimeTiming;
        // How long creating, joining or re-entering waits for the real-time set-up; it goes on
        // behind that.
        qint64 realtimeSetupCapMs = 8000;
    };

    // A provider without a server: every room action fails (shells and tests of other parts).
    explicit WatchPartyProvider(QObject *parent = nullptr);
    WatchPartyProvider(Collaborators collaborators, QObject *parent = nullptr);
    ~WatchPartyProvider() override;

    // ---- state ----
    [[nodiscard]] bool inRoom() const { return m_isInRoom; }
    [[nodiscard]] bool hasRoom() const { return m_room.has_value(); }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] QString errorText() const { return m_error.value_or(QString()); }
    [[nodiscard]] const std::optional<WatchPartyRoom> &currentRoom() const { return m_room; }
    [[nodiscard]] QString roomId() const { return m_room ? m_room->id : QString(); }
    [[nodiscard]] QVariantMap roomMap() const;
    [[nodiscard]] const QList<WatchPartyMember> &members() const { return m_members->rows(); }
    [[nodiscard]] QList<WatchPartyMember> activeMembers() const;
    [[nodiscard]] int activeMembersCount() const { return int(activeMembers().size()); }
    // The chat, oldest first; control messages never enter it.
    [[nodiscard]] QList<WatchPartyMessage> messages() const;
    [[nodiscard]] const QList<WatchPartyChatRow> &chatRows() const { return m_messages->rows(); }
    [[nodiscard]] std::optional<qint64> currentUserId() const { return m_currentUserId; }
    // The signed-in user is the room's host (evaluated afresh at each use).
    [[nodiscard]] bool isHost() const;
    [[nodiscard]] WatchPartyUserStatus myStatus() const { return m_myStatus; }
    [[nodiscard]] QString myStatusName() const { return statusName(m_myStatus); }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] std::optional<qint64> currentEpisodeId() const { return m_episodeId; }
    [[nodiscard]] std::optional<qint64> currentSeasonNumber() const { return m_seasonNumber; }
    [[nodiscard]] std::optional<qint64> currentEpisodeNumber() const { return m_episodeNumber; }
    [[nodiscard]] std::optional<QString> currentEpisodeTitle() const { return m_episodeTitle; }
    [[nodiscard]] std::optional<SyncEvent> pendingSyncEvent() const { return m_pendingSync; }
    [[nodiscard]] WatchPartyMembersModel *membersModel() const { return m_members; }
    [[nodiscard]] WatchPartyMessagesModel *messagesModel() const { return m_messages; }
    [[nodiscard]] QAbstractListModel *membersList() const { return m_members; }
    [[nodiscard]] QAbstractListModel *messagesList() const { return m_messages; }
    [[nodiscard]] CentrifugoService *centrifugo() const { return m_centrifugo; }
    [[nodiscard]] LocalRoomsStore *localRooms() const { return m_with.rooms.get(); }
    [[nodiscard]] WatchPartyApi *api() const { return m_with.api.get(); }

    // The signed-in user. Another user than before ends the room held for the previous one.
    void setCurrentUserId(std::optional<qint64> userId);
    // At sign-out: the room state is dropped locally, so the next user never sees it.
    void signOut();

    // ---- the room player's callbacks ----
    void setOnSyncEvent(std::function<void(const SyncEvent &)> callback) { m_onSyncEvent = std::move(callback); }
    void setOnRoomClosed(std::function<void(const QString &)> callback) { m_onRoomClosed = std::move(callback); }
    void setOnEpisodeSwitched(std::function<void()> callback) { m_onEpisodeSwitched = std::move(callback); }
    [[nodiscard]] QString closedNotice() const { return m_closedNotice; }
    Q_INVOKABLE void dismissClosedNotice();
    // Takes the sync command that came while no player listened.
    std::optional<SyncEvent> consumePendingSyncEvent();

    // ---- operations ----
    // True when the room was created and entered; false with `error` set.
    QCoro::Task<bool> createRoom(qint64 movieId, QString quality, std::optional<qint64> episodeId = std::nullopt,
                                 std::optional<qint64> seasonNumber = std::nullopt,
                                 std::optional<qint64> episodeNumber = std::nullopt,
                                 std::optional<QString> episodeTitle = std::nullopt);
    // Joins the room with this code. True when joined (in-room is then set), false when joining
    // failed (the error text is then set). Virtual so app-link tests can watch the call.
    virtual QCoro::Task<bool> joinRoom(QString roomId);
    // Re-enters the current room after it was minimised.
    QCoro::Task<> rejoinRoom();
    // Asks the server for the user's active room; does nothing while in a room.
    QCoro::Task<> checkActiveRoom();
    // Leaves the player but keeps the membership. A negative or NaN position keeps the last one.
    QCoro::Task<> minimizeRoom(double position);
    // Leaves the current room for good (the player's exit, a new room replacing it): the server
    // is told, and the room ends here whatever it answers.
    QCoro::Task<> leaveRoom();
    // Ends the current room for everybody.
    QCoro::Task<> forceLeaveActiveRoom();
    // Closes any room of this device; the current room ends only when it is that one.
    QCoro::Task<> closeRoomById(QString roomId);
    // Closes a room of this device for everybody, or leaves it where the server refuses the
    // close (a guest, a room closed or gone already), and says how it went: none when the
    // server answered (the record is then gone, and the current room ends when it is that one),
    // else, when a request got no answer, the failure's text form, with the room and its record
    // left as they were.
    QCoro::Task<std::optional<QString>> closeRoomReporting(QString roomId);
    // A room that has ended on the server: its record goes, and the current room with it.
    void forgetRoom(const QString &roomId);
    QCoro::Task<> heartbeat(double position);
    QCoro::Task<> play(double position);
    QCoro::Task<> pause(double position);
    QCoro::Task<> seek(double position);
    QCoro::Task<> sendMessage(QString text);
    QCoro::Task<> kickUser(qint64 userId);
    QCoro::Task<> updateStatus(WatchPartyUserStatus status);
    // The host's episode change: applied here at once and announced to the members. False when
    // it was refused (not the host, an address that is not http(s)) or could not be announced,
    // and the room then stays on its episode.
    QCoro::Task<bool> switchEpisode(qint64 episodeId, std::optional<qint64> episodeNumber, QString episodeTitle, QString quality,
                                std::optional<qint64> seasonNumber, QString subtitleUrl, QString videoUrl);
    // Ends the room state and the real-time client for good.
    void dispose();

    // Until the room player exists, tests of the shell put the provider in a room themselves.
    void setInRoomForTests(bool inRoom)
    {
        if (inRoom == m_isInRoom)
            return;
        m_isInRoom = inRoom;
        Q_EMIT changed();
    }

    // One event of the room as the real-time client delivers it, with its channel.
    void handleEvent(const CentrifugoEvent &event);

Q_SIGNALS:
    void changed();
    // A failure the user should hear of at once (a chat message that was not sent, a kick that
    // failed): the sentence for the app's error toast.
    void errorToast(const QString &message);
    // After a lost real-time connection came back and the room was read again.
    void recovered();
    // Another member came into the room, or back into it, or started watching after joining:
    // the host's player tells the room where it stands, so the newcomer starts in step.
    void memberArrived(qint64 userId);

private:
    // The host's play, pause and seek. A failed send is not reported: the next heartbeat carries
    // the position again.
    QCoro::Task<> sendPlayback(QString action, double position);
    QVariant currentUserIdValue() const;
    void setCurrentUserIdValue(const QVariant &value);
    QVariant currentEpisodeIdValue() const;
    QVariant currentSeasonNumberValue() const;
    QVariant currentEpisodeNumberValue() const;
    QVariant currentEpisodeTitleValue() const;

    QCoro::Task<> connectCentrifugo();
    QCoro::Task<> connectCentrifugoCapped(QString context);
    void attachEvents();
    void detachEvents();
    QCoro::Task<> loadChatHistory();
    // The chat history's messages joined to the ones shown, by server id.
    void mergeChatHistory(const QList<WatchPartyChatRow> &history);
    QCoro::Task<> recoverAfterReconnect();
    QCoro::Task<QString> freshToken();
    // `recordKnowsBetter`: a room known but not entered, whose record names its current episode.
    void maybeAdoptEpisodeFromRoomJson(const QJsonObject &room, bool recordKnowsBetter = false);
    void persistRoomEpisode();
    // Lists the held room in this device's rooms when it is not there yet: the server's open
    // room of the user whose record a crash lost between the server's answer and the write.
    void recordHeldRoomIfUnlisted();
    void addLocalRecord(std::optional<qint64> seasonNumber, std::optional<qint64> episodeNumber,
                        const std::optional<QString> &episodeTitle);
    void cleanup();
    void setError(const QString &text);
    void setMembers(QList<WatchPartyMember> members);
    void refreshMembersCount();
    [[nodiscard]] qsizetype memberIndex(qint64 userId) const;
    [[nodiscard]] bool isMember(qint64 userId) const;
    void setOwnStatus(const QString &status);

    void handleSync(const CentrifugoEvent &event);
    void handleMemberJoined(const QJsonObject &data);
    void handleMemberLeft(const QJsonObject &data);
    void handleMemberStatus(const QJsonObject &data);
    void handleChatMessage(const QJsonObject &data);
    // The room ends for this user: the player hears why, then the state is cleared.
    void endRoomForUser(bool kicked);
    void deliverSync(const SyncEvent &event);
    // `sender`: the member whose message carried the signal; it counts only from the host.
    void applyHostSignal(const QJsonObject &signal, qint64 sender);
    void applyEpisodeSignal(const QJsonObject &signal, qint64 sender);
    // The episode of a signal whose sender was checked; `silent`: the player is not told.
    void adoptEpisode(const QJsonObject &signal, bool silent);
    // Whether a host signal naming `named`, sent by `sender` while `host` holds the role, hands
    // the role over: from the host itself, or, once the host has left, naming the heir the
    // hand-over rule picks among the members.
    [[nodiscard]] bool hostSignalCounts(qint64 named, qint64 sender, qint64 host) const;
    // The earliest joiner among the members other than `departedHost` (list order when a join
    // time is missing); none without another member.
    [[nodiscard]] std::optional<qint64> handOverPick(qint64 departedHost) const;
    void applyHostUserId(qint64 userId);
    void migrateHost();
    QCoro::Task<> broadcastHostSignal(qint64 userId);
    void markSendFailed(qint64 localId);

    Collaborators m_with;
    Clock *m_clock;
    CentrifugoService *m_centrifugo = nullptr;
    WatchPartyMembersModel *m_members;
    WatchPartyMessagesModel *m_messages;
    QMetaObject::Connection m_events;

    std::optional<WatchPartyRoom> m_room;
    bool m_isLoading = false;
    bool m_isInRoom = false;
    std::optional<QString> m_error;
    std::optional<qint64> m_currentUserId;
    WatchPartyUserStatus m_myStatus = WatchPartyUserStatus::Buffering;
    double m_position = 0;
    std::optional<qint64> m_episodeId;
    std::optional<qint64> m_seasonNumber;
    std::optional<qint64> m_episodeNumber;
    std::optional<QString> m_episodeTitle;
    std::optional<SyncEvent> m_pendingSync;
    QString m_closedNotice;
    // Members who joined and have not reported watching yet.
    QSet<qint64> m_awaitingWelcome;
    std::function<void(const SyncEvent &)> m_onSyncEvent;
    std::function<void(const QString &)> m_onRoomClosed;
    std::function<void()> m_onEpisodeSwitched;
    // Bumped whenever the room is left, minimised or replaced, so a step that resumes after a
    // wait knows the room it started for is gone.
    quint64 m_roomSerial = 0;
};
