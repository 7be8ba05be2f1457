// Journey: notifications and links. The demo user is signed in with nothing unread; a second
// user follows them and answers their comment on a title, through the server's API as that
// user. Once the shell's poll has come round, the home bell counts both; the notifications
// screen lists them, the follower's circle opens the follower's profile and the reply opens the
// title at the highlighted reply; the bell then counts nothing. At the end two more starts of
// the real program hand over "nivra://open/user/<name>" and "nivra://open/reel/<id>", and the
// running window comes forward on that profile and that reel.
#include "features/app_links/domain/single_instance.h"
#include "journey_keyring.h"
#include "journey_support.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/main_app_state.h"
#include "request_log.h"
#include "services/watch_party_provider.h"
#include "services/app_paths.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

using namespace nivra::test;
using namespace nivra::test::journey;

namespace {

const QString kFollowerName = QStringLiteral("mina_k");
const QString kFollowerDisplay = QStringLiteral("مینا کاظمی");
const QString kFollowerPassword = QStringLiteral("mina-pass-2024");
const QString kOwnComment = QStringLiteral("پایان فیلم را دوست داشتم، ولی شروعش کند بود.");
const QString kReplyText = QStringLiteral("با شما موافقم؛ نیمه دوم جبران کرد.");
const QString kReelCaption = QStringLiteral("پشت صحنه رود خاموش");

// One write of the API as the user of `token`, over HTTP like any client; the answer's
// envelope (empty when none came in time).
QJsonObject postAs(const QString &apiUrl, const QString &token, const QString &action, const QList<QPair<QString, QString>> &fields)
{
    QNetworkAccessManager nam;
    QUrl url(apiUrl);
    url.setQuery(QUrlQuery{{QStringLiteral("action"), action}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(15000);
    QUrlQuery form;
    for (const auto &f : fields)
        form.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(f.first)), QString::fromUtf8(QUrl::toPercentEncoding(f.second)));
    QNetworkReply *reply = nam.post(request, form.query(QUrl::FullyEncoded).toUtf8());
    const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000);
    const QByteArray body = done ? reply->readAll() : QByteArray();
    delete reply;
    return QJsonDocument::fromJson(body).object();
}

bool succeeded(const QJsonObject &envelope)
{
    return envelope.value(QStringLiteral("success")).toBool() || envelope.value(QStringLiteral("status")).toString() == QLatin1String("success");
}

// The bell of the home header, and the number its badge shows ("" while it shows none).
QQuickItem *bell(QQuickWindow *w)
{
    return shown(w->contentItem(), QStringLiteral("homeNotificationsButton"));
}
QString bellCount(QQuickWindow *w)
{
    QQuickItem *button = bell(w);
    QQuickItem *badge = button ? shown(button, QStringLiteral("iconBadge")) : nullptr;
    return badge ? textOf(shown(badge, QStringLiteral("iconBadgeText"))) : QString();
}

// The card of the notifications screen whose body reads `body`.
QQuickItem *cardSaying(QQuickItem *screen, const QString &body)
{
    for (QQuickItem *text : itemsNamed(screen, QStringLiteral("notificationBody"))) {
        if (textOf(text) != body)
            continue;
        for (QQuickItem *i = text; i; i = i->parentItem()) {
            if (i->objectName().startsWith(QLatin1String("notificationCard")))
                return isShown(i) ? i : nullptr;
        }
    }
    return nullptr;
}

// Back from the screen on top with its bar's back button.
bool backFrom(QQuickWindow *w, QQuickItem *screen, const QString &button = QStringLiteral("appBarBack"))
{
    QQuickItem *back = waitShown(w, button, kStepTimeoutMs, screen);
    if (!back)
        return false;
    QPointer<QQuickItem> gone(screen);
    click(w, back);
    return QTest::qWaitFor([&] { return !gone || !isShown(gone); }, kStepTimeoutMs);
}

} // namespace

