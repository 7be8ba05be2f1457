/*
 * Runs ApiService against a local development server and checks both directions: what each action
 * sends, and how answers, faults and time-outs come back to the caller. init starts a new server
 * and a signed-in client for each test and each data row, so faults, counts and changed data do
 * not leak between them. A test settles or starts a task, then compares its value or error text
 * with the server's request log. Where timing matters, a FakeClock replaces real waiting and the
 * test must move it by hand, after the client has reached the step that waits.
 */
#include "data/api/api_service.h"
#include "data/api/server_config.h"
#include "data/models/genre_country_translations.h"
#include "api_test_helpers.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QAtomicInt>
#include <QHostAddress>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>

using devserver::Fault;
using nivra::test::DevServerFixture;
using nivra::test::TempDir;

namespace {

// Both texts are compared in full with the client's error, so a change to its wording has to be
// made here as well.
const QString kTimeoutText = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
const QString kConnectionText = QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");

// One action call of the request-log table.
struct ActionRow
{
    // Serves three purposes: the action name, the key into the server's request log and the label
    // of the data row.
    const char *name;
    // Takes the client and the demo user's id as arguments because both exist only after init,
    // while the table is built once and reused.
    std::function<QCoro::Task<>(ApiService &, qint64 me)> call;
    QByteArray method;
    QStringList queryNames; // everything in the query, in order
    QStringList formNames; // the form or multipart text fields, in order
    QStringList fileParts = {};
};

// Discards the result so that calls with different result types fit the one signature in
// ActionRow, and so that both branches of a conditional have the same type. An exception from the
// inner task still passes through co_await to the caller. The task is taken by value, which lets
// the coroutine frame own it until it ends.
template<typename T>
QCoro::Task<> drop(QCoro::Task<T> t)
{
    co_await std::move(t);
}

// Builds the expected name lists. The lists are compared as they stand, so order and repetition
// count.
QStringList q(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out.append(QString::fromLatin1(n));
    return out;
}

// Counts the client's failed tries of one action from its log lines, for a server that never
// sees them (a refused connection leaves nothing in the request log).
class TryLog
{
public:
    // Must be created before the task is started, or the first failure could be logged unseen. The
    // category's warnings are switched on explicitly, since a disabled category would not reach
    // the handler and the count would stay 0.
    explicit TryLog(const QString &action)
    {
        s_needle = action + QStringLiteral(" failed after");
        s_count = 0;
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.api.warning=true"));
        m_previous = qInstallMessageHandler(&TryLog::handle);
    }
    // Puts the earlier handler back even when a failed check leaves the test function early.
    ~TryLog() { qInstallMessageHandler(m_previous); }
    // Copying is forbidden because each copy would restore the handler in its own destructor, the
    // first one while the other is still counting.
    TryLog(const TryLog &) = delete;
    TryLog &operator=(const TryLog &) = delete;
    [[nodiscard]] int count() const { return s_count.loadRelaxed(); }

private:
    // Counts matching lines and passes nothing on to the earlier handler, so log output is silent
    // while a TryLog lives.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (text.contains(s_needle))
            s_count.fetchAndAddRelaxed(1);
    }
    // Qt takes a plain function pointer as message handler, with no room for an object, so the
    // search text and the counter are static. Two TryLog objects at the same time would therefore
    // overwrite each other's state.
    static inline QString s_needle;
    // Atomic because Qt calls the handler on whichever thread logs the message.
    static inline QAtomicInt s_count;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestApiServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;
    std::unique_ptr<ApiService> m_api;
    qint64 m_me = 0;

    // Common client settings: the current server's address, and a retry pause of 10 ms that the
    // tests with a fake clock rely on when they advance by 10. m_fx must exist when this is
    // called.
    ApiService::Options options(Clock *clock = nullptr) const
    {
        ApiService::Options o{ServerConfig(m_fx->origin(), QStringLiteral("nivra")), clock, {}};
        o.timing.retryPauseMs = 10; // the pause itself is checked on a fake clock elsewhere
        return o;
    }

