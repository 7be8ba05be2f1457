/*
 * Drives the lobby tab of shared viewing rooms: it merges the rooms recorded on this device with
 * the room the provider still holds, and turns them into cards and a page name. News from the
 * provider, the session, the store or the count poll ends in viewChanged; syncRooms hears it and
 * hands roomRows() to the card model, which applies the difference row by row. Members therefore
 * have to be up to date before viewChanged is emitted. Network work runs in coroutines that hold
 * QPointers to the screen and the provider and test them before touching them again, as either can
 * go away during a wait.
 */
#include "nivra_together_screen_state.h"

#include "data/api/error_messages.h"
#include "data/session/user_session.h"
#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/domain/lobby_rules.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/snack_bar.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/watch_party_provider.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QSet>

namespace {

// The skeleton greets the first lobby of the process only.
bool s_initialSkeletonShown = false;

const QString kGone = QStringLiteral(u"این پلی‌روم دیگر وجود ندارد و از لیست حذف شد");

// The roles of a card that differ between two of its states.
QList<int> changedRoles(const LobbyRoomRow &was, const LobbyRoomRow &now)
{
    // The room id is not compared, as setRooms asks only about two states of the same room. A card
    // field added later needs its own test here: an empty result makes setRooms skip setRow, so a
    // change in that field alone would not reach the view.
    QList<int> roles;
    if (was.title != now.title)
        roles.append(LobbyRoomsModel::TitleRole);
    if (was.poster != now.poster)
        roles.append(LobbyRoomsModel::PosterRole);
    if (was.badge != now.badge)
        roles.append(LobbyRoomsModel::BadgeRole);
    if (was.line != now.line)
        roles.append(LobbyRoomsModel::LineRole);
    if (was.counted != now.counted)
        roles.append(LobbyRoomsModel::CountedRole);
    if (was.current != now.current)
        roles.append(LobbyRoomsModel::CurrentRole);
    return roles;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The cards

void LobbyRoomsModel::setRooms(const QList<LobbyRoomRow> &rooms)
{
    // viewChanged fires for much that leaves the cards alone, so an equal list ends here without
    // touching the view.
    if (rooms == this->rows())
        return;
    const int before = rowCount();
    QSet<QString> wanted;
    for (const LobbyRoomRow &r : rooms)
        wanted.insert(r.roomId);
    QSet<QString> held;
    for (const LobbyRoomRow &r : this->rows())
        held.insert(r.roomId);
    // The cards that stay must keep their order; anything else (a first list, rooms all new, a
    // new order, a room listed twice) is a new list.
    QStringList staying;
    for (const LobbyRoomRow &r : this->rows()) {
        if (wanted.contains(r.roomId))
            staying.append(r.roomId);
    }
    QStringList stayingWanted;
    for (const LobbyRoomRow &r : rooms) {
        if (held.contains(r.roomId))
            stayingWanted.append(r.roomId);
    }
    // The sets lose duplicates, so equal sizes prove that neither list names a room twice. With A,
    // B, C held and B, D, C wanted, both staying lists are B, C and the rows can be edited in
    // place; with C, B wanted the orders differ and the list is replaced.
    const bool keyed = wanted.size() == rooms.size() && held.size() == rowCount() && !staying.isEmpty() && staying == stayingWanted;
    if (!keyed) {
        replaceRows(rooms);
    } else {
        // From the last row up, so that a removal does not shift the rows still to be looked at.
        for (int i = rowCount() - 1; i >= 0; --i) {
            if (!wanted.contains(rowAt(i).roomId))
                removeRow(i);
        }
        // The rows left are a subsequence of the wanted list, so one forward walk is enough. From
        // B, C towards B, D, C: row 0 matches, row 1 holds C where D is wanted and D is inserted,
        // then row 2 matches C. After step i the rows up to i are final.
        for (int i = 0; i < rooms.size(); ++i) {
            const LobbyRoomRow &room = rooms.at(i);
            if (i >= rowCount() || rowAt(i).roomId != room.roomId)
                insertRow(i, room);
            else if (const QList<int> roles = changedRoles(rowAt(i), room); !roles.isEmpty())
                setRow(i, room, roles);
        }
    }
    // Compared with the count from before the edits, so one room swapped for another announces no
    // change of count.
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant LobbyRoomsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LobbyRoomRow &room = rowAt(index.row());
    switch (role) {
    case RoomIdRole:
        return room.roomId;
    case TitleRole:
        return room.title;
    case PosterRole:
        return room.poster;
    case BadgeRole:
        return room.badge;
    case LineRole:
        return room.line;
    case CountedRole:
        return room.counted;
    case CurrentRole:
        return room.current;
    default:
        return {};
    }
}

QHash<int, QByteArray> LobbyRoomsModel::roleNames() const
{
    // These names are what the view's delegates bind to; renaming one here breaks those bindings
    // without a compile error.
    return {{RoomIdRole, "roomId"}, {TitleRole, "title"},     {PosterRole, "poster"},  {BadgeRole, "badge"},
            {LineRole, "line"},     {CountedRole, "counted"}, {CurrentRole, "current"}};
}

// ---------------------------------------------------------------------------------------------
// Life

NivraTogetherScreenState::NivraTogetherScreenState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_snack(nullptr)
    , m_rooms(new LobbyRoomsModel(this))
{
    attach();
}

NivraTogetherScreenState::NivraTogetherScreenState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
    , m_server(ServerConfig::fromEnvironment())
    , m_snack(nullptr)
    , m_rooms(new LobbyRoomsModel(this))
{
    attach();
}

NivraTogetherScreenState::~NivraTogetherScreenState()
{
    // A poll pass still waiting for an answer stops at its next check.
    ++m_pollGeneration;
}

void NivraTogetherScreenState::resetInitialSkeletonForTests(bool alreadyShown)
{
    // The flag belongs to the process and outlives any one screen, so it has to be set before
    // started() runs to have an effect there.
    s_initialSkeletonShown = alreadyShown;
}

void NivraTogetherScreenState::attach()
{
    const ScreenContext &ctx = screenContext();
    // A clock handed to the constructor wins over the context's. This is settled before the snack
    // bar is built, as that takes its clock from clock().
    if (!m_clock && ctx.services)
        m_clock = ctx.clock();
    if (ctx.services)
        m_server = ctx.services->server();
    m_snack = new SnackBarState(clock(), this);
    m_party = ctx.watchParty();
    m_nav = ctx.navigation();
    m_session = ctx.session();
    // Seeded from the provider, as a screen made while the user is already in a room must still
    // notice the later leaving in onProviderChanged.
    if (m_party)
        m_wasInRoom = m_party->inRoom();
    // Every change of what the tab shows is announced by viewChanged: the cards follow it
    // before the page's bindings read anything else of it.
    connect(this, &NivraTogetherScreenState::viewChanged, this, &NivraTogetherScreenState::syncRooms);
    syncRooms();
}

void NivraTogetherScreenState::started()
{
    if (!s_initialSkeletonShown) {
        // Set when the skeleton starts, not when it ends: a second screen started in the meantime
        // goes straight to its real page.
        s_initialSkeletonShown = true;
        m_showInitialSkeleton = true;
        m_skeletonTimer = clock()->createTimer(this);
        m_skeletonTimer->setSingleShot(true);
        connect(m_skeletonTimer, &ClockTimer::timeout, this, [this] {
            m_showInitialSkeleton = false;
            Q_EMIT viewChanged();
        });
        m_skeletonTimer->start(kSkeletonMs);
        Q_EMIT viewChanged();
    }
    if (m_nav)
        connect(m_nav, &NavigationProvider::changed, this, &NivraTogetherScreenState::onNavChanged);
    if (m_party)
        connect(m_party, &WatchPartyProvider::changed, this, &NivraTogetherScreenState::onProviderChanged);
    // The avatar, its letter and the user id behind the cards are read live from the session or
    // context, so a session change needs no copying here, just the announcement.
    if (m_session)
        connect(m_session, &UserSession::changed, this, &NivraTogetherScreenState::viewChanged);
    // After the first frame, as the page is then on screen.
    QPointer<NivraTogetherScreenState> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->afterFirstFrame(); }, Qt::QueuedConnection);
}

