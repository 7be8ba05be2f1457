// App links without a window: the link grammar as a table, the launch-link arguments, the
// route stream with its held route, the failure lines of the link source, and the
// single-instance socket (name, stale socket, message handling).
#include "features/app_links/domain/app_link_source.h"
#include "features/app_links/domain/deep_link_route.h"
#include "features/app_links/domain/deep_link_service.h"
#include "features/app_links/domain/single_instance.h"
#include "services/app_paths.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Fixed hosts, site first and short second, keep the link table independent of the hosts a build
// is configured with.
const DeepLinkHosts kHosts{QStringLiteral("nivra.app"), QStringLiteral("nivra.me")};

// A launch link that cannot be read.
class BrokenLinkSource : public AppLinkSource
{
    Q_OBJECT

public:
    // Fails in the way a real source might: the caller sees the exception when it awaits the task.
    QCoro::Task<std::optional<QString>> launchLink() override
    {
        throw std::runtime_error("no launch link here");
        // Never reached, but the co_return makes this function a coroutine. Without it the body
        // would throw straight from the call instead of storing the exception in the task.
        co_return std::nullopt;
    }
};

// Collects the routes one subscriber gets. The handler keeps a pointer to this object, so it must
// outlive the subscription; the tests declare it before the handle, and locals are destroyed in
// reverse order.
struct Received
{
    QList<DeepLinkRoute> routes;
    DeepLinkService::Handler handler()
    {
        return [this](const DeepLinkRoute &r) { routes << r; };
    }
};

} // namespace

