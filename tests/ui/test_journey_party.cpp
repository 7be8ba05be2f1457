// Journey: a watch party of two users. The host (demo) is the real app, driven by clicks: tab 1,
// the create-room screen, a series, its episode sheet and quality sheet, the room player, and the
// room link copied with its pill. The guest (sara) is a second whole client stack in this process
// (its own data folder, API client, session, real-time client and room state, the lobby's and the
// room player's state objects over a libmpv engine without picture), driven as the room's own
// tests drive it: the app keeps one window and its screens read the running app's services, so a
// second window of the app cannot live in this process. The guest joins with the link from the
// clipboard; both see each other, watching, in the members panel; the host's pause, seek and play
// reach the guest's player within the room's sync bound (the errors are printed); the guest's chat
// message reaches the host's chat panel; the host's next episode reaches the guest; the host
// leaves through the error panel of a stream that fails, and the guest becomes the host; the guest
// minimises the room, finds it in its lobby and enters it again, where it plays on.
#include "features/watch_party/data/centrifugo_service.h"
#include "features/watch_party/domain/room_playback_rules.h"
#include "features/watch_party/presentation/nivra_together_screen_state.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "data/session/auth_provider.h"
#include "foundation/credential_store.h"
#include "journey_support.h"
#include "platform/keep_awake.h"
#include "presentation/media/media_module.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_paths.h"
#include "services/app_services.h"
#include "services/watch_party_provider.h"
#include "dev_server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

using namespace nivra::test;
using namespace nivra::test::journey;

namespace {

const QString kGuestName = QStringLiteral("sara");
const QString kGuestPassword = QStringLiteral("nivra-sample-2024");
constexpr qint64 kSyncBoundMs = RoomPlaybackRules::kSyncThresholdMs;

// The second member: the app's services and application-wide state objects of its own, the
// lobby's state and, while it is in the room, the room player's.
struct Guest
{
    TempDir dir;
    MemoryCredentialStore credentials{true};
    NullKeepAwake lock;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppState> app;
    std::unique_ptr<NivraTogetherScreenState> lobby;
    std::unique_ptr<WatchPartyPlayerScreenState> player;

    // Made before the host's app: the running app's services are the last ones made.
    Guest()
    {
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.server = ServerConfig::fromEnvironment();
        o.credentialStore = &credentials;
        services = std::make_unique<AppServices>(o);
        app = std::make_unique<AppState>(services.get());
    }
    ~Guest()
    {
        player.reset();
        lobby.reset();
        app.reset();
        services.reset();
    }
    [[nodiscard]] ScreenContext context() const
    {
        ScreenContext c = ScreenContext::of(app.get());
        // The host's window is not this member's: it neither pauses nor goes full screen here.
        c.lifecycle = nullptr;
        c.closeGuard = nullptr;
        c.setFullscreen = {};
        return c;
    }
    bool signIn()
    {
        QCoro::waitFor(app->auth()->restored());
        QCoro::waitFor(app->auth()->login(kGuestName, kGuestPassword));
        if (!app->auth()->signedIn())
            return false;
        app->navigation()->setCurrentIndex(NivraTogetherScreenState::kLobbyTab);
        lobby = std::make_unique<NivraTogetherScreenState>(context(), nullptr);
        lobby->start();
        return true;
    }
    [[nodiscard]] WatchPartyProvider *party() const { return app->watchParty(); }
    [[nodiscard]] qint64 id() const { return app->auth()->userId().value_or(0); }
    // The room player, as the lobby shows it once it is in a room.
    WatchPartyPlayerScreenState *openPlayer()
    {
        ScreenContext ctx = context();
        ctx.keepAwake = &lock;
        ctx.lifecycle = nullptr;
        ctx.setFullscreen = {};
        // No window here: libmpv decodes without drawing, and plays silently.
        ctx.createEngine = [] { return MediaModule::instance()->createEngine({false, QStringLiteral("null")}); };
        ScreenContextScope scope(ctx);
        player = std::make_unique<WatchPartyPlayerScreenState>();
        player->setShown(false);
        player->start();
        return player.get();
    }
    [[nodiscard]] bool playing() const { return player && player->isPlaying() && !player->isBuffering(); }
};

double positionOf(QObject *hostState)
{
    return hostState->property("positionMs").toDouble();
}

} // namespace