void NivraTogetherScreenState::afterFirstFrame()
{
    if (const auto user = userId(); user && m_party) {
        // The id is set first, so the check for an active room starts with the right user.
        m_party->setCurrentUserId(*user);
        runDetached(m_party->checkActiveRoom());
        loadLocalRooms(*user);
    }
    // Outside the user test: the poll also covers a room held by the provider, and pollWatchCounts
    // ends at once when there is nothing to ask.
    startPolling();
}

void NivraTogetherScreenState::startPolling()
{
    // The timer is made and connected once; a second connection would start two passes on each
    // tick. A repeated call just restarts the interval and asks for a pass right away instead of
    // waiting kPollMs.
    if (!m_pollTimer) {
        m_pollTimer = clock()->createTimer(this);
        connect(m_pollTimer, &ClockTimer::timeout, this, [this] { QCoro::connect(pollWatchCounts(), this, [] {}); });
    }
    m_pollTimer->stop();
    m_pollTimer->start(kPollMs);
    QCoro::connect(pollWatchCounts(), this, [] {});
}

void NivraTogetherScreenState::onNavChanged()
{
    // Any navigation change while the tab is selected refreshes it, not just the switch to it.
    // Inside a room the lobby is not on show, so nothing is reloaded.
    if (!tabSelected() || (m_party && m_party->inRoom()))
        return;
    if (const auto user = userId(); user && m_party) {
        runDetached(m_party->checkActiveRoom());
        loadLocalRooms(*user);
    }
    QCoro::connect(pollWatchCounts(), this, [] {});
}