// Routes travel through the event loop, never inside the call that publishes them. The tests
// therefore check for zero right after a call and then wait with QTRY_COMPARE or a signal spy.
class TestDeepLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grammar_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("route"); // the text form, empty when the link is ignored

        // A null QString compares equal to an empty one, so it matches the text used when parse()
        // returns nothing.
        const QString none;
        // nivra scheme: the host is not looked at, the type word stands in the path.
        QTest::newRow("movie with sub-id") << "nivra://open/movie/12/5" << "DeepLinkRoute(movie/12/5)";
        QTest::newRow("empty host") << "nivra:///movie/12" << "DeepLinkRoute(movie/12)";
        // Without slashes after the colon the URL has no authority, and its path is movie/12 with
        // no leading slash. The type word must be found there too.
        QTest::newRow("no host at all") << "nivra:movie/12" << "DeepLinkRoute(movie/12)";
        QTest::newRow("upper-case scheme") << "NIVRA://x/movie/12" << "DeepLinkRoute(movie/12)";
        // A bad sub-id costs only the sub-id; a bad main id, as in the rows further down, discards
        // the whole link.
        QTest::newRow("sub-id not a number") << "nivra://x/movie/12/abc" << "DeepLinkRoute(movie/12)";
        QTest::newRow("trailing slash, empty sub-id") << "nivra://x/movie/12/" << "DeepLinkRoute(movie/12)";
        QTest::newRow("negative sub-id kept") << "nivra://x/movie/12/-2" << "DeepLinkRoute(movie/12/-2)";
        // A main id has to be above zero, while a sub-id may be negative, as the row above shows.
        QTest::newRow("movie 0") << "nivra://x/movie/0" << none;
        QTest::newRow("movie -3") << "nivra://x/movie/-3" << none;
        QTest::newRow("movie abc") << "nivra://x/movie/abc" << none;
        // The whole segment must be a number; reading the leading digits and stopping at the
        // letters would open title 12.
        QTest::newRow("movie 12abc") << "nivra://x/movie/12abc" << none;
        // Decimal only: a parser that detects the base would read this as 16.
        QTest::newRow("movie hexadecimal") << "nivra://x/movie/0x10" << none;
        // Twenty digits exceed the qint64 maximum of 9223372036854775807, so the link is dropped,
        // not wrapped or clamped.
        QTest::newRow("movie too big") << "nivra://x/movie/99999999999999999999" << none;
        QTest::newRow("reel") << "nivra://x/reel/7" << "DeepLinkRoute(reel/7)";
        QTest::newRow("reel alone") << "nivra://x/reel" << none;
        // Here movie is the host and is skipped, which leaves the path /12: a type word 12 with no
        // id after it.
        QTest::newRow("type word as host") << "nivra://movie/12" << none;
        // The parser does not check the type against a list. An unknown word with a valid id
        // passes with its case kept, so a subscriber must be ready for types it does not know.
        QTest::newRow("any other type word") << "nivra://x/Movie/12" << "DeepLinkRoute(Movie/12)";
        QTest::newRow("watch") << "nivra://x/watch/abc123" << "DeepLinkRoute(watch/abc123)";
        QTest::newRow("watch, decoded") << "nivra://x/watch/ab%20cd" << "DeepLinkRoute(watch/ab cd)";
        // The encoded slash does not split the path: the code is the single value a/b, though the
        // text form looks like three segments.
        QTest::newRow("watch, encoded slash") << "nivra://x/watch/a%2Fb" << "DeepLinkRoute(watch/a/b)";
        QTest::newRow("watch, empty code") << "nivra://x/watch/" << none;
        // Only lower-case watch takes a text code. Watch falls under the rule for other type
        // words, which wants a number, and abc is none.
        QTest::newRow("Watch is case-sensitive") << "nivra://x/Watch/abc" << none;
        QTest::newRow("user") << "nivra://x/user/sara_92" << "DeepLinkRoute(user/sara_92)";
        QTest::newRow("user, decoded") << "nivra://x/user/%73ara" << "DeepLinkRoute(user/sara)";
        // User names need at least three characters, on this scheme as on the short host.
        QTest::newRow("user, two letters") << "nivra://x/user/ab" << none;
        QTest::newRow("user, dotted") << "nivra://x/user/amir.k" << none;
        QTest::newRow("user, empty") << "nivra://x/user/" << none;
        // The word user already says what the link means, so no site page can be confused with it.
        // On the short host the same name is refused.
        QTest::newRow("user, reserved names allowed") << "nivra://x/user/admin" << "DeepLinkRoute(user/admin)";

        // The site host: rooms only, host in any case, no www form.
        QTest::newRow("site room") << "https://nivra.app/watch/room42" << "DeepLinkRoute(watch/room42)";
        QTest::newRow("site upper case") << "https://NIVRA.APP/watch/room42" << "DeepLinkRoute(watch/room42)";
        // Further segments after the room code are ignored, unlike on the short host, where a
        // second segment rejects the link.
        QTest::newRow("site room, more segments") << "https://nivra.app/watch/room42/x" << "DeepLinkRoute(watch/room42)";
        QTest::newRow("site room, empty code") << "https://nivra.app/watch/" << none;
        QTest::newRow("site watch alone") << "https://nivra.app/watch" << none;
        QTest::newRow("site, a user name") << "https://nivra.app/sara" << none;
        // Only the short host accepts the www form; here the host must match exactly apart from
        // its case.
        QTest::newRow("site, www form") << "https://www.nivra.app/watch/room42" << none;
        // Web links count over https only. The same room link over http, or the short link further
        // down, gives no route.
        QTest::newRow("http scheme") << "http://nivra.app/watch/room42" << none;
        QTest::newRow("ftp scheme") << "ftp://nivra.app/watch/room42" << none;
        QTest::newRow("another host") << "https://example.com/watch/room42" << none;

        // The short host: one user name.
        QTest::newRow("short") << "https://nivra.me/sara" << "DeepLinkRoute(user/sara)";
        QTest::newRow("short www") << "https://www.nivra.me/sara" << "DeepLinkRoute(user/sara)";
        // The host is compared without regard to case, but the name is passed on as written,
        // capitals included.
        QTest::newRow("short, name as written") << "https://WWW.Nivra.ME/Sara_1" << "DeepLinkRoute(user/Sara_1)";
        QTest::newRow("short, trailing slash") << "https://nivra.me/sara/" << "DeepLinkRoute(user/sara)";
        // Empty segments are left out before counting, so doubled slashes still leave exactly one
        // name.
        QTest::newRow("short, empty segments") << "https://nivra.me//sara//" << "DeepLinkRoute(user/sara)";
        QTest::newRow("short, query and fragment") << "https://nivra.me/sara?ref=1#top" << "DeepLinkRoute(user/sara)";
        // 32 characters is the longest name accepted; the next row goes one over and is ignored.
        QTest::newRow("short, 32 characters") << "https://nivra.me/" + QString(32, QLatin1Char('a'))
                                              << "DeepLinkRoute(user/" + QString(32, QLatin1Char('a')) + ")";
        QTest::newRow("short, 33 characters") << "https://nivra.me/" + QString(33, QLatin1Char('a')) << none;
        QTest::newRow("short, two letters") << "https://nivra.me/ab" << none;
        QTest::newRow("short, admin") << "https://nivra.me/admin" << none;
        // Reserved names are matched without regard to case, or a capital letter would turn a page
        // of the site into a user.
        QTest::newRow("short, ADMIN") << "https://nivra.me/ADMIN" << none;
        QTest::newRow("short, AdMiN") << "https://nivra.me/AdMiN" << none;
        QTest::newRow("short, watch reserved") << "https://nivra.me/Watch" << none;
        QTest::newRow("short, dotted") << "https://nivra.me/amir.k" << none;
        QTest::newRow("short, file") << "https://nivra.me/robots.txt" << none;
        // The short host takes a single name. Cutting after the first segment would open the
        // profile of sara for a link that names something else.
        QTest::newRow("short, two segments") << "https://nivra.me/sara/ali" << none;
        QTest::newRow("short, nothing") << "https://nivra.me/" << none;
        // Decodes to Persian letters, which are not allowed in user names, so decoding happens
        // before the name is checked.
        QTest::newRow("short, Persian name") << "https://nivra.me/%D8%B3%D8%A7%D8%B1%D8%A7" << none;
        QTest::newRow("short, other scheme") << "http://nivra.me/sara" << none;

        QTest::newRow("mail link") << "mailto:sara@nivra.me" << none;
        QTest::newRow("empty") << "" << none;
    }
    // One comparison serves accepted and ignored links, since no route becomes an empty text.
    void grammar()
    {
        QFETCH(QString, link);
        QFETCH(QString, route);
        QString why;
        const std::optional<DeepLinkRoute> parsed = DeepLinkParser::parse(QUrl(link), kHosts, &why);
        QCOMPARE(parsed ? parsed->toString() : QString(), route);
        // The reason is filled in exactly when the link is ignored. The service's log line depends
        // on it, so a new rejecting branch must set it too.
        QCOMPARE(why.isEmpty(), bool(parsed));
    }

    void reservedNamesAndHosts()
    {
        // The fixed count makes a change to the list deliberate: a name added or lost fails here
        // until the number is changed with it.
        QCOMPARE(DeepLinkParser::reservedNames().size(), 19);
        for (const QString &name : DeepLinkParser::reservedNames()) {
            // Names from links are matched in any case, so the list itself is kept in one form,
            // lower case.
            QCOMPARE(name, name.toLower());
            QVERIFY2(!DeepLinkParser::parse(QUrl("https://nivra.me/" + name), kHosts), qPrintable(name));
        }
        // The build's hosts are set, lower case, and the short one is given without "www.".
        const DeepLinkHosts build = DeepLinkHosts::fromBuild();
        QVERIFY(!build.siteHost.isEmpty());
        QVERIFY(!build.shortHost.isEmpty());
        QCOMPARE(build.siteHost, build.siteHost.toLower());
        QVERIFY(!build.shortHost.startsWith(QLatin1String("www.")));
    }

    // Checks the fields apart from the text form. Number links fill id and perhaps subId and leave
    // slug unset; room and user links carry their text in slug.
    void routeFields()
    {
        const auto movie = DeepLinkParser::parse(QUrl("nivra://x/movie/12/5"), kHosts);
        QVERIFY(movie);
        QCOMPARE(movie->type, QStringLiteral("movie"));
        QCOMPARE(movie->id, qint64(12));
        QCOMPARE(movie->subId, std::optional<qint64>(5));
        QVERIFY(!movie->slug);
        const auto room = DeepLinkParser::parse(QUrl("https://nivra.app/watch/r1"), kHosts);
        QVERIFY(room);
        // Zero marks a route without a number; it cannot be mistaken for a title, as movie/0 is
        // ignored.
        QCOMPARE(room->id, qint64(0));
        QCOMPARE(room->slug, std::optional<QString>(QStringLiteral("r1")));
        QVERIFY(!room->subId);
    }

    void launchArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList{"nivra"} << QString();
        // The first argument is the program's own name and is skipped even when it looks like a
        // link.
        QTest::newRow("program name is not a link") << QStringList{"nivra://x/movie/1"} << QString();
        QTest::newRow("nivra link") << QStringList{"nivra", "nivra://x/movie/1"} << "nivra://x/movie/1";
        QTest::newRow("after options") << QStringList{"nivra", "--verbose", "https://nivra.me/sara"} << "https://nivra.me/sara";
        QTest::newRow("first of two") << QStringList{"nivra", "nivra:movie/1", "nivra:movie/2"} << "nivra:movie/1";
        // C: has the shape of a URL scheme, so having a scheme is not enough; only known ones
        // count, and a file path is left alone.
        QTest::newRow("drive letter path") << QStringList{"nivra", "C:\\films\\a.mp4"} << QString();
        QTest::newRow("plain word") << QStringList{"nivra", "offscreen"} << QString();
        QTest::newRow("upper-case scheme") << QStringList{"nivra", "NIVRA://x/movie/1"} << "NIVRA://x/movie/1";
        // An http link counts as the launch link; the grammar then ignores it with a log line.
        QTest::newRow("http") << QStringList{"nivra", "http://nivra.app/watch/x"} << "http://nivra.app/watch/x";
        QTest::newRow("other scheme") << QStringList{"nivra", "ftp://nivra.app/watch/x"} << QString();
        // error:text also parses as a URL with a scheme. Accepting any scheme would take an
        // option's value for a launch link.
        QTest::newRow("option value with a colon") << QStringList{"nivra", "--toast", "error:text"} << QString();
    }
    void launchArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        // No link and an empty text come out alike here, so the rows can use QString() for none.
        QCOMPARE(DeepLinkService::linkFromArguments(arguments).value_or(QString()), link);
    }

    // The launch link is published at start, long before the shell: it is held and handed,
    // once, to the first subscriber, after subscribe() has returned.
    void heldLaunchLinkGoesToFirstSubscriberOnce()
    {
        DeepLinkService service(kHosts);
        FixedAppLinkSource source(QStringLiteral("nivra://open/movie/12/5"));
        QSignalSpy published(&service, &DeepLinkService::routePublished);
        await(service.init(&source));
        // init() has finished, yet nothing was emitted: the route is only queued, and the wait
        // below runs the event loop that delivers it.
        QCOMPARE(published.count(), 0); // never inside the publishing call
        QVERIFY(published.wait());
        QVERIFY(service.heldRoute());

        Received first;
        auto sub = service.subscribe(first.handler());
        QCOMPARE(first.routes.size(), 0);
        QTRY_COMPARE(first.routes.size(), 1);
        QCOMPARE(first.routes.constFirst().toString(), QStringLiteral("DeepLinkRoute(movie/12/5)"));
        // Delivery empties the held slot. Otherwise the next subscriber would open the same title
        // a second time.
        QVERIFY(!service.heldRoute());

        Received second;
        // Joins after the launch link was handed over. Its single route, checked below, is the
        // reel, so it did not get movie/12/5.
        auto sub2 = service.subscribe(second.handler());
        service.handleText(QStringLiteral("nivra://x/reel/3"));
        QTRY_COMPARE(second.routes.size(), 1);
        QCOMPARE(second.routes.constFirst().type, QStringLiteral("reel"));
        // Two routes: the held movie and the live reel. The plain comparison relies on the first
        // subscriber having been served by the time the second one was.
        QCOMPARE(first.routes.size(), 2);
    }

    void onlyTheLatestRouteIsHeld()
    {
        DeepLinkService service(kHosts);
        QSignalSpy published(&service, &DeepLinkService::routePublished);
        service.handleText(QStringLiteral("nivra://x/movie/1"));
        service.handleText(QStringLiteral("nivra://x/movie/2"));
        // Both links are published, but only the slot's last value stays: movie/2 replaces movie/1
        // and there is no queue of missed routes.
        QTRY_COMPARE(published.count(), 2);
        Received r;
        auto sub = service.subscribe(r.handler());
        QTRY_COMPARE(r.routes.size(), 1);
        QCOMPARE(r.routes.constFirst().id, qint64(2));
    }

    void liveRoutesArriveAfterThePublishingCall()
    {
        DeepLinkService service(kHosts);
        Received a;
        Received b;
        auto subA = service.subscribe(a.handler());
        auto subB = service.subscribe(b.handler());
        service.handleText(QStringLiteral("https://nivra.app/watch/room42"));
        QCOMPARE(a.routes.size(), 0);
        QTRY_COMPARE(a.routes.size(), 1);
        QTRY_COMPARE(b.routes.size(), 1);
        // A route that reached listeners is not held as well, or a later subscriber would get it
        // again.
        QVERIFY(!service.heldRoute());

        // After the last listener leaves, a route is held again.
        subA.reset();
        subB.reset();
        // Releasing the handle ends the subscription at once, without waiting for the event loop.
        // With the count at zero the service goes back to holding routes.
        QCOMPARE(service.subscriberCount(), 0);
        QSignalSpy published(&service, &DeepLinkService::routePublished);
        service.handleText(QStringLiteral("nivra://x/user/sara"));
        QVERIFY(published.wait());
        // Still the one room from before: a handler whose handle was released is not called any
        // more.
        QCOMPARE(a.routes.size(), 1);
        QVERIFY(service.heldRoute());
        QCOMPARE(service.heldRoute()->slug, std::optional<QString>(QStringLiteral("sara")));
    }

    // A subscriber that leaves before its held route reached it does not lose the route.
    void heldRouteSurvivesAListenerThatLeftAtOnce()
    {
        DeepLinkService service(kHosts);
        QSignalSpy published(&service, &DeepLinkService::routePublished);
        service.handleText(QStringLiteral("nivra://x/movie/9"));
        QVERIFY(published.wait());
        Received gone;
        // Subscribes and leaves in one statement, before the event loop can run the pending
        // delivery to this handler.
        service.subscribe(gone.handler()).reset();
        Received next;
        // Polled because the test leaves open whether the route stays held all along or is put
        // back a little later; it has to be there before the next subscriber joins.
        QTRY_VERIFY(service.heldRoute());
        auto sub = service.subscribe(next.handler());
        QTRY_COMPARE(next.routes.size(), 1);
        QCOMPARE(gone.routes.size(), 0);
    }

    void ignoredLinksAreLoggedAndNotPublished()
    {
        DeepLinkService service(kHosts);
        Received r;
        auto sub = service.subscribe(r.handler());
        QSignalSpy published(&service, &DeepLinkService::routePublished);
        // Expected messages are registered before the call that logs them. The pattern ends in a
        // dash because the reason for ignoring the link follows it.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^DeepLinkService: ignored link nivra://x/movie/0 - "));
        service.handleText(QStringLiteral("nivra://x/movie/0"));
        // The link sent below carries ?token=secret, but the pattern wants the dash right after
        // admin. The query must be left out of the log, since it may hold private values.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^DeepLinkService: ignored link https://nivra.me/admin - "));
        service.handleText(QStringLiteral("https://nivra.me/admin?token=secret"));
        // A valid link gives the spy something to wait for. Once it has arrived, a count of one
        // shows that the two ignored links published nothing.
        service.handleText(QStringLiteral("nivra://x/reel/1"));
        QVERIFY(published.wait());
        QCOMPARE(published.count(), 1);
        QTRY_COMPARE(r.routes.size(), 1);
    }

    void failuresOfTheSourceAreLoggedAndLinksStillFlow()
    {
        DeepLinkService service(kHosts);
        BrokenLinkSource source;
        QTest::ignoreMessage(QtDebugMsg, "DeepLinkService: failed to get initial link: no launch link here");
        // The exception from launchLink() must end inside init(), which logs its text. If it
        // escaped, an unreadable launch link would stop the start of the app.
        await(service.init(&source));
        QTest::ignoreMessage(QtDebugMsg, "DeepLinkService: stream error: pipe broke");
        Q_EMIT source.streamFailed(QStringLiteral("pipe broke"));
        QSignalSpy published(&service, &DeepLinkService::routePublished);
        // Sent after both failures: neither the missing launch link nor the stream error may
        // disconnect the service from its source.
        Q_EMIT source.linkArrived(QStringLiteral("nivra://x/movie/4"));
        QVERIFY(published.wait());
        QCOMPARE(published.takeFirst().at(0).value<DeepLinkRoute>().id, qint64(4));
    }

    // ---- single instance ----

    void socketNamePerDataFolder()
    {
        TempDir a;
        TempDir b;
        const QString nameA = SingleInstance::serverNameFor(AppPaths::under(a.path()).dataDir);
        // A trailing slash names the same folder. If it changed the name, two starts on one data
        // folder would not find each other and both would run as primary.
        QCOMPARE(SingleInstance::serverNameFor(AppPaths::under(a.path()).dataDir + "/"), nameA);
        QVERIFY(nameA != SingleInstance::serverNameFor(AppPaths::under(b.path()).dataDir));
        QVERIFY(nameA.startsWith(QLatin1String("nivra-")));
        QVERIFY(nameA.size() < 40); // socket paths are short on some systems
    }

    void staleSocketIsReplaced()
    {
#ifdef Q_OS_WIN
        QSKIP("named pipes leave nothing behind");
#else
        TempDir dir;
        const QString name = SingleInstance::serverNameFor(dir.path());
        // What a crashed app leaves: the socket file with nobody listening.
        QFile stale(QDir(QDir::tempPath()).filePath(name));
        // A plain file is enough to act as the leftover: it occupies the path where the local
        // server wants to create its socket. The QLocalServer of Qt puts a bare name into the temp
        // folder on Unix.
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(name, std::nullopt);
        // claim() has to find that nobody answers, clear the path and listen itself. Giving up at
        // the occupied path would leave the app without a primary after a crash.
        QCOMPARE(instance.claim(500), SingleInstance::Role::Primary);
        QVERIFY(instance.isListening());
#endif
    }

    // Acts as a second app start against a primary in the same process. The spies live through all
    // four clients, so activations and failures add up from block to block, while links is emptied
    // by takeFirst().
    void handedOverMessages()
    {
        TempDir dir;
        SingleInstance instance(SingleInstance::serverNameFor(dir.path()), QStringLiteral("nivra://x/movie/1"));
        QCOMPARE(instance.claim(500), SingleInstance::Role::Primary);
        QVERIFY(instance.isListening());
        // The primary is also the link source for its own start: it hands back the link it was
        // built with.
        QCOMPARE(await(instance.launchLink()), std::optional<QString>(QStringLiteral("nivra://x/movie/1")));
        QSignalSpy links(&instance, &AppLinkSource::linkArrived);
        QSignalSpy activations(&instance, &SingleInstance::activationRequested);
        QSignalSpy failures(&instance, &AppLinkSource::streamFailed);

        // A link, sent in two pieces: taken and confirmed.
        {
            QLocalSocket client;
            client.connectToServer(instance.serverName());
            QVERIFY(client.waitForConnected(1000));
            // A message is a header line and a link line, each ended by a newline. The cut falls
            // inside the link, so the server has to keep the first piece until the rest comes.
            client.write("nivra-link/1\nnivra://x/mo");
            client.flush();
            // Accepted connections become children of the instance. Waiting for one lets the
            // server take up the connection before the second piece is sent.
            QTRY_COMPARE(instance.findChildren<QLocalSocket *>().size(), 1);
            client.write("vie/12/5\n");
            QTRY_COMPARE(links.count(), 1);
            QCOMPARE(links.takeFirst().at(0).toString(), QStringLiteral("nivra://x/movie/12/5"));
            // A link also counts as an activation, so the window comes forward without a separate
            // message.
            QCOMPARE(activations.count(), 1);
            // Stops waiting when the reply has come or when the server has closed the connection.
            // Bytes received before the close can still be read.
            QTRY_VERIFY(client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState);
            QCOMPARE(client.readAll(), QByteArray("ok\n"));
        }
        // No link: only bring the window forward.
        {
            QLocalSocket client;
            client.connectToServer(instance.serverName());
            QVERIFY(client.waitForConnected(1000));
            // The empty second line means no link was given. It is a complete message and not a
            // failure: activations rises to two and links stays empty.
            client.write("nivra-link/1\n\n");
            QTRY_COMPARE(activations.count(), 2);
            QCOMPARE(links.count(), 0);
        }
        // Anything else is refused.
        {
            QLocalSocket client;
            client.connectToServer(instance.serverName());
            QVERIFY(client.waitForConnected(1000));
            // Has line ends but not the expected header, so it is reported as a stream failure and
            // neither opens a link nor raises the window.
            client.write("GET / HTTP/1.1\r\n\r\n");
            QTRY_COMPARE(failures.count(), 1);
        }
        {
            QLocalSocket client;
            client.connectToServer(instance.serverName());
            QVERIFY(client.waitForConnected(1000));
            // The header is right, but the link line never ends and runs past the size limit. The
            // server has to refuse it there, or a client could make it buffer without end.
            client.write("nivra-link/1\n" + QByteArray(SingleInstance::kMaxMessageBytes + 10, 'a'));
            QTRY_COMPARE(failures.count(), 2);
        }
        // The first client's link was taken out of the spy, so zero here means that none of the
        // three later clients produced one.
        QCOMPARE(links.count(), 0);
        QCOMPARE(activations.count(), 2);
    }
};

// Needs only a QCoreApplication, as sockets and queued routes use the event loop but no window.
// The moc include below covers both Q_OBJECT classes of this file.
QTEST_GUILESS_MAIN(TestDeepLinks)
#include "test_deep_links.moc"