class TestJourneyParty : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

    // What the host's state object and the guest's player show at one moment.
    static qint64 syncError(QObject *hostState, const Guest &guest)
    {
        return qAbs(qint64(positionOf(hostState)) - guest.player->position());
    }

    // The room's controls hide after a while: the pointer moves over the picture to bring them
    // back, as a person would, before `name` is pressed.
    static QQuickItem *control(QQuickWindow *w, const QString &name)
    {
        QQuickItem *video = waitShown(w, QStringLiteral("roomVideoGestures"));
        if (!video)
            return nullptr;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTest::mouseMove(w, video->mapToScene(QPointF(video->width() * 0.3, video->height() * 0.4)).toPoint());
            QTest::mouseMove(w, video->mapToScene(QPointF(video->width() * 0.35, video->height() * 0.45)).toPoint());
            if (QQuickItem *item = waitShown(w, name, 3000))
                return item;
        }
        return nullptr;
    }

    // Closes a side panel with its close button. The button lies over the player's lock: its tap
    // must close the panel alone, the player stays unlocked.
    static bool closePanel(QQuickWindow *w, const QString &button, const QString &panel, QObject *hostState)
    {
        QQuickItem *close = waitShown(w, button);
        if (!close)
            return false;
        click(w, close);
        if (!QTest::qWaitFor([&] { return !shown(w->contentItem(), panel); }, kStepTimeoutMs))
            return false;
        return !hostState->property("controls").value<QObject *>()->property("locked").toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QString why;
        m_fx = journeyServer(&why);
        if (!m_fx)
            QSKIP(qPrintable(why));
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void twoUsersWatchTogether()
    {
        Shots shots(QStringLiteral("social-1-watch-party"));
        Guest guest;
        AppHarness host;
        QVERIFY(host.start());
        QQuickWindow *w = host.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        QVERIFY(guest.signIn());

        // Tab 1: the rooms lobby, and the create-room screen from its hero card.
        QQuickItem *tab = waitShown(w, QStringLiteral("topNavItem1"));
        QVERIFY(tab);
        click(w, tab);
        QVERIFY(waitShown(w, QStringLiteral("lobbyPage")));
        shots.take(w, QStringLiteral("lobby"));
        QQuickItem *create = waitShown(w, QStringLiteral("createRoomButton"));
        QVERIFY(create);
        click(w, create);
        QQuickItem *grid = waitShown(w, QStringLiteral("createRoomGrid"));
        QVERIFY(grid);
        // A series: the card that carries the series badge.
        QQuickItem *seriesCard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (int i = 0; i < 40 && !seriesCard; ++i) {
                                         QQuickItem *card = shown(grid, QStringLiteral("titleCard%1").arg(i));
                                         if (card && shown(card, QStringLiteral("seriesBadge")))
                                             seriesCard = card;
                                     }
                                     return seriesCard != nullptr;
                                 }()),
                                 kStepTimeoutMs);
        (void)QTest::qWaitFor([w] { return imagesSettled(w->contentItem()); }, 10000);
        shots.take(w, QStringLiteral("create-room"));
        click(w, seriesCard);

        // The episode sheet, then the quality sheet.
        QQuickItem *episode = waitShown(w, QStringLiteral("episodeRow0"));
        QVERIFY(episode);
        shots.take(w, QStringLiteral("episode-sheet"));
        click(w, episode);
        QQuickItem *confirm = waitShown(w, QStringLiteral("qualityConfirm"));
        QVERIFY(confirm);
        shots.take(w, QStringLiteral("quality-sheet"));
        click(w, confirm);

        // The room player plays the episode.
        // The lobby shows the room player in its own place, named after the room.
        QQuickItem *video = waitShown(w, QStringLiteral("roomVideoGestures"), 30000);
        QVERIFY(video);
        QObject *hostState = nullptr;
        for (QQuickItem *i = video; i && !hostState; i = i->parentItem())
            hostState = i->findChild<QObject *>(QStringLiteral("watchPartyPlayerState"), Qt::FindDirectChildrenOnly);
        QVERIFY(hostState);
        QTRY_VERIFY_WITH_TIMEOUT(hostState->property("isPlaying").toBool() && positionOf(hostState) > 500, 30000);
        QVERIFY(QTest::qWaitFor([w] { return litShare(w->grabWindow()) > 0.2; }, 15000));
        QVERIFY(hostState->property("isHost").toBool());
        shots.take(w, QStringLiteral("room-plays"));

        // The link, copied with the pill of the top bar.
        QGuiApplication::clipboard()->clear();
        QQuickItem *copy = control(w, QStringLiteral("roomCopyLink"));
        QVERIFY(copy);
        click(w, copy);
        QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        const QString link = QGuiApplication::clipboard()->text();
        qInfo().noquote() << "the room link:" << link;
        shots.take(w, QStringLiteral("link-copied"));

        // The guest joins from that link and its player plays.
        guest.lobby->joinFromSheet(link);
        QTRY_COMPARE_WITH_TIMEOUT(guest.lobby->page(), QStringLiteral("player"), kStepTimeoutMs);
        WatchPartyPlayerScreenState *gp = guest.openPlayer();
        QVERIFY(!gp->isHost());
        QTRY_VERIFY_WITH_TIMEOUT(guest.playing() && gp->position() > 0, 30000);
        const QString code = guest.party()->roomId();
        QVERIFY(link.contains(code));

        // Both in the members panel: the host's panel lists the guest, the host's own row
        // carries the host's badge; the guest's list has both.
        QQuickItem *membersButton = control(w, QStringLiteral("roomMembersButton"));
        QVERIFY(membersButton);
        click(w, membersButton);
        QQuickItem *panel = waitShown(w, QStringLiteral("roomMembersPanel"));
        QVERIFY(panel);
        const auto rowsShown = [&] {
            QList<QQuickItem *> rows;
            for (QQuickItem *row : itemsNamed(panel, QStringLiteral("memberRow"))) {
                if (isShown(row))
                    rows << row;
            }
            return rows;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rowsShown().size(), 2, kStepTimeoutMs);
        QString guestRowName;
        bool ownBadge = false;
        for (QQuickItem *row : rowsShown()) {
            const QString name = textOf(shown(row, QStringLiteral("memberName")));
            if (name == QStringLiteral(u"شما"))
                ownBadge = shown(row, QStringLiteral("memberHostBadge")) != nullptr;
            else
                guestRowName = name;
        }
        QVERIFY(ownBadge);
        // Both play: each row says so.
        const QString watching = RoomMembersPanelState::statusText(QStringLiteral("watching"));
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const QList<QQuickItem *> rows = rowsShown();
                                     return rows.size() == 2 && std::all_of(rows.begin(), rows.end(), [&](QQuickItem *row) {
                                                return textOf(shown(row, QStringLiteral("memberStatus"))) == watching;
                                            });
                                 }()),
                                 kStepTimeoutMs);
        QAbstractItemModel *guestMembers = gp->membersPanel()->members();
        QTRY_COMPARE(guestMembers->rowCount(), 2);
        QString guestUsername;
        for (int i = 0; i < guestMembers->rowCount(); ++i) {
            if (roleValue(guestMembers, i, "userId").toLongLong() == guest.id())
                guestUsername = roleValue(guestMembers, i, "username").toString();
        }
        QCOMPARE(guestRowName, guestUsername);
        shots.take(w, QStringLiteral("members-both"));
        QVERIFY(closePanel(w, QStringLiteral("membersClose"), QStringLiteral("roomMembersPanel"), hostState));

        // Pause: the guest stops at the host's position.
        QQuickItem *play = control(w, QStringLiteral("roomPlayButton"));
        QVERIFY(play);
        click(w, play);
        QTRY_VERIFY_WITH_TIMEOUT(!hostState->property("isPlaying").toBool(), kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!gp->isPlaying(), kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(syncError(hostState, guest) <= kSyncBoundMs, kStepTimeoutMs);
        const qint64 pauseError = syncError(hostState, guest);
        shots.take(w, QStringLiteral("paused"));

        // Seek on the timeline to 60 %: the paused guest goes there too.
        QQuickItem *timeline = control(w, QStringLiteral("roomTimeline"));
        QVERIFY(timeline);
        const double duration = hostState->property("durationMs").toDouble();
        QVERIFY(duration > 0);
        // A toast over the bottom bar takes the taps there: as a person does, wait for it to go.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w->contentItem(), QStringLiteral("toastCard")), kStepTimeoutMs);
        timeline = control(w, QStringLiteral("roomTimeline"));
        QVERIFY(timeline);
        // Dragged there rather than tapped, so the target's bubble shows while the button is down:
        // it sits a little below the middle of the picture, under the centre controls.
        const QPoint dragFrom = timeline->mapToScene(QPointF(timeline->width() * 0.5, timeline->height() / 2)).toPoint();
        const QPoint dragTo = timeline->mapToScene(QPointF(timeline->width() * 0.6, timeline->height() / 2)).toPoint();
        QTest::mouseMove(w, dragFrom);
        QTest::mousePress(w, Qt::LeftButton, {}, dragFrom);
        QTest::mouseMove(w, (dragFrom + dragTo) / 2);
        QTest::mouseMove(w, dragTo);
        QQuickItem *bubble = waitShown(w, QStringLiteral("roomSeekPreview"));
        QVERIFY(bubble);
        const double bubbleMiddle = sceneBox(bubble).center().y() / w->height();
        QVERIFY2(bubbleMiddle > 0.5 && bubbleMiddle < 0.7, qPrintable(QString::number(bubbleMiddle)));
        shots.take(w, QStringLiteral("seek-preview"));
        QTest::mouseRelease(w, Qt::LeftButton, {}, dragTo);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(positionOf(hostState) - duration * 0.6) < 3000, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(double(gp->position()) - duration * 0.6) < 3000, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(syncError(hostState, guest) <= kSyncBoundMs, kStepTimeoutMs);
        const qint64 seekError = syncError(hostState, guest);
        shots.take(w, QStringLiteral("seeked"));

        // Play: both run on from there, within the bound.
        play = control(w, QStringLiteral("roomPlayButton"));
        QVERIFY(play);
        const double playFrom = positionOf(hostState);
        click(w, play);
        QTRY_VERIFY_WITH_TIMEOUT(hostState->property("isPlaying").toBool(), kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(guest.playing() && double(gp->position()) > playFrom + 1000, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(syncError(hostState, guest) <= kSyncBoundMs, kStepTimeoutMs);
        const qint64 playError = syncError(hostState, guest);
        shots.take(w, QStringLiteral("playing-again"));
        qInfo().noquote() << QStringLiteral("sync error host/guest (ms): after pause %1, after seek %2, while playing %3 (bound %4)")
                                 .arg(pauseError)
                                 .arg(seekError)
                                 .arg(playError)
                                 .arg(kSyncBoundMs);

        // The guest's chat message reaches the host's chat panel.
        const QString message = QStringLiteral(u"سلام! من هم رسیدم");
        QVERIFY(gp->chat()->send(message));
        QQuickItem *chatButton = control(w, QStringLiteral("roomChatButton"));
        QVERIFY(chatButton);
        click(w, chatButton);
        QQuickItem *chat = waitShown(w, QStringLiteral("roomChatPanel"));
        QVERIFY(chat);
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (QQuickItem *text : itemsNamed(chat, QStringLiteral("chatText"))) {
                                         if (isShown(text) && textOf(text) == message)
                                             return true;
                                     }
                                     return false;
                                 }()),
                                 kStepTimeoutMs);
        shots.take(w, QStringLiteral("chat-from-guest"));
        QVERIFY(closePanel(w, QStringLiteral("chatClose"), QStringLiteral("roomChatPanel"), hostState));

        // The next episode: the guest's player follows and plays it from its start.
        const QString chipBefore = hostState->property("episodeChipText").toString();
        const int guestGeneration = gp->playerGeneration();
        QQuickItem *next = control(w, QStringLiteral("roomNextEpisode"));
        QVERIFY(next);
        click(w, next);
        QTRY_VERIFY_WITH_TIMEOUT(hostState->property("episodeChipText").toString() != chipBefore, kStepTimeoutMs);
        const QString chipAfter = hostState->property("episodeChipText").toString();
        QTRY_COMPARE_WITH_TIMEOUT(gp->episodeChipText(), chipAfter, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(gp->playerGeneration() > guestGeneration, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(hostState->property("isPlaying").toBool() && guest.playing(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(syncError(hostState, guest) <= kSyncBoundMs, kStepTimeoutMs);
        qInfo().noquote() << QStringLiteral("next episode %1 -> %2: sync error %3 ms").arg(chipBefore, chipAfter).arg(syncError(hostState, guest));
        QTRY_VERIFY_WITH_TIMEOUT(hostState->property("durationMs").toDouble() > 0 && positionOf(hostState) > 1000, kStepTimeoutMs);
        QVERIFY(QTest::qWaitFor([w] { return litShare(w->grabWindow()) > 0.2; }, 15000));
        shots.take(w, QStringLiteral("next-episode"));

        // The host leaves. A host with a stream that plays has only the minimise button: a room
        // stays its host's until the host exits it from the error panel. The next episode's
        // stream fails (its file is gone from the server for a moment); the host exits there.
        const std::optional<QVariantMap> third = gp->nextEpisode();
        QVERIFY(third.has_value());
        devserver::Fault gone;
        gone.httpStatus = 404;
        gone.onlyWith = {{QStringLiteral("e"), QString::number(third->value(QStringLiteral("episode_id")).toLongLong())}};
        m_fx->server().setFault(QStringLiteral("/media/"), gone);
        next = control(w, QStringLiteral("roomNextEpisode"));
        QVERIFY(next);
        click(w, next);
        QQuickItem *exitButton = waitShown(w, QStringLiteral("roomExitButton"), 30000);
        QVERIFY(exitButton);
        m_fx->server().clearFault(QStringLiteral("/media/"));
        shots.take(w, QStringLiteral("host-stream-fails"));
        click(w, exitButton);
        QVERIFY(waitShown(w, QStringLiteral("lobbyPage")));
        shots.take(w, QStringLiteral("host-left"));

        // The guest is the host now: its row carries the badge, it alone may remove members.
        QTRY_VERIFY_WITH_TIMEOUT(gp->isHost(), kStepTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(guestMembers->rowCount(), 1, kStepTimeoutMs);
        QCOMPARE(roleValue(guestMembers, 0, "userId").toLongLong(), guest.id());
        QVERIFY(roleValue(guestMembers, 0, "isCreator").toBool());
        QVERIFY(gp->membersPanel()->kickAllowed());
        qInfo().noquote() << "the host left; the room's host is now" << guestUsername;

        // The guest minimises the room: its lobby lists it; entered again, it plays on.
        const qint64 leftAt = gp->position();
        gp->minimizeRoom();
        QTRY_COMPARE_WITH_TIMEOUT(guest.lobby->page(), QStringLiteral("lobby"), kStepTimeoutMs);
        guest.player.reset();
        const auto listed = [&] {
            for (int i = 0; i < guest.lobby->rooms()->rowCount(); ++i) {
                if (roleValue(guest.lobby->rooms(), i, "roomId").toString() == code)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), kStepTimeoutMs);
        guest.lobby->continueRoom(code);
        QTRY_COMPARE_WITH_TIMEOUT(guest.lobby->page(), QStringLiteral("player"), kStepTimeoutMs);
        gp = guest.openPlayer();
        QVERIFY(gp->isHost());
        QTRY_VERIFY_WITH_TIMEOUT(guest.playing() && gp->position() > leftAt + 1000, 30000);
        qInfo().noquote() << QStringLiteral("re-entered: plays at %1 ms (left at %2 ms)").arg(gp->position()).arg(leftAt);

        // The window's user comes back in by the room's code, and the new host removes it: the
        // window says why above the lobby and keeps saying it until the user dismisses it.
        QVERIFY(joinByCode(w, code));
        shots.take(w, QStringLiteral("back-as-guest"));
        QAbstractItemModel *members = gp->membersPanel()->members();
        QTRY_COMPARE_WITH_TIMEOUT(members->rowCount(), 2, kStepTimeoutMs);
        const int other = roleValue(members, 0, "userId").toLongLong() == guest.id() ? 1 : 0;
        const qint64 windowUser = roleValue(members, other, "userId").toLongLong();
        // A host removes someone it sees in the room, which takes the window's user a moment
        // after the player shows: the room's events reach it once its channels are taken.
        WatchPartyProvider *windowParty = host.runtime()->state()->watchParty();
        const auto windowListening = [&] {
            CentrifugoService *rt = windowParty->centrifugo();
            return rt && rt->isSubscribed(QStringLiteral("watch_party_room:") + code)
                   && rt->isSubscribed(QStringLiteral("watch_party_personal:%1").arg(windowUser));
        };
        QTRY_VERIFY_WITH_TIMEOUT(windowListening(), kStepTimeoutMs);
        QCoro::waitFor(guest.party()->kickUser(windowUser));
        QVERIFY(noticeShownAndDismissed(w, shots, QStringLiteral(u"شما توسط مدیر اخراج شدید"), QStringLiteral("kicked-notice")));

        // Back in once more, and the host closes the room: the same, with the closing's words.
        QVERIFY(joinByCode(w, code));
        QTRY_COMPARE_WITH_TIMEOUT(members->rowCount(), 2, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(windowListening(), kStepTimeoutMs);
        QCoro::waitFor(guest.party()->forceLeaveActiveRoom());
        QVERIFY(noticeShownAndDismissed(w, shots, QStringLiteral(u"مدیر Room را بست"), QStringLiteral("closed-notice")));
    }

private:
    // Joins a room through the lobby's join sheet, as a person types its code, and waits for
    // the room's player.
    static bool joinByCode(QQuickWindow *w, const QString &code)
    {
        if (!clickShown(w, QStringLiteral("joinRoomButton")))
            return false;
        QQuickItem *field = waitShown(w, QStringLiteral("joinField"));
        if (!field || !typeInto(w, field, code))
            return false;
        if (!clickShown(w, QStringLiteral("joinButton")))
            return false;
        if (!waitShown(w, QStringLiteral("roomVideoGestures"), 30000))
            return false;
        return QTest::qWaitFor([w] { return !shown(w->contentItem(), QStringLiteral("joinSheet")); }, kStepTimeoutMs);
    }

    // The room's end as the shell tells it: shown over the lobby the room player gave way to,
    // still there a moment later, gone once dismissed.
    static bool noticeShownAndDismissed(QQuickWindow *w, Shots &shots, const QString &words, const QString &shot)
    {
        QQuickItem *text = waitShown(w, QStringLiteral("roomNoticeText"));
        if (!text || textOf(text) != words)
            return false;
        // Both lines read from the right, the title too, though "Room" opens it.
        for (const QString &name : {QStringLiteral("roomNoticeTitle"), QStringLiteral("roomNoticeText")}) {
            QQuickItem *line = shown(w->contentItem(), name);
            if (!line || line->property("effectiveHorizontalAlignment").toInt() != Qt::AlignRight) {
                qWarning().noquote() << name << "does not read from the right";
                return false;
            }
        }
        if (!waitShown(w, QStringLiteral("lobbyPage")))
            return false;
        shots.take(w, shot);
        // Nothing takes it away but the user: not the lobby's own refresh, not time.
        if (QTest::qWaitFor([w] { return !shown(w->contentItem(), QStringLiteral("roomNoticeText")); }, 1500))
            return false;
        if (!clickShown(w, QStringLiteral("roomNoticeOk")))
            return false;
        return QTest::qWaitFor([w] { return !shown(w->contentItem(), QStringLiteral("roomNoticeText")); }, kStepTimeoutMs);
    }
};

QTEST_MAIN(TestJourneyParty)
#include "test_journey_party.moc"