void NivraTogetherScreenState::onProviderChanged()
{
    const bool inRoom = m_party && m_party->inRoom();
    // Acts on the step from inside to outside only, whether the room was left or minimised. The
    // provider announces many other changes, and reading the store on each of them would be waste.
    if (m_wasInRoom && !inRoom) {
        if (const auto user = userId())
            loadLocalRooms(*user);
    }
    m_wasInRoom = inRoom;
    Q_EMIT viewChanged();
}

void NivraTogetherScreenState::loadLocalRooms(qint64 user)
{
    LocalRoomsStore *rooms = store();
    if (!rooms)
        return;
    rooms->init(user);
    // A set, so a room with several stale records is closed once.
    QSet<QString> stale;
    for (const LocalRoomRecord &r : rooms->staleRecords(user))
        stale.insert(r.roomId);
    QPointer<NivraTogetherScreenState> self(this);
    for (const QString &id : std::as_const(stale)) {
        if (!m_party)
            break;
        // Side by side; each removes only its own card.
        QCoro::connect(m_party->closeRoomById(id), this, [self, id] {
            if (self)
                self->removeLocal(id);
        });
    }
    QList<LocalRoomRecord> shown;
    // The closes above may still be waiting for their answers, so stale rooms are filtered out
    // here rather than expected to be gone from the store. The filter goes by id: a stale record
    // hides every record of its room.
    for (const LocalRoomRecord &r : rooms->getAll(user)) {
        if (!stale.contains(r.roomId))
            shown.append(r);
    }
    m_localRooms = shown;
    Q_EMIT viewChanged();
    // Tells that the store has been read; the closes of stale rooms may still be running.
    Q_EMIT roomsLoaded();
}

void NivraTogetherScreenState::removeLocal(const QString &roomId)
{
    // Touches the list in memory, not the store. When no record matches, nothing is announced, so
    // calling it twice for a room does no harm.
    const auto before = m_localRooms.size();
    m_localRooms.removeIf([&](const LocalRoomRecord &r) { return r.roomId == roomId; });
    if (m_localRooms.size() != before)
        Q_EMIT viewChanged();
}

// ---------------------------------------------------------------------------------------------
// What the tab shows

QString NivraTogetherScreenState::page() const
{
    // The order is the priority: the skeleton covers even a running room until its timer ends.
    // Being in a room whose data has not arrived is not yet the player, and falls through to
    // loading or the lobby.
    if (m_showInitialSkeleton)
        return QStringLiteral("skeleton");
    if (m_party && m_party->inRoom() && m_party->hasRoom())
        return QStringLiteral("player");
    if (m_party && m_party->isLoading())
        return QStringLiteral("loading");
    return QStringLiteral("lobby");
}