    // One row for each action call. Built on the first call and kept for the whole run, so
    // references into it stay valid, including the one requestShapes holds.
    static const QList<ActionRow> &rows()
    {
        using A = ApiService;
        // Optional arguments that carry nothing are expected to be left out: save_watch_status
        // passes episode 0 and an empty quality, and its form has just four names. The form order
        // is the client's own, not that of the arguments: create_request takes the description
        // before the year but sends the year first. update_profile and update_reel carry no token
        // in the query. Ids of 999999 may well be refused by the server, which is fine here
        // because the rows describe what is sent, not what comes back.
        static const QList<ActionRow> table = {
            {"get_movies", [](A &a, qint64) { return drop(a.getMovies()); }, "GET", q({"action", "token"}), {}},
            {"get_movies_paginated", [](A &a, qint64) { return drop(a.getMoviesPaginated("series", 20, 2)); }, "GET",
             q({"action", "page", "limit", "category", "token"}), {}},
            {"search", [](A &a, qint64) { return drop(a.searchMovies("the river", 10)); }, "GET",
             q({"action", "q", "page", "limit", "token"}), {}},
            {"get_top_searches", [](A &a, qint64) { return drop(a.tryGetTopSearches()); }, "GET", q({"action", "token"}), {}},
            {"get_movie_details", [](A &a, qint64) { return drop(a.getMovieDetails(1)); }, "GET", q({"action", "id", "token"}), {}},
            {"get_movie_links", [](A &a, qint64) { return drop(a.getMovieLinks(1)); }, "GET", q({"action", "movie_id", "token"}), {}},
            {"get_episode_links", [](A &a, qint64) { return drop(a.getEpisodeLinks(1)); }, "GET", q({"action", "episode_id", "token"}), {}},
            {"get_movie_episodes", [](A &a, qint64) { return drop(a.getMovieEpisodes(4)); }, "GET", q({"action", "movie_id", "token"}), {}},
            {"get_movie_cast", [](A &a, qint64) { return drop(a.getMovieCast(1)); }, "GET", q({"action", "movie_id", "token"}), {}},
            {"get_sliders", [](A &a, qint64) { return drop(a.getSliders()); }, "GET", q({"action", "token"}), {}},
            {"home_preload", [](A &a, qint64) { return drop(a.homePreload()); }, "GET", q({"action", "token"}), {}},
            {"get_comments", [](A &a, qint64) { return drop(a.getComments(1)); }, "GET", q({"action", "movie_id", "token"}), {}},
            {"add_comment", [](A &a, qint64 me) { return drop(a.addComment(me, 1, "عالی بود", true, 4)); }, "POST",
             q({"action", "token"}), q({"user_id", "movie_id", "comment", "has_spoiler", "rating"})},
            {"reply_comment", [](A &a, qint64) { return drop(a.replyComment(1, "موافقم")); }, "POST", q({"action", "token"}),
             q({"comment_id", "text"})},
            {"like_comment", [](A &a, qint64) { return drop(a.likeComment(1)); }, "POST", q({"action", "token"}), q({"comment_id"})},
            {"delete_comment", [](A &a, qint64) { return drop(a.deleteComment(999999)); }, "POST", q({"action", "token"}), q({"comment_id"})},
            {"get_favorites", [](A &a, qint64 me) { return drop(a.getFavoritesFull(me)); }, "GET",
             q({"action", "user_id", "limit", "token"}), {}},
            {"add_favorite", [](A &a, qint64 me) { return drop(a.addFavorite(me, 2)); }, "POST", q({"action", "token"}),
             q({"user_id", "movie_id"})},
            {"remove_favorite", [](A &a, qint64 me) { return drop(a.removeFavorite(me, 2)); }, "POST", q({"action", "token"}),
             q({"user_id", "movie_id"})},
            {"get_actors", [](A &a, qint64) { return drop(a.getActors(0)); }, "GET", q({"action", "limit", "offset", "token"}), {}},
            {"get_actor", [](A &a, qint64) { return drop(a.getActor(1)); }, "GET", q({"action", "id", "token"}), {}},
            {"get_actor_movies", [](A &a, qint64) { return drop(a.getActorMovies(1)); }, "GET", q({"action", "actor_id", "token"}), {}},
            {"search_actors", [](A &a, qint64) { return drop(a.searchActors(" علی ")); }, "GET", q({"action", "q", "token"}), {}},
            {"get_actor_favorites", [](A &a, qint64 me) { return drop(a.getActorFavoritesFull(me)); }, "GET",
             q({"action", "user_id", "token"}), {}},
            {"add_actor_favorite", [](A &a, qint64 me) { return drop(a.addActorFavorite(me, 1)); }, "POST",
             q({"action", "token"}), q({"user_id", "actor_id"})},
            {"remove_actor_favorite", [](A &a, qint64 me) { return drop(a.removeActorFavorite(me, 1)); }, "POST",
             q({"action", "token"}), q({"user_id", "actor_id"})},
            {"get_continue_watching", [](A &a, qint64 me) { return drop(a.getContinueWatching(me)); }, "GET",
             q({"action", "user_id", "token"}), {}},
            {"get_watch_status", [](A &a, qint64 me) { return drop(a.getWatchStatus(me, 4, 0)); }, "GET",
             q({"action", "user_id", "movie_id", "token"}), {}},
            {"save_watch_status", [](A &a, qint64 me) { return drop(a.saveWatchStatus(me, 1, -3, 5400, 0, "")); }, "POST",
             q({"action", "token"}), q({"user_id", "movie_id", "position", "duration"})},
            {"check_username", [](A &a, qint64) { return drop(a.checkUsername("newname")); }, "GET", q({"action", "username", "token"}), {}},
            {"get_profile", [](A &a, qint64 me) { return drop(a.getProfile(me)); }, "GET", q({"action", "user_id", "token"}), {}},
            {"update_profile", [](A &a, qint64) { return drop(a.updateProfile("بیو", "دمو")); }, "POST", q({"action"}),
             q({"display_name", "bio"})},
            {"change_password", [](A &a, qint64) { return drop(a.changePassword("nivra-demo-2024", "nivra-demo-2024")); }, "POST",
             q({"action", "token"}), q({"current_password", "new_password"})},
            {"set_user_privacy", [](A &a, qint64) { return drop(a.setUserPrivacy(false)); }, "POST", q({"action", "token"}),
             q({"is_private"})},
            {"public_profile", [](A &a, qint64 me) { return drop(a.publicProfile(me)); }, "GET", q({"action", "user_id", "token"}), {}},
            {"public_profile_by_username", [](A &a, qint64) { return drop(a.publicProfileByUsername("sara")); }, "GET",
             q({"action", "username", "token"}), {}},
            {"toggle_follow", [](A &a, qint64 me) { return drop(a.toggleFollow(me, me + 1)); }, "POST", q({"action", "token"}),
             q({"follower_id", "following_id"})},
            {"get_followers", [](A &a, qint64 me) { return drop(a.getFollowers(me)); }, "GET", q({"action", "user_id", "token"}), {}},
            {"get_following", [](A &a, qint64 me) { return drop(a.getFollowing(me)); }, "GET", q({"action", "user_id", "token"}), {}},
            {"search_users", [](A &a, qint64) { return drop(a.searchUsers("sa")); }, "GET", q({"action", "q", "token"}), {}},
            {"get_follow_requests", [](A &a, qint64) { return drop(a.getFollowRequests()); }, "GET", q({"action", "token"}), {}},
            {"accept_follow_request", [](A &a, qint64) { return drop(a.acceptFollowRequest(999999)); }, "POST",
             q({"action", "token"}), q({"follower_id"})},
            {"reject_follow_request", [](A &a, qint64) { return drop(a.rejectFollowRequest(999999)); }, "POST",
             q({"action", "token"}), q({"follower_id"})},
            {"get_user_reels", [](A &a, qint64 me) { return drop(a.getUserReels(me)); }, "GET", q({"action", "user_id", "token"}), {}},
            {"get_user_playlists", [](A &a, qint64 me) { return drop(a.getUserPlaylists(me)); }, "GET",
             q({"action", "user_id", "token"}), {}},
            {"get_user_comments", [](A &a, qint64 me) { return drop(a.getUserComments(me)); }, "GET",
             q({"action", "user_id", "token"}), {}},
            {"get_notifications", [](A &a, qint64 me) { return drop(a.getNotifications(me)); }, "GET",
             q({"action", "user_id", "token"}), {}},
            {"get_unread_notification_count", [](A &a, qint64) { return drop(a.getUnreadNotificationCount()); }, "GET",
             q({"action", "token"}), {}},
            {"mark_notification_read", [](A &a, qint64) { return drop(a.markNotificationRead(1)); }, "POST",
             q({"action", "token"}), q({"id"})},
            {"mark_all_notifications_read", [](A &a, qint64) { return drop(a.markAllNotificationsRead()); }, "POST",
             q({"action", "token"}), {}},
            {"delete_notification", [](A &a, qint64) { return drop(a.deleteNotification(999999)); }, "POST",
             q({"action", "token"}), q({"id"})},
            {"create_request", [](A &a, qint64 me) { return drop(a.createRequest(me, "Dune", "movie", "لطفاً", "2021")); },
             "POST", q({"action", "token"}), q({"user_id", "title", "type", "year", "description"})},
            {"get_playlists", [](A &a, qint64) { return drop(a.getPlaylists()); }, "GET", q({"action", "token"}), {}},
            {"get_playlist", [](A &a, qint64) { return drop(a.getPlaylist(1)); }, "GET", q({"action", "id", "token"}), {}},
            {"get_favorite_playlists", [](A &a, qint64 me) { return drop(a.getFavoritePlaylists(me)); }, "GET",
             q({"action", "user_id", "token"}), {}},
            {"create_playlist", [](A &a, qint64 me) { return drop(a.createPlaylist(me, "شب‌ها", "بیو")); }, "POST",
             q({"action", "token"}), q({"user_id", "name", "bio"})},
            {"update_playlist", [](A &a, qint64) { return drop(a.updatePlaylist(1, "بیو", {}, "نام")); }, "POST",
             q({"action", "token"}), q({"id", "name", "bio"})},
            {"delete_playlist", [](A &a, qint64) { return drop(a.deletePlaylist(999999)); }, "POST", q({"action", "token"}), q({"id"})},
            {"add_to_playlist", [](A &a, qint64 me) { return drop(a.addToPlaylist(1, 3, me)); }, "POST", q({"action", "token"}),
             q({"playlist_id", "movie_id", "user_id"})},
            {"remove_from_playlist", [](A &a, qint64) { return drop(a.removeFromPlaylist(1, 3)); }, "POST",
             q({"action", "token"}), q({"playlist_id", "movie_id"})},
            {"toggle_playlist_like", [](A &a, qint64 me) { return drop(a.togglePlaylistLike(me, 1)); }, "POST",
             q({"action", "token"}), q({"user_id", "playlist_id"})},
            {"get_reels", [](A &a, qint64) { return drop(a.getReels()); }, "GET", q({"action", "token"}), {}},
            {"get_following_reels", [](A &a, qint64) { return drop(a.getFollowingReels()); }, "GET", q({"action", "token"}), {}},
            {"get_saved_reels", [](A &a, qint64) { return drop(a.getSavedReels()); }, "GET", q({"action", "token"}), {}},
            {"get_reel_by_id", [](A &a, qint64) { return drop(a.getReelById(1)); }, "GET", q({"action", "id", "token"}), {}},
            {"update_reel", [](A &a, qint64 me) { return drop(a.updateReel("کپشن", 1, 1, {}, me)); }, "POST", q({"action"}),
             q({"id", "user_id", "caption", "movie_id"})},
            {"delete_reel", [](A &a, qint64) { return drop(a.deleteReel(999999)); }, "POST", q({"action", "token"}), q({"id"})},
            {"record_view", [](A &a, qint64) { return drop(a.recordView(1)); }, "POST", q({"action", "token"}), q({"reel_id"})},
            {"toggle_reel_like", [](A &a, qint64 me) { return drop(a.toggleReelLike(me, 1)); }, "POST", q({"action", "token"}),
             q({"user_id", "reel_id"})},
            {"toggle_reel_save", [](A &a, qint64 me) { return drop(a.toggleReelSave(me, 1)); }, "POST", q({"action", "token"}),
             q({"user_id", "reel_id"})},
            {"get_reel_comments", [](A &a, qint64) { return drop(a.getReelComments(1)); }, "GET", q({"action", "reel_id", "token"}), {}},
            {"get_reel_comment_replies", [](A &a, qint64) { return drop(a.getReelCommentReplies(1)); }, "GET",
             q({"action", "parent_id", "token"}), {}},
            {"add_reel_comment", [](A &a, qint64) { return drop(a.addReelComment(1, "سلام", 2)); }, "POST",
             q({"action", "token"}), q({"reel_id", "text", "parent_id"})},
            {"delete_reel_comment", [](A &a, qint64) { return drop(a.deleteReelComment(999999)); }, "POST",
             q({"action", "token"}), q({"comment_id"})},
            {"pin_reel_comment", [](A &a, qint64) { return drop(a.pinReelComment(1)); }, "POST", q({"action", "token"}),
             q({"comment_id"})},
            {"like_reel_comment", [](A &a, qint64) { return drop(a.likeReelComment(1)); }, "POST", q({"action", "token"}),
             q({"comment_id"})},
        };
        return table;
    }

private Q_SLOTS:
    // Qt Test calls this before each data row too, so a row that deletes, likes or changes
    // something starts from the same data as the others.
    void init()
    {
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
        m_api = std::make_unique<ApiService>(options());
        // Uses the fixture's token directly, without a login request, so the request log holds
        // only what the test itself sends.
        m_api->setToken(m_fx->demoToken());
        m_me = m_fx->server().userId(QStringLiteral("demo"));
        QVERIFY(m_me > 0);
    }