class TestJourneyNotifications : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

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

    void notificationsLeadToWhatTheyNameAndLinksBringTheWindowForward()
    {
        Shots shots(QStringLiteral("social-6-notifications"));
        devserver::DevSeed &seed = m_fx->server().seed();
        const qint64 demo = m_fx->demoUserId();
        const qint64 mina = seed.addUser({kFollowerName, kFollowerDisplay, kFollowerPassword, QStringLiteral("فیلم‌باز"), false, false});
        QVERIFY(mina > 0);
        const qint64 ownComment = seed.addComment({devserver::DevSeed::LatinMovie, demo, kOwnComment, 0, 4, false, false, 0});
        QVERIFY(ownComment > 0);
        const qint64 reel = seed.addReel({mina, devserver::DevSeed::LatinMovie, kReelCaption, QStringLiteral("/media/reel-2.mp4"), QString(), true});
        QVERIFY(reel > 0);
        // Nothing unread when the journey starts: the bell shows no badge.
        seed.setNotificationsRead(demo, true);

        TempDir root;
        const std::unique_ptr<CredentialStore> credentials = journeyCredentials();
        PassingClock clock;
        AppRuntime::Options options;
        options.services.paths = AppPaths::under(root.path());
        options.services.server = ServerConfig::fromEnvironment();
        options.services.credentialStore = credentials.get();
        options.services.clock = &clock;
        options.arguments = {QStringLiteral("nivra")};
        // As the program starts: it claims the channel later starts hand their links to.
        const std::unique_ptr<SingleInstance> instance = AppRuntime::claimSingleInstance(options);
        QVERIFY(instance);
        options.appLinks = instance.get();
        AppRuntime runtime(std::move(options));
        QVERIFY(QCoro::waitFor(runtime.start()));
        QQuickWindow *w = runtime.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        QVERIFY(waitShown(w, QStringLiteral("homeNotificationsButton")));
        QVERIFY2(bellCount(w).isEmpty(), qPrintable(bellCount(w)));
        shots.take(w, QStringLiteral("home-nothing-unread"));

        // The second user follows the demo user and answers the demo user's comment.
        const QString minaToken = m_fx->server().signIn(kFollowerName, kFollowerPassword);
        QVERIFY(!minaToken.isEmpty());
        const QJsonObject follow = postAs(m_fx->apiUrl(), minaToken, QStringLiteral("toggle_follow"),
                                          {{QStringLiteral("follower_id"), QString::number(mina)},
                                           {QStringLiteral("following_id"), QString::number(demo)}});
        QVERIFY2(succeeded(follow), QJsonDocument(follow).toJson().constData());
        const QJsonObject reply = postAs(m_fx->apiUrl(), minaToken, QStringLiteral("reply_comment"),
                                         {{QStringLiteral("comment_id"), QString::number(ownComment)}, {QStringLiteral("text"), kReplyText}});
        QVERIFY2(succeeded(reply), QJsonDocument(reply).toJson().constData());
        const qint64 replyId = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("comment_id")).toInteger();
        QVERIFY(replyId > 0);

        // The shell asks for the unread count every two minutes: they pass, and the bell counts
        // two. They pass once the app has asked the server nothing for a second and waits for no
        // answer (a request waiting two minutes would rightly give up).
        QElapsedTimer sinceLastRequest;
        sinceLastRequest.start();
        const QMetaObject::Connection watch = connect(&m_fx->server(), &devserver::DevServer::requestLogged, this,
                                                      [&sinceLastRequest] { sinceLastRequest.restart(); });
        const auto quiet = [&] {
            return sinceLastRequest.elapsed() > 1000 && allAnswered(m_fx->server());
        };
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 60000);
        disconnect(watch);
        clock.pass(MainAppState::kPollIntervalMs);
        QTRY_COMPARE_WITH_TIMEOUT(bellCount(w), QStringLiteral("۲"), kStepTimeoutMs);
        shots.take(w, QStringLiteral("home-bell-two"));

        // The notifications screen lists both, newest first.
        click(w, bell(w));
        QQuickItem *notes = waitShown(w, QStringLiteral("notificationsScreen"));
        QVERIFY(notes);
        QTRY_VERIFY_WITH_TIMEOUT(cardSaying(notes, kReplyText) && cardSaying(notes, QStringLiteral("شما را دنبال کرد")), kStepTimeoutMs);
        QCOMPARE(textOf(shown(shown(notes, QStringLiteral("notificationCard0")), QStringLiteral("notificationBody"))), kReplyText);
        QQuickItem *followCard = shown(notes, QStringLiteral("notificationCard1"));
        QVERIFY(followCard);
        QCOMPARE(textOf(shown(followCard, QStringLiteral("notificationSender"))), kFollowerDisplay);
        QVERIFY(waitShown(w, QStringLiteral("notificationAvatarTap"), kStepTimeoutMs, followCard));
        shots.take(w, QStringLiteral("notifications"));

        // The follower's circle opens the follower's profile.
        click(w, shown(followCard, QStringLiteral("notificationAvatarTap")));
        QQuickItem *profile = waitShown(w, QStringLiteral("publicProfileScreen"));
        QVERIFY(profile);
        QQuickItem *name = waitShown(w, QStringLiteral("publicProfileName"), kStepTimeoutMs, profile);
        QVERIFY(name);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(name), kFollowerDisplay, kStepTimeoutMs);
        shots.take(w, QStringLiteral("follower-profile"));
        QVERIFY(backFrom(w, profile));

        // The reply opens the title, scrolled to the demo user's comment with the reply highlighted.
        QQuickItem *replyCard = waitShown(w, QStringLiteral("notificationCard0"), kStepTimeoutMs, notes);
        QVERIFY(replyCard);
        click(w, shown(replyCard, QStringLiteral("notificationBody")));
        QQuickItem *title = waitShown(w, QStringLiteral("movieDetailsPage"));
        QVERIFY(title);
        QQuickItem *replyOnPage = waitShown(w, QStringLiteral("commentCard_%1").arg(replyId), kStepTimeoutMs, title);
        QVERIFY2(replyOnPage, "the reply is not shown on the title page");
        QTRY_VERIFY_WITH_TIMEOUT(replyOnPage->property("highlighted").toBool(), kStepTimeoutMs);
        QQuickItem *parentOnPage = shown(title, QStringLiteral("commentCard_%1").arg(ownComment));
        QVERIFY(parentOnPage);
        // The comments' own list has glided so that the reply shows inside it, and the list
        // inside the window.
        QQuickItem *commentList = shown(title, QStringLiteral("commentsList"));
        QVERIFY(commentList);
        const auto sceneBox = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        QTRY_VERIFY_WITH_TIMEOUT(!commentList->property("moving").toBool(), kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(sceneBox(commentList).intersected(QRectF(0, 0, w->width(), w->height())).contains(sceneBox(replyOnPage)),
                                 kStepTimeoutMs);
        shots.take(w, QStringLiteral("title-at-the-reply"));
        // The highlighted reply takes a like like any other card.
        QQuickItem *likes = shown(replyOnPage, QStringLiteral("commentLikeCount"));
        QVERIFY(likes);
        QCOMPARE(textOf(likes), QStringLiteral("۰"));
        click(w, likes);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(shown(replyOnPage, QStringLiteral("commentLikeCount"))), QStringLiteral("۱"), kStepTimeoutMs);
        QVERIFY(backFrom(w, title, QStringLiteral("titleBackButton")));
        QVERIFY(backFrom(w, notes));

        // Opening the list read everything: the bell counts nothing, here and on the server.
        QVERIFY(waitShown(w, QStringLiteral("homeNotificationsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(bellCount(w).isEmpty(), kStepTimeoutMs);
        QCOMPARE(seed.unreadNotifications(demo), 0);
        shots.take(w, QStringLiteral("home-bell-read"));

        // A second start with a user's link brings the window forward on that profile.
        w->showMinimized();
        QTRY_COMPARE(w->visibility(), QWindow::Minimized);
        QString why;
        QVERIFY2(handOverLink(root.path(), QStringLiteral("nivra://open/user/") + kFollowerName, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(w->visibility() != QWindow::Minimized && w->isVisible(), kStepTimeoutMs);
        profile = waitShown(w, QStringLiteral("publicProfileScreen"));
        QVERIFY(profile);
        name = waitShown(w, QStringLiteral("publicProfileName"), kStepTimeoutMs, profile);
        QVERIFY(name);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(name), kFollowerDisplay, kStepTimeoutMs);
        shots.take(w, QStringLiteral("profile-from-the-link"));

        // And one with a reel's link on that reel.
        w->showMinimized();
        QTRY_COMPARE(w->visibility(), QWindow::Minimized);
        QVERIFY2(handOverLink(root.path(), QStringLiteral("nivra://open/reel/%1").arg(reel), &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(w->visibility() != QWindow::Minimized && w->isVisible(), kStepTimeoutMs);
        QQuickItem *reels = waitShown(w, QStringLiteral("reelsScreen"));
        QVERIFY(reels);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(shown(reels, QStringLiteral("reelCaption"))) == kReelCaption, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(litShare(w->grabWindow()) > 0.2, kStepTimeoutMs);
        shots.take(w, QStringLiteral("reel-from-the-link"));
    }
};

QTEST_MAIN(TestJourneyNotifications)
#include "test_journey_notifications.moc"