bool NivraTogetherScreenState::keepAlive() const
{
    // A minimised room counts as outside, so it gives true here, as does having no provider.
    return !m_party || !m_party->inRoom();
}

QString NivraTogetherScreenState::playerKey() const
{
    // The player page implies a provider, which is why m_party is used without a test of its own.
    // Another room gives another key.
    return page() == QLatin1String("player") ? QStringLiteral("player_") + m_party->roomId() : QString();
}

QString NivraTogetherScreenState::roomTitle() const
{
    return m_party && m_party->currentRoom() ? m_party->currentRoom()->movieTitle : QString();
}

QString NivraTogetherScreenState::roomCode() const
{
    return m_party ? m_party->roomId() : QString();
}

QString NivraTogetherScreenState::roomLink() const
{
    if (!m_party || !m_party->currentRoom())
        return {};
    const WatchPartyRoom &room = *m_party->currentRoom();
    // The room's own link is preferred; without one, a link is built from the room id. An empty
    // result means there is no room, which copyRoomLink relies on.
    return room.appLink.isEmpty() ? QStringLiteral("nivra://watch/") + room.id : room.appLink;
}

QString NivraTogetherScreenState::avatarUrl() const
{
    return m_session ? m_session->avatar().value_or(QString()) : QString();
}

QString NivraTogetherScreenState::avatarLetter() const
{
    return m_session ? m_session->initial() : UserSession::initialOf(std::nullopt, std::nullopt);
}

QList<LobbyRoomRow> NivraTogetherScreenState::roomRows() const
{
    QList<LobbyRoomRow> out;
    // Without a user no card is shown, even while m_localRooms still holds records.
    if (!userId())
        return out;
    const std::optional<WatchPartyRoom> current = m_party ? m_party->currentRoom() : std::nullopt;
    // Has a room but is not inside it. A true value also implies that m_party exists, which the
    // lines below depend on.
    const bool minimised = current && !m_party->inRoom();
    if (minimised) {
        qint64 season = m_party->currentSeasonNumber().value_or(0);
        qint64 episode = m_party->currentEpisodeNumber().value_or(0);
        // The provider may not know the episode, in which case the device's records fill it in.
        // With no season from the provider and a record of season 2, episode 5, the badge is made
        // from 2 and 5. Zeros in a record leave the value as it was, and a later record of the
        // same room overrides an earlier one.
        if (season < 1 && m_party->currentUserId()) {
            for (const LocalRoomRecord &r : m_localRooms) {
                if (r.roomId != current->id)
                    continue;
                if (r.seasonNumber > 0)
                    season = r.seasonNumber;
                if (r.episodeNumber > 0)
                    episode = r.episodeNumber;
            }
        }
        // The newest source wins: the polled count, else the active members the provider knows,
        // else the count that came with the room. With 3 in the room data and 5 from the poll, the
        // card says 5.
        qint64 count = current->membersCount;
        if (const auto polled = m_watchCounts.constFind(current->id); polled != m_watchCounts.constEnd())
            count = *polled;
        else if (!m_party->members().isEmpty())
            count = m_party->activeMembersCount();
        out.append(LobbyRoomRow{current->id, current->movieTitle, posterUrl(current->moviePoster),
                                LobbyRules::episodeBadge(current->movieIsSeries, season, episode), LobbyRules::watchersLine(count), true,
                                true});
    }
    QSet<QString> shown;
    if (minimised)
        shown.insert(current->id);
    // The current room is skipped even when it is not minimised, so a room the user is inside has
    // no card at all.
    for (const LocalRoomRecord &r : m_localRooms) {
        // One card per room.
        if ((current && r.roomId == current->id) || shown.contains(r.roomId))
            continue;
        shown.insert(r.roomId);
        const auto polled = m_watchCounts.constFind(r.roomId);
        // Until the poll has answered for a room, its line says series or film instead of a
        // number. A polled zero is an answer and counts.
        const bool counted = polled != m_watchCounts.constEnd();
        out.append(LobbyRoomRow{r.roomId, r.title.isEmpty() ? QStringLiteral(u"پلی‌روم") : r.title, posterUrl(r.poster),
                                LobbyRules::episodeBadge(r.isSeries, r.seasonNumber, r.episodeNumber),
                                counted ? LobbyRules::watchersLine(*polled) : (r.isSeries ? QStringLiteral(u"سریال") : QStringLiteral(u"فیلم")),
                                counted, false});
    }
    return out;
}