    // The client goes before the server, so that nothing is still using the connection when the
    // server ends.
    void cleanup()
    {
        m_api.reset();
        m_fx.reset();
    }

    // Passes the row's index and not the row itself: an int can travel through a test column as it
    // is, while ActionRow would first have to be made known to Qt's type system.
    void requestShapes_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(rows().at(i).name) << i;
    }

    void requestShapes()
    {
        QFETCH(int, row);
        const ActionRow &r = rows().at(row);
        // Copied before the call, so the checks compare with the token the request was sent with.
        const QString token = *m_api->token();
        const auto result = settle(r.call(*m_api, m_me));
        // Asks only that the call ended. An error from the server is allowed, as for a delete of
        // an unknown id; the status check at the end sorts out the errors that matter.
        QVERIFY(result.done);
        const auto reqs = m_fx->server().requestsFor(QString::fromLatin1(r.name));
        QVERIFY2(!reqs.isEmpty(), r.name);
        const auto &req = reqs.first();
        QCOMPARE(req.method, r.method);
        // Compares names and order, so an extra, missing or moved parameter fails.
        QCOMPARE(req.queryNames(), r.queryNames);
        QCOMPARE(req.formNames(), r.formNames);
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer ") + token.toUtf8());
        // The Authorization header is expected from each row, the query copy only from rows that
        // list it.
        if (r.queryNames.contains(QLatin1String("token")))
            QCOMPARE(req.queryValue(QStringLiteral("token")), token);
        // The server accepted what it was sent (no 400/405/415: names, methods and bodies fit).
        QVERIFY2(req.status != 400 && req.status != 405 && req.status != 415,
                 qPrintable(QStringLiteral("%1 -> %2 %3").arg(QLatin1String(r.name)).arg(req.status).arg(result.apiError)));
    }

    // Checks the values behind the names: limits, defaults and number formats that the table of
    // request shapes cannot show.
    void parameterValues()
    {
        settle(m_api->saveWatchStatus(m_me, 1, -3, 5400, 0, QString()));
        auto save = m_fx->server().requestsFor(QStringLiteral("save_watch_status")).last();
        // The position of -3 must arrive as 0: a negative position is raised to the start and not
        // sent as it is.
        QCOMPARE(save.formValue(QStringLiteral("position")), QStringLiteral("0"));
        settle(m_api->saveWatchStatus(m_me, 4, 30, 60, 41, QStringLiteral("720p")));
        save = m_fx->server().requestsFor(QStringLiteral("save_watch_status")).last();
        // With episode 41 and a quality given, both names join the form at its end. Compare the
        // row in rows(), where 0 and an empty text leave them out.
        QCOMPARE(save.formNames(), q({"user_id", "movie_id", "position", "duration", "episode_id", "quality"}));

        settle(m_api->addComment(m_me, 1, QStringLiteral("بد نبود"), false, 0));
        auto comment = m_fx->server().requestsFor(QStringLiteral("add_comment")).last();
        // A rating of 0 means that none was given, so the field is missing and not sent as 0.
        QVERIFY(!comment.formNames().contains(QLatin1String("rating")));
        QCOMPARE(comment.formValue(QStringLiteral("has_spoiler")), QStringLiteral("0"));
        settle(m_api->addComment(m_me, 1, QStringLiteral("خوب"), true, 4));
        comment = m_fx->server().requestsFor(QStringLiteral("add_comment")).last();
        // The whole number 4 is written with one decimal.
        QCOMPARE(comment.formValue(QStringLiteral("rating")), QStringLiteral("4.0"));

        settle(m_api->searchMovies(QStringLiteral("The"), 5));
        QCOMPARE(m_fx->server().requestsFor(QStringLiteral("search")).last().queryValue(QStringLiteral("q")), QStringLiteral("The"));
        // A search text of spaces gives an empty list without asking the server; the count taken
        // here must still hold after the call.
        const int searches = m_fx->server().requestCount(QStringLiteral("search"));
        QVERIFY(settle(m_api->searchMovies(QStringLiteral("   "), 5)).value->isEmpty());
        QCOMPARE(m_fx->server().requestCount(QStringLiteral("search")), searches);

        settle(m_api->getWatchStatus(m_me, 4, 7));
        QCOMPARE(m_fx->server().requestsFor(QStringLiteral("get_watch_status")).last().queryValue(QStringLiteral("episode_id")),
                 QStringLiteral("7"));
    }

    // The envelope rules against the server's fault switches, on a read and on a write. A read
    // whose transfer failed is tried again; a write the server may have filed is not.
    void faults_data()
    {
        // The enum travels as an int and is cast back in faults().
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("plainLength");
        QTest::addColumn<QString>("expected"); // "" = success; "prefix*" = starts with
        QTest::addColumn<int>("readRequests");
        QTest::addColumn<int>("writeRequests");
        using F = Fault::Answer;
        // The first two rows put stray text around a sound envelope, such as a PHP warning in
        // front. The client has to find the envelope and succeed.
        QTest::newRow("warning prefix") << int(F::WarningPrefix) << 0 << 0 << "" << 1 << 1;
        QTest::newRow("trailing text") << int(F::TrailingText) << 0 << 0 << "" << 1 << 1;
        QTest::newRow("html page") << int(F::HtmlError) << 0 << 0 << "خطای PHP: *" << 1 << 1;
        // Status 200 changes nothing: the HTML body alone marks the answer as a PHP error.
        QTest::newRow("html page 200") << int(F::HtmlError) << 200 << 0 << "خطای PHP: *" << 1 << 1;
        QTest::newRow("empty 200") << int(F::EmptyBody) << 200 << 0
                                   << "سرور پاسخ خالی برگرداند. لطفاً debug.php را اجرا کنید." << 1 << 1;
        QTest::newRow("empty 500") << int(F::EmptyBody) << 500 << 0
                                   << "سرور پاسخ خالی برگرداند (HTTP 500). ممکن است PHP روی سرور نصب نباشد یا مسیر اشتباه باشد." << 1
                                   << 1;
        // The message inside the envelope wins over the bare HTTP status, while the next row shows
        // that a success envelope does not hide a status of 500.
        QTest::newRow("error envelope 404") << int(F::ErrorWith404) << 0 << 0 << "خطای آزمایشی سرور" << 1 << 1;
        QTest::newRow("success envelope 500") << int(F::SuccessWith500) << 0 << 0 << "خطای سرور (HTTP 500)" << 1 << 1;
        // The text is quoted up to 100 characters. A body of 100 is shown whole; one of 150 is cut
        // and gets three dots, which makes 103 characters after the prefix.
        QTest::newRow("plain text 100") << int(F::PlainText) << 0 << 100 << "پاسخ سرور نامعتبر است: *100" << 1 << 1;
        QTest::newRow("plain text 150") << int(F::PlainText) << 0 << 150 << "پاسخ سرور نامعتبر است: *100..." << 1 << 1;
        QTest::newRow("top-level list") << int(F::TopLevelList) << 0 << 0 << "ساختار پاسخ نامعتبر است" << 1 << 1;
        QTest::newRow("latin-1 charset read as declared") << int(F::WrongCharset) << 0 << 0 << "" << 1 << 1;
        // The body arrives but cannot be decoded. The read is repeated as after a failed transfer;
        // the write is not, since the server has already carried it out.
        QTest::newRow("invalid utf-8: a read is tried twice") << int(F::InvalidUtf8) << 0 << 0 << "خطای شبکه: *" << 2 << 1;
        QTest::newRow("dropped connection") << int(F::Disconnect) << 0 << 0 << kConnectionText << 2 << 1;
        QTest::newRow("truncated answer") << int(F::Truncate) << 0 << 0 << kConnectionText << 2 << 1;
    }

    // Applies one fault to a read and to a write, and compares the error text and the number of
    // requests for both. Faults are not cleared at the end because the next row gets a new server.
    void faults()
    {
        QFETCH(int, answer);
        QFETCH(int, httpStatus);
        QFETCH(int, plainLength);
        QFETCH(QString, expected);
        QFETCH(int, readRequests);
        QFETCH(int, writeRequests);
        Fault f;
        f.answer = static_cast<Fault::Answer>(answer);
        f.httpStatus = httpStatus;
        f.plainTextLength = plainLength;
        for (const QString &action : {QStringLiteral("get_sliders"), QStringLiteral("mark_all_notifications_read")}) {
            m_fx->server().setFault(action, f);
            const auto r = action == QLatin1String("get_sliders") ? settle(drop(m_api->getSliders()))
                                                                   : settle(drop(m_api->markAllNotificationsRead()));
            QVERIFY(r.done);
            // Failures have to arrive as API errors with a text for the user; any other kind of
            // exception fails the row.
            QVERIFY2(r.otherError.isEmpty(), qPrintable(r.otherError));
            if (expected.isEmpty()) {
                QVERIFY2(r.apiError.isEmpty(), qPrintable(r.apiError));
            } else if (expected.contains(QLatin1Char('*'))) {
                // Splits the pattern at the star. For the row of 150 characters the text before it
                // is the prefix and the tail is "100...", which selects the length check below; an
                // empty tail leaves the rest of the message free.
                const QString prefix = expected.section(QLatin1Char('*'), 0, 0);
                const QString tail = expected.section(QLatin1Char('*'), 1);
                QVERIFY2(r.apiError.startsWith(prefix), qPrintable(r.apiError));
                if (tail == QLatin1String("100"))
                    QCOMPARE(r.apiError.size(), prefix.size() + 100);
                if (tail == QLatin1String("100..."))
                    QVERIFY(r.apiError.size() == prefix.size() + 103 && r.apiError.endsWith(QLatin1String("...")));
            } else {
                QCOMPARE(r.apiError, expected);
            }
            // Qt itself may resend a request whose reused connection dropped before any answer:
            // a dropped connection counts at least the client's own tries.
            const int requests = action == QLatin1String("get_sliders") ? readRequests : writeRequests;
            if (answer != int(Fault::Answer::Disconnect))
                QCOMPARE(m_fx->server().requestCount(action), requests);
            else
                QVERIFY(m_fx->server().requestCount(action) >= requests);
            // Error texts may be shown to the user, so the session token must not appear in them.
            QVERIFY(!r.apiError.contains(*m_api->token()));
        }
    }

    // An answer that never comes. A read times out, waits the pause and is sent again; a write
    // ran on the server before its answer stalled, so it fails at the first time-out and is
    // never filed a second time.
    void stalledAnswer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("requests");
        QTest::newRow("read") << "get_movies" << 2;
        QTest::newRow("write") << "add_favorite" << 1;
    }
    void stalledAnswer()
    {
        QFETCH(QString, action);
        QFETCH(int, requests);
        FakeClock clock;
        // The client's timers run on the fake clock, while the requests themselves travel over a
        // real local connection. Each step below therefore waits for a real event first and moves
        // the clock afterwards.
        ApiService api(options(&clock));
        api.setToken(m_fx->demoToken());
        Fault f;
        f.stall = true;
        m_fx->server().setFault(action, f);
        QObject context;
        auto out = action == QLatin1String("get_movies") ? startTask(drop(api.getMovies()), &context)
                                                         : startTask(drop(api.addFavorite(m_me, 2)), &context);
        // The request must have reached the server before the clock moves. Time advanced earlier
        // would not count towards a time-out that had not started.
        QTRY_COMPARE(m_fx->server().requestCount(action), 1);
        // Runs out the first time-out of 15 seconds. The write ends here; the read goes on, and
        // needs 15000 + 10 + 15000 = 30010 ms of fake time in all.
        clock.advance(15000);
        if (requests == 2) {
            QTRY_COMPARE(clock.activeTimers(), 1); // the pause between the tries
            // The first time-out must not be reported while a second try is still to come.
            QVERIFY(!out->done);
            // Exactly the retry pause set in options().
            clock.advance(10);
            QTRY_COMPARE(m_fx->server().requestCount(action), 2);
            clock.advance(15000);
        }
        QTRY_VERIFY(out->done);
        QCOMPARE(out->apiError, kTimeoutText);
        // No time-out or pause may stay armed after the task has ended.
        QCOMPARE(clock.activeTimers(), 0);
        // Counted again at the end: for the write this shows that no second request followed the
        // time-out.
        QCOMPARE(m_fx->server().requestCount(action), requests);
    }

    // A port nobody listens on refuses the connection, so the request surely never reached a
    // server: a write is tried again after the pause, like a read.
    void refusedConnectionIsTriedTwice_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("read") << "get_movies";
        QTest::newRow("write") << "add_favorite";
    }
    void refusedConnectionIsTriedTwice()
    {
        QFETCH(QString, action);
        // Listening on port 0 lets the system choose a free port. Closing the socket again leaves
        // a number on which nothing listens, so the connection is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        FakeClock clock;
        // Keeps the fake clock and the short pause, and replaces only the address.
        ApiService::Options o = options(&clock);
        o.server = ServerConfig(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("nivra"));
        ApiService api(o);
        api.setToken(m_fx->demoToken());

        // Stands in for the request log, which stays empty here because no server sees the tries.
        // Created before the task starts.
        TryLog tries(action);
        QObject context;
        auto out = action == QLatin1String("get_movies") ? startTask(drop(api.getMovies()), &context)
                                                         : startTask(drop(api.addFavorite(m_me, 2)), &context);
        // The first failure is logged before the pause begins, so the log line is awaited first
        // and the timer second. Advancing before the timer exists would leave the task waiting for
        // good.
        QTRY_COMPARE(tries.count(), 1);
        QTRY_COMPARE(clock.activeTimers(), 1); // the pause between the tries
        QVERIFY(!out->done);
        clock.advance(10);
        QTRY_VERIFY(out->done);
        QCOMPARE(out->apiError, kConnectionText);
        // Two failed tries for the read and the write alike; a third would raise the count.
        QCOMPARE(tries.count(), 2);
    }

    void signInKeepsTokenAndLogoutClearsIt()
    {
        ApiService api(options());
        const auto user = settle(api.login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        QVERIFY2(user.value, qPrintable(user.apiError));
        QCOMPARE(user.value->value(QStringLiteral("id")).toInteger(), m_me);
        QVERIFY(api.token() && !api.token()->isEmpty());
        // The token kept by the client is the one from the login answer, and the profile request
        // that follows shows that the server accepts it.
        QCOMPARE(api.token(), user.value->value(QStringLiteral("token")).toString());
        QVERIFY(settle(api.getProfile(m_me)).value);

        // A failed login must not sign out the user who is already signed in.
        const auto wrong = settle(api.login(QStringLiteral("demo"), QStringLiteral("nope")));
        QVERIFY(!wrong.apiError.isEmpty());
        QVERIFY(api.token()); // the old session stays

        settle(api.logout());
        QVERIFY(!api.token());
        // The logout request still carried the token, so the client clears its copy only after the
        // request has been built.
        const auto logout = m_fx->server().requestsFor(QStringLiteral("logout")).last();
        QVERIFY(logout.queryNames().contains(QLatin1String("token")));
    }

    void logoutWithServerGoneClearsToken()
    {
        // Built before the fixture is dropped, because options() reads the address from it.
        ApiService api(options());
        api.setToken(QStringLiteral("abc"));
        m_fx.reset();
        const auto r = settle(api.logout());
        // Signing out has to work offline: the failed request is swallowed and the local token is
        // cleared all the same.
        QVERIFY(r.done && r.apiError.isEmpty() && r.otherError.isEmpty());
        QVERIFY(!api.token());
        m_fx = std::make_unique<DevServerFixture>();
    }

    // The PHP message used here is the one that makes the client ask again with an offset. The
    // test covers a fall-back that works, one that fails to the end, and a message that must not
    // start it.
    void notificationsFallback()
    {
        Fault f;
        f.answer = Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("mb_convert_encoding(): Argument #3 must not be empty");
        // The fault applies to one request, so the second try succeeds.
        f.times = 1;
        m_fx->server().setFault(QStringLiteral("get_notifications"), f);
        const auto r = settle(m_api->getNotifications(m_me));
        QVERIFY2(r.value, qPrintable(r.apiError));
        const auto reqs = m_fx->server().requestsFor(QStringLiteral("get_notifications"));
        // The first request fails, the second asks again from offset 1 and succeeds.
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs.at(1).queryNames(), q({"action", "user_id", "offset", "token"}));
        QCOMPARE(reqs.at(1).queryValue(QStringLiteral("offset")), QStringLiteral("1"));

        // Every smaller page failing too: the first failure is raised after 7 more tries.
        m_fx->server().clearRequestLog();
        // With -1 the fault stays in force for all requests: the first one plus 7 further tries
        // make 8.
        f.times = -1;
        m_fx->server().setFault(QStringLiteral("get_notifications"), f);
        const auto all = settle(m_api->getNotifications(m_me));
        // The caller sees the message of the failure, not one about the fall-back.
        QCOMPARE(all.apiError, f.message);
        QCOMPARE(m_fx->server().requestCount(QStringLiteral("get_notifications")), 8);

        // Any other message: no fall-back.
        m_fx->server().clearRequestLog();
        f.message = QStringLiteral("خطای دیگر");
        m_fx->server().setFault(QStringLiteral("get_notifications"), f);
        QCOMPARE(settle(m_api->getNotifications(m_me)).apiError, f.message);
        QCOMPARE(m_fx->server().requestCount(QStringLiteral("get_notifications")), 1);
    }

    void detailsBatchCachesAndIndexesCountries()
    {
        // The hooks translate and normalize country names for the index. They are set before the
        // batch runs, since the index is filled while the details arrive.
        m_api->setCountryHooks(&GenreCountryTranslations::countryToPersian, &GenreCountryTranslations::normalizeKey);
        QList<int> batchSizes;
        // The repeated 10 is dropped before the list is cut, which leaves five ids in chunks of
        // two. The callback receives the titles found in each chunk.
        const auto first = settle(m_api->getMovieDetailsBatch({10, 10, 1, 999999, 2, 3}, 2, [&](const QList<Movie> &ms) {
            batchSizes.append(int(ms.size()));
        }));
        QVERIFY(first.value);
        QList<qint64> ids;
        for (const Movie &m : *first.value)
            ids.append(m.id);
        // The unknown id 999999 is left out without failing the batch, and the others keep the
        // order in which they were asked.
        QCOMPARE(ids, (QList<qint64>{10, 1, 2, 3}));
        QCOMPARE(batchSizes, (QList<int>{2, 1, 1})); // chunks {10,1} {999999,2} {3}
        QCOMPARE(m_fx->server().requestCount(QStringLiteral("get_movie_details")), 5);
        QVERIFY(m_api->cachedDetails(10));
        // A failed title is not cached, so a later batch can ask for it again.
        QVERIFY(!m_api->cachedDetails(999999));

        // Title 10 keeps its country under production_country: it is indexed by the Persian key.
        const Movie ten = *m_api->cachedDetails(10);
        QVERIFY(ten.country && !ten.country->isEmpty());
        // The field may hold several countries, separated by a Latin comma, a Persian comma or a
        // slash; the first is enough for the check.
        const QString firstCountry = ten.country->split(QRegularExpression(QStringLiteral("[,\u060c/]"))).first().trimmed();
        // Translates first and normalizes second, with the same two functions the hooks use. A key
        // built in another way would miss the index entry.
        const QString key = GenreCountryTranslations::normalizeKey(GenreCountryTranslations::countryToPersian(firstCountry));
        QVERIFY(m_api->getMovieIdsForCountry(key).contains(10));

        // Cached titles come first and cost no request; only the missing one is asked again.
        batchSizes.clear();
        const auto second = settle(m_api->getMovieDetailsBatch({999999, 3, 1}, 6, [&](const QList<Movie> &ms) {
            batchSizes.append(int(ms.size()));
        }));
        ids.clear();
        for (const Movie &m : *second.value)
            ids.append(m.id);
        // Both come from the cache in the order asked, 3 before 1, although they were loaded the
        // other way round.
        QCOMPARE(ids, (QList<qint64>{3, 1}));
        // The one title that had to be fetched failed, so there was nothing to report to the
        // callback.
        QVERIFY(batchSizes.isEmpty());
        // Five requests from the first batch and one for 999999.
        QCOMPARE(m_fx->server().requestCount(QStringLiteral("get_movie_details")), 6);
    }

    // Checks that results arrive in the form callers use: typed lists, raw objects, numbers or an
    // error, depending on the call.
    void resultShapes()
    {
        const auto page = settle(m_api->getMoviesPaginated(QStringLiteral("all"), 5, 1));
        QVERIFY2(page.value, qPrintable(page.apiError + page.otherError));
        QCOMPARE(page.value->movies.size(), 5);
        QVERIFY(page.value->data.contains(QStringLiteral("has_more")));

        const auto links = settle(m_api->getMovieLinks(1));
        QVERIFY(links.value && links.value->value(QStringLiteral("links")).isArray());

        // Unlike the batch, which skips an unknown id, the single request reports it as an error.
        const auto missing = settle(m_api->getMovieDetails(999999));
        QVERIFY(!missing.apiError.isEmpty());

        const auto profile = settle(m_api->publicProfileByUsername(QStringLiteral("sara")));
        QVERIFY2(profile.value, qPrintable(profile.apiError));
        QVERIFY(profile.value->contains(QStringLiteral("username")));

        const auto count = settle(m_api->getUnreadNotificationCount(m_me));
        QVERIFY(count.value && *count.value >= 0);

        const auto lenient = settle(m_api->getMovieDetails(10));
        QVERIFY2(lenient.value, qPrintable(lenient.apiError + lenient.otherError));
        // The poster address must be complete, so that it can be loaded without knowing the
        // server.
        QVERIFY(lenient.value->posterUrl.startsWith(QStringLiteral("http")));
    }

    // Follows a reel from upload to edit. The later steps need the id from the first, so a failed
    // upload ends the test.
    void reelUploads()
    {
        TempDir dir;
        const QString video = dir.path(QStringLiteral("clip.mp4"));
        QFile f(video);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(256 * 1024, 'v'));
        // Closing writes the buffered bytes to disk; without it the upload could read a shorter
        // file.
        f.close();
        QList<int> progress;
        // The fields are given in the order in which they are expected in the form. The video
        // entry is a file path and travels as a file part, so it is missing from the form names.
        const auto posted = settle(m_api->saveReel({{QStringLiteral("user_id"), m_me},
                                                    {QStringLiteral("caption"), QStringLiteral("ریل تازه")},
                                                    {QStringLiteral("duration"), 12},
                                                    {QStringLiteral("movie_id"), 1},
                                                    {QStringLiteral("is_published"), QStringLiteral("1")},
                                                    {QStringLiteral("video"), video}},
                                                   [&](int p) { progress.append(p); }));
        QVERIFY2(posted.value, qPrintable(posted.apiError + posted.otherError));
        QVERIFY(posted.value->confirmed());
        // Progress is given in percent and has to end at 100; how many steps come before depends
        // on the transfer.
        QVERIFY(!progress.isEmpty() && progress.last() == 100);
        const auto req = m_fx->server().requestsFor(QStringLiteral("create_reel")).last();
        // The upload has no token in its query, unlike most calls in rows().
        QCOMPARE(req.queryNames(), q({"action"}));
        QCOMPARE(req.formNames(), q({"user_id", "caption", "duration", "movie_id", "is_published"}));
        QCOMPARE(req.formValue(QStringLiteral("is_published")), QStringLiteral("1"));
        QCOMPARE(req.fileParts, q({"video"}));

        // The server refusing the edit is reported, not taken for success.
        const auto refused = settle(m_api->updateReel(QStringLiteral("x"), 1, 999999, {}, m_me));
        QVERIFY2(!refused.apiError.isEmpty() || refused.transportError, "update_reel reported success");
        const auto edited = settle(m_api->updateReel(QStringLiteral("کپشن"), 1, *posted.value->id, {}, m_me));
        // Two conditions: the task gave a value, and that value is true. A returned false would
        // otherwise pass as success.
        QVERIFY2(edited.value && *edited.value, qPrintable(edited.apiError + edited.otherError));
    }
};

// Runs without a GUI, as the tests need just the event loop and the network. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApiServer)
#include "test_api_server.moc"