void NivraTogetherScreenState::syncRooms()
{
    m_rooms->setRooms(roomRows());
}

int NivraTogetherScreenState::closeAllCount() const
{
    // Counts cards rather than m_localRooms, so a minimised room without a record on this device
    // is included.
    return int(roomRows().size());
}

QString NivraTogetherScreenState::closeAllText() const
{
    return QStringLiteral(u"بستن همه (") + PersianUtils::toFaDigits(QString::number(closeAllCount())) + QLatin1Char(')');
}

// ---------------------------------------------------------------------------------------------
// Actions

void NivraTogetherScreenState::openProfile()
{
    if (m_nav)
        m_nav->jumpToTab(kProfileTab);
}

void NivraTogetherScreenState::joinFromSheet(const QString &text)
{
    // Drops a second tap while a join is running. The guard is here and not in joinRoomFromText,
    // so a direct caller of that has to keep joins apart itself.
    if (m_joining)
        return;
    QCoro::connect(joinRoomFromText(text), this, [] {});
}

// The text is taken by value, as the coroutine's frame may outlive the caller's string. Blank text
// ends without a word, while text without a room code gets a message.
QCoro::Task<> NivraTogetherScreenState::joinRoomFromText(QString text)
{
    if (text.trimmed().isEmpty())
        co_return;
    const QString code = LobbyRules::roomCodeFromText(text);
    if (code.isEmpty()) {
        m_snack->show(QStringLiteral(u"شناسه روم نامعتبر است"));
        co_return;
    }
    if (!m_party)
        co_return;
    QPointer<NivraTogetherScreenState> self(this);
    QPointer<WatchPartyProvider> party = m_party;
    m_joining = true;
    Q_EMIT viewChanged();
    const bool joined = co_await party->joinRoom(code);
    if (!self)
        co_return;
    m_joining = false;
    Q_EMIT viewChanged();
    if (joined) {
        Q_EMIT joinSheetCloseRequested();
        co_return;
    }
    // The provider may have gone during the wait; then, as when it gives no text, the general
    // message is shown.
    const QString error = party ? party->errorText() : QString();
    m_snack->show(error.isEmpty() ? QStringLiteral(u"خطا در پیوستن به روم") : error);
}

void NivraTogetherScreenState::continueRoom(const QString &roomId)
{
    QCoro::connect(continueRoomById(roomId), this, [] {});
}

QCoro::Task<> NivraTogetherScreenState::continueRoomById(QString roomId)
{
    if (!m_party || m_party->inRoom())
        co_return;
    QPointer<NivraTogetherScreenState> self(this);
    QPointer<WatchPartyProvider> party = m_party;
    // The provider still holds this room, so it is entered again rather than joined as a new one.
    if (party->roomId() == roomId) {
        co_await party->rejoinRoom();
        co_return;
    }
    bool joined = false;
    QString failure;
    try {
        joined = co_await party->joinRoom(roomId);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || joined)
        co_return;
    if (failure.isEmpty() && party)
        failure = party->errorText();
    if (!LobbyRules::isMissingRoom(failure)) {
        // A room its host closed refuses the join in words of its own: the room's status says
        // whether it is over. Any other failure leaves the card as it is.
        if (!party || !party->api())
            co_return;
        bool ended = false;
        try {
            const QJsonObject data = co_await party->api()->getRoom(roomId);
            ended = LobbyRules::roomEnded(data);
        } catch (const std::exception &e) {
            // A failed connection says nothing about the room, so it never removes the card; only
            // an answer that the room is missing does.
            ended = !WatchPartyException::isTransport(e) && LobbyRules::isMissingRoom(WatchPartyException::textOf(e));
        }
        if (!self || !ended)
            co_return;
    }
    if (party)
        party->forgetRoom(roomId);
    else if (const auto user = userId(); user && store())
        store()->remove(*user, roomId);
    removeLocal(roomId);
    if (AppToast *t = toast())
        t->info(kGone);
}

void NivraTogetherScreenState::askClose(const QString &roomId)
{
    m_dialog = QStringLiteral("one");
    m_dialogRoom = roomId;
    // Noted when the question is asked; answerDialog goes by this value even if the room's state
    // has changed before the user answers.
    m_dialogCurrent = m_party && m_party->roomId() == roomId && !m_party->inRoom();
    Q_EMIT dialogChanged();
}

void NivraTogetherScreenState::askCloseAll()
{
    m_dialog = QStringLiteral("all");
    m_dialogRoom.clear();
    Q_EMIT dialogChanged();
}

void NivraTogetherScreenState::answerDialog(bool confirmed)
{
    // Copied out and cleared before dialogChanged is emitted: a listener sees the dialog closed,
    // and one that opens another dialog does not have it wiped afterwards.
    const QString kind = m_dialog;
    const QString roomId = m_dialogRoom;
    const bool current = m_dialogCurrent;
    m_dialog.clear();
    m_dialogRoom.clear();
    m_dialogCurrent = false;
    Q_EMIT dialogChanged();
    if (!confirmed || !m_party)
        return;
    if (kind == QLatin1String("one")) {
        if (current)
            runDetached(m_party->forceLeaveActiveRoom());
        else
            runDetached(m_party->closeRoomById(roomId));
        // The record goes at once, without waiting for the server. A minimised room's card comes
        // from the provider, so that one stays until the provider lets go of the room.
        removeLocal(roomId);
    } else if (kind == QLatin1String("all")) {
        QCoro::connect(closeAllRooms(), this, [] {});
    }
}

QCoro::Task<> NivraTogetherScreenState::closeAllRooms()
{
    if (!m_party)
        co_return;
    // The ids are collected before the lists are cleared, and the loop below works on this copy
    // while it waits.
    QStringList ids;
    for (const LocalRoomRecord &r : std::as_const(m_localRooms)) {
        if (!ids.contains(r.roomId))
            ids.append(r.roomId);
    }
    // Adds the minimised room when the device has no record of it, in line with the cards that
    // closeAllCount counts.
    if (m_party->hasRoom() && !m_party->inRoom() && !ids.contains(m_party->roomId()))
        ids.append(m_party->roomId());
    m_localRooms.clear();
    m_watchCounts.clear();
    Q_EMIT viewChanged();

    QPointer<NivraTogetherScreenState> self(this);
    QPointer<WatchPartyProvider> party = m_party;
    std::optional<QString> firstFailure;
    for (const QString &id : std::as_const(ids)) {
        // The provider is tested here but not the screen: once confirmed, the closes go on even if
        // the screen is gone. The loop therefore must not use members of the screen.
        if (!party)
            break;
        // One after the other: the server sees the closes in the list's order.
        const std::optional<QString> failure = co_await party->closeRoomReporting(id);
        // A failure does not stop the other closes; the first one is kept for the message.
        if (failure && !firstFailure)
            firstFailure = failure;
    }
    if (!self)
        co_return;
    if (firstFailure) {
        // The rooms that stayed open are still in the store: the list shows them again.
        if (const auto user = userId())
            loadLocalRooms(*user);
        if (AppToast *t = toast())
            t->error(friendlyError(*firstFailure, QStringLiteral(u"بستن پلی‌روم")));
    } else if (AppToast *t = toast()) {
        t->success(QStringLiteral(u"همه‌ی پلی‌روم‌ها بسته شد"));
    }
    Q_EMIT closeAllFinished();
}

void NivraTogetherScreenState::minimizeRoom()
{
    if (m_party && m_party->inRoom())
        runDetached(m_party->minimizeRoom(-1));
}

void NivraTogetherScreenState::leaveRoom()
{
    // Asks for a room, not for being inside it, so a minimised room can be left as well.
    if (m_party && m_party->hasRoom())
        runDetached(m_party->leaveRoom());
}

void NivraTogetherScreenState::copyRoomLink()
{
    const QString link = roomLink();
    if (link.isEmpty())
        return;
    // The context's own copy function comes first; the system clipboard is used when none was
    // given.
    if (screenContext().copyText)
        screenContext().copyText(link);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(link);
    if (AppToast *t = toast())
        t->success(QStringLiteral(u"لینک دعوت کپی شد"));
}

// ---------------------------------------------------------------------------------------------
// The member-count poll

QStringList NivraTogetherScreenState::pollIds() const
{
    QStringList ids;
    for (const LocalRoomRecord &r : m_localRooms) {
        if (!ids.contains(r.roomId))
            ids.append(r.roomId);
    }
    // No test for being inside the room, unlike in closeAllRooms, as pollWatchCounts has already
    // returned in that case.
    if (m_party && m_party->hasRoom() && !ids.contains(m_party->roomId()))
        ids.append(m_party->roomId());
    return ids;
}

QCoro::Task<> NivraTogetherScreenState::pollWatchCounts()
{
    // One pass at a time: a tick or a tab change during a running pass is dropped, not queued.
    // Nothing is asked while the user is in a room or on another tab.
    if (m_isPolling || !m_party || m_party->inRoom() || !tabSelected() || !m_party->api())
        co_return;
    const QStringList ids = pollIds();
    if (ids.isEmpty())
        co_return;
    QPointer<NivraTogetherScreenState> self(this);
    QPointer<WatchPartyProvider> party = m_party;
    m_isPolling = true;
    const quint64 generation = ++m_pollGeneration;
    bool changed = false;
    for (const QString &id : ids) {
        // The screen is tested first, as m_pollGeneration is a member and cannot be read once the
        // screen is gone.
        if (!self || generation != m_pollGeneration || !party || !party->api())
            break;
        QJsonObject data;
        bool answered = true;
        try {
            data = co_await party->api()->getRoom(id);
        } catch (const std::exception &) {
            // A failed request keeps the last known count and the card, and the pass moves on to
            // the next room.
            answered = false;
        }
        if (!self || generation != m_pollGeneration)
            break;
        if (!answered)
            continue;
        // A room that ended while this device was away is not shown as active.
        if (LobbyRules::roomEnded(data)) {
            party->forgetRoom(id);
            removeLocal(id);
            m_watchCounts.remove(id);
            // removeLocal announces the change only if it had a record of the room. This flag
            // covers a room known just to the provider.
            changed = true;
            continue;
        }
        const std::optional<int> count = LobbyRules::extractWatchCount(data);
        // The -1 stands for not yet counted, so a first answer of 0 differs from it, is stored and
        // makes the card counted. The same 0 in the next pass changes nothing.
        if (count && m_watchCounts.value(id, -1) != *count) {
            m_watchCounts.insert(id, *count);
            changed = true;
        }
    }
    if (!self)
        co_return;
    // Cleared before the signals, so that a listener may start another pass. New counts are
    // announced once for the whole pass rather than per room.
    m_isPolling = false;
    if (changed && generation == m_pollGeneration)
        Q_EMIT viewChanged();
    Q_EMIT pollFinished();
}

// ---------------------------------------------------------------------------------------------

bool NivraTogetherScreenState::tabSelected() const
{
    // Without navigation the tab counts as selected, so the poll still works there.
    return !m_nav || m_nav->currentIndex() == kLobbyTab;
}

std::optional<qint64> NivraTogetherScreenState::userId() const
{
    return screenContext().userId();
}

Clock *NivraTogetherScreenState::clock() const
{
    // Falls back to the system clock when no clock was given or the given one has been destroyed,
    // so the result need not be tested.
    return m_clock ? m_clock.data() : Clock::system();
}

AppToast *NivraTogetherScreenState::toast() const
{
    return screenContext().toast;
}

QString NivraTogetherScreenState::posterUrl(const QString &path) const
{
    return m_server.absoluteMediaUrl(path);
}

LocalRoomsStore *NivraTogetherScreenState::store() const
{
    // The store is reached through the provider, so without a provider there is none and callers
    // must test for null.
    return m_party ? m_party->localRooms() : nullptr;
}
