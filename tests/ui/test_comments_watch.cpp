// The comments section and the watch page against the dev server: the comment record read
// leniently, the composer's rating and the exact form it posts, one request per double tap,
// the like mark that starts from the server and follows the last wish, delete, the one focus
// scroll, the sort orders, escaped comment text; the watch page's seasons with the cache and
// the selection, the watch page opened by id alone, and the season download plan.
#include "features/title/domain/comment.h"
#include "features/title/domain/watch_seasons.h"
#include "features/title/presentation/comment_composer_state.h"
#include "features/title/presentation/comments_tab_state.h"
#include "features/title/presentation/title_page_state.h"
#include "features/title/presentation/watch_screen_state.h"
#include "presentation/navigation/route_table.h"
#include "title_rig.h"
#include "ui_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Malformed text, or JSON that is not an object, comes back as an empty object and not as a
// failure, so a typo in a literal shows only as default values in the checks that follow.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Copies the matching entries in the order the server logged them. The result is a snapshot:
// requests that arrive later do not appear in it, so callers wait for the answer first and filter
// afterwards.
QList<devserver::LoggedRequest> requestsOf(const QList<devserver::LoggedRequest> &log, const QString &action)
{
    QList<devserver::LoggedRequest> out;
    for (const auto &r : log) {
        if (r.action == action)
            out.append(r);
    }
    return out;
}

// Keeps the posted order and any repeated name, so comparing the result with a list pins the exact
// set of fields and their order, not just their presence.
QStringList fieldNames(const devserver::LoggedRequest &r)
{
    QStringList out;
    for (const auto &p : r.form)
        out << p.first;
    return out;
}

// Returns the first value under the name. The marker tells a field that was not sent from one sent
// empty, and the data rows use the same marker as their expected value.
QString field(const devserver::LoggedRequest &r, const QString &name)
{
    for (const auto &p : r.form) {
        if (p.first == name)
            return p.second;
    }
    return QStringLiteral("<absent>");
}

// Sets only the id, title and series flag; everything else keeps the record's defaults. Id 1 gives
// the title "عنوان 1", so titles differ between ids.
Movie titleRecord(qint64 id, bool series)
{
    Movie m;
    m.id = id;
    m.title = QStringLiteral("عنوان %1").arg(id);
    m.isSeries = series;
    return m;
}

} // namespace

// One server serves all the cases, while each case builds its own rig. Comments and likes changed
// on the server carry over to later cases, so a case that changes sample data has to restore it or
// use data it posted itself.
class TestCommentsWatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

    // Builds a started page with only the ids the caller gives. Callers declare the rig before the
    // page, so the page is destroyed first and does not outlive the services it was opened with.
    std::unique_ptr<TitlePageState> openPage(TitleRig &rig, qint64 id, std::optional<qint64> scrollId = {},
                                             std::optional<qint64> replyId = {})
    {
        // In force from construction through start() and ended on return, so the page carries on
        // without the scope while its load is still running.
        const ScreenContextScope scope(rig.context());
        auto page = std::make_unique<TitlePageState>();
        Movie m = titleRecord(id, false);
        page->setRouteMovie(QVariant::fromValue(m));
        // An absent id skips the setter altogether, which keeps "no target" apart from a target id
        // of 0.
        if (scrollId)
            page->setScrollToCommentId(*scrollId);
        if (replyId)
            page->setHighlightReplyId(*replyId);
        // Comes after the setters, so the movie and both target ids are in place before loading
        // begins.
        page->start();
        return page;
    }
    static bool waitLoaded(TitlePageState *page)
    {
        // The condition is tested before any waiting, so this returns true at once when nothing is
        // loading. It proves a finished load only when called after one has begun, and it does not
        // tell a successful load from a failed one.
        return QTest::qWaitFor([page] { return !page->commentsLoading(); }, 10000);
    }
    // A watch page prefetches the links of the episodes it shows. A test that showed some waits for
    // every one to land, so none of its requests reaches the server while a later test counts its
    // own.
    static bool shownLinksLanded(TitleRig &rig, WatchScreenState &page)
    {
        // The page reports an opened episode through this signal, and its settings map carries the
        // episode id. Listening here is how the ids of the shown rows are collected.
        QSignalSpy picks(&page, &WatchScreenState::linkPickerRequested);
        for (int row = 0; row < page.episodes()->count(); ++row)
            page.openEpisode(row, false);
        QStringList keys;
        for (const QList<QVariant> &pick : std::as_const(picks))
            keys << LinksCache::episodeKey(pick.first().toMap().value(QStringLiteral("episodeId")).toLongLong());
        // The emptiness check matters because all_of over no keys is true: a page that shows no
        // episodes would otherwise pass without waiting for anything. A timeout also returns
        // false, which the callers turn into a failed case.
        return !keys.isEmpty() && QTest::qWaitFor([&] {
            return std::all_of(keys.cbegin(), keys.cend(), [&](const QString &key) { return rig.links->contains(key); });
        }, 10000);
    }

private Q_SLOTS:
    // Runs once before all cases. If the server is not listening, the failed check here makes Qt
    // Test skip the cases, which could not run without it.
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
    }
    // Runs before each case. Faults stay set until cleared, and several cases leave theirs in
    // place, so without this the next case would inherit the refusals. The empty log lets a case
    // count its requests from zero. Sample data is not reset here.
    void init()
    {
        fx->server().clearFaults();
        fx->server().clearRequestLog();
    }

    // --- the record -------------------------------------------------------------------------

    void commentRecord_data()
    {
        // Each row gives raw JSON and the five fields expected from it. The fields no row supplies
        // are checked once for all rows in the test body.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("likes");
        QTest::addColumn<QString>("avatar");
        // The id is accepted as text, and the initial is taken from the name as written, here a
        // lower-case "s".
        QTest::newRow("id as text") << QByteArray(R"({"id":"42","username":"sara"})") << qint64(42) << "sara" << "s" << 0 << "";
        // Text that is no number gives id 0. A missing name becomes "کاربر", and the initial "ک"
        // is the first letter of that default.
        QTest::newRow("id not a number") << QByteArray(R"({"id":"x"})") << qint64(0) << "کاربر" << "ک" << 0 << "";
        // A name that is present but empty stays empty, unlike a missing one, and the initial then
        // falls back to "ن".
        QTest::newRow("empty name, no initial") << QByteArray(R"({"id":3,"username":""})") << qint64(3) << "" << "ن" << 0 << "";
        QTest::newRow("display name") << QByteArray(R"({"id":4,"display_name":"مینا","avatar_initial":"م"})") << qint64(4) << "مینا" << "م" << 0 << "";
        // Both keys are numbers here and "likes" wins, giving 7 and not 9.
        QTest::newRow("integer likes win") << QByteArray(R"({"id":5,"likes":7,"likes_count":9})") << qint64(5) << "کاربر" << "ک" << 7 << "";
        // As text, "likes" ranks below the count, so 9 wins over "7". The next row shows that the
        // text is still used when nothing else is there.
        QTest::newRow("text likes after count") << QByteArray(R"({"id":6,"likes":"7","likes_count":9})") << qint64(6) << "کاربر" << "ک" << 9 << "";
        QTest::newRow("text likes alone") << QByteArray(R"({"id":7,"likes":"7"})") << qint64(7) << "کاربر" << "ک" << 7 << "";
        // Numbers no record can hold read as absent, never as a wrapped value.
        QTest::newRow("id beyond 64 bits") << QByteArray(R"({"id":1e300})") << qint64(0) << "کاربر" << "ک" << 0 << "";
        // The int limit is 2147483647. Cut down to 32 bits, 1e12 would read as -727379968, so the
        // expected 0 shows that the range is checked before the conversion.
        QTest::newRow("likes beyond int") << QByteArray(R"({"id":11,"likes":1e12})") << qint64(11) << "کاربر" << "ک" << 0 << "";
        QTest::newRow("likes count beyond int") << QByteArray(R"({"id":12,"likes_count":"4294967296"})") << qint64(12) << "کاربر" << "ک" << 0 << "";
        // The text "N/A" stands for no picture and must not be turned into an address under the
        // server.
        QTest::newRow("avatar N/A") << QByteArray(R"({"id":8,"avatar":"N/A"})") << qint64(8) << "کاربر" << "ک" << 0 << "";
        // A leading slash resolves against the server's origin, so the api folder "nivra" does not
        // appear in the result.
        QTest::newRow("avatar from origin") << QByteArray(R"({"id":9,"avatar":"/up/a.jpg"})") << qint64(9) << "کاربر" << "ک" << 0
                                             << "http://h:1/up/a.jpg";
        // Without a leading slash the path resolves inside the api folder, so "nivra" comes
        // between the origin and the path.
        QTest::newRow("avatar in api folder") << QByteArray(R"({"id":10,"avatar":"up/a.jpg"})") << qint64(10) << "کاربر" << "ک" << 0
                                               << "http://h:1/nivra/up/a.jpg";
    }
    void commentRecord()
    {
        QFETCH(QByteArray, json);
        const Comment c = Comment::fromMap(QJsonDocument::fromJson(json).object(), ServerConfig(QStringLiteral("http://h:1"), QStringLiteral("nivra")));
        QTEST(c.id, "id");
        QTEST(c.username, "username");
        QTEST(c.initial, "initial");
        QTEST(c.likes, "likes");
        QTEST(c.avatar, "avatar");
        // No row carries a rating, a pin, a spoiler flag or a like mark, so these are the defaults
        // for absent keys.
        QCOMPARE(c.rating, 0.0);
        // The like mark stays unset and not false, which keeps "the server did not say" apart from
        // "not liked".
        QVERIFY(!c.isPinned && !c.hasSpoiler && !c.likedByMe.has_value());
    }
    // Flags arrive in three forms here, the number 1, a JSON true and the text "1", and each must
    // read as set. The deepest reply has a null reply list, which must not break the reading of
    // the levels above it.
    void repliesNestTwoLevelsDown()
    {
        const Comment c = Comment::fromMap(
            obj(R"({"id":1,"is_pinned":1,"is_verified":true,"has_spoiler":"1","is_liked":true,"rating":"4.5",
                    "replies":[{"id":2,"replies":[{"id":3,"text":"deep","replies":null}]}]})"),
            ServerConfig(QStringLiteral("http://h"), QStringLiteral("nivra")));
        QVERIFY(c.isPinned && c.isVerified && c.hasSpoiler);
        QCOMPARE(c.likedByMe, std::optional<bool>(true));
        QCOMPARE(c.rating, 4.5);
        QCOMPARE(c.replies.size(), 1);
        QCOMPARE(c.replies.first().replies.size(), 1);
        QCOMPARE(c.replies.first().replies.first().id, qint64(3));
        QCOMPARE(c.replies.first().replies.first().text, QStringLiteral("deep"));
    }

    // --- rating, sort, text -----------------------------------------------------------------

    void rating_data()
    {
        QTest::addColumn<QList<int>>("criteria");
        QTest::addColumn<int>("overall");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<double>("sent");
        // The overall is the mean rounded to a whole number: 31 / 4 = 7.75 gives 8. It counts half
        // stars, so the summary and the sent rating are 8 / 2 = 4.0.
        QTest::newRow("7 8 8 8") << QList<int>{7, 8, 8, 8} << 8 << "۴٫۰" << 4.0;
        // 30 / 4 is exactly 7.5 and goes up to 8. Rounding down would give 7, which is 3.5 stars.
        QTest::newRow("7 7 8 8 half up") << QList<int>{7, 7, 8, 8} << 8 << "۴٫۰" << 4.0;
        // 1 / 4 = 0.25 rounds to 0, so a single lowest mark leaves the comment without a rating.
        QTest::newRow("1 0 0 0") << QList<int>{1, 0, 0, 0} << 0 << "۰٫۰" << 0.0;
        // 2 / 4 = 0.5 rounds up to 1, the smallest overall above zero, which is half a star.
        QTest::newRow("1 1 0 0") << QList<int>{1, 1, 0, 0} << 1 << "۰٫۵" << 0.5;
    }
    void rating()
    {
        QFETCH(QList<int>, criteria);
        // Reads exactly four values, so a data row with fewer would index past the end of its
        // list.
        const std::array<int, 4> c{criteria[0], criteria[1], criteria[2], criteria[3]};
        QTEST(CommentRating::overall(c), "overall");
        // The summary is built from the rounded overall, not from the raw marks, so the text shown
        // and the number sent cannot differ by a rounding step.
        QTEST(CommentRating::summaryText(CommentRating::overall(c)), "summary");
        QTEST(CommentRating::serverRating(c), "sent");
        // The third star: its right half is two and a half stars, its left half three.
        QCOMPARE(CommentRating::tapValue(2, true), 5);
        // With the star index counted from 0, the right half gives 2 * 2 + 1 = 5 half stars and
        // the left half 2 * 2 + 2 = 6. The right half is the lower one because the row fills from
        // right to left.
        QCOMPARE(CommentRating::tapValue(2, false), 6);
    }
    void sortOrders()
    {
        QList<Comment> list;
        // The values hold ties on purpose: comments 1 and 3 both have 2 likes, and comments 3 and
        // 4 both have a rating of 5.0. The expected orders below therefore also pin what happens
        // to equals.
        for (auto [id, likes, rating] : {std::tuple{1, 2, 3.0}, std::tuple{2, 9, 1.0}, std::tuple{3, 2, 5.0}, std::tuple{4, 5, 5.0}}) {
            Comment c;
            c.id = id;
            c.likes = likes;
            c.rating = rating;
            list << c;
        }
        const auto ids = [](const QList<Comment> &l) {
            QList<qint64> out;
            for (const Comment &c : l)
                out << c.id;
            return out;
        };
        // Newest leaves the given order as it is. The ids go in ascending and come out ascending,
        // so it neither sorts by id nor reverses the list.
        QCOMPARE(ids(CommentSorting::sorted(list, CommentSort::Newest)), (QList<qint64>{1, 2, 3, 4}));
        // Likes run 9, 5, 2, 2. Comments 1 and 3 tie and keep their given order, which an unstable
        // sort would not guarantee.
        QCOMPARE(ids(CommentSorting::sorted(list, CommentSort::MostLiked)), (QList<qint64>{2, 4, 1, 3}));
        // Ratings run 5.0, 5.0, 3.0, 1.0. Comments 3 and 4 tie and stay in the given order,
        // although 4 has more likes: likes do not break a tie here.
        QCOMPARE(ids(CommentSorting::sorted(list, CommentSort::HighestRating)), (QList<qint64>{3, 4, 1, 2}));
        // Labels and hints agree: the rating option speaks of ratings.
        const auto &third = CommentSorting::options().at(2);
        QCOMPARE(third.label, QStringLiteral("بالاترین امتیاز"));
        QVERIFY(third.hint.contains(QStringLiteral("امتیاز")));
    }
    void richTextIsEscaped()
    {
        // One string mixes markup, an ampersand, a Latin and a Persian mention and a hyphenated
        // tag, so escaping and linking are tested on the same pass. Escaping the finished links as
        // well would break the href checks below.
        const QString html = CommentText::richText(QStringLiteral("<b>x</b> & @sara_1 و @مینا #tag-1 end"));
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; ")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<b>x</b>")));
        QVERIFY(html.contains(QStringLiteral("href=\"mention:sara_1\"")));
        QVERIFY(html.contains(QStringLiteral(">@مینا</b></a>")));
        // A tag is set in bold with its hyphen kept as part of it. It gets no link, which the link
        // scan below confirms.
        QVERIFY(html.contains(QStringLiteral("<b>#tag-1</b>")));

        // Laid out as the card lays it out, the two mentions are the text's only links.
        QQmlEngine engine;
        // The text is created without a window. Its implicit size is enough for linkAt(), and the
        // styled text format is the parser whose reading of the markup is being tested.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nText { textFormat: Text.StyledText; font.pixelSize: 20 }", QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text, qPrintable(component.errorString()));
        text->setProperty("text", html);
        const qreal width = text->property("implicitWidth").toReal();
        // No width is set, so the text stays on one line and half its height passes through every
        // word.
        const qreal middle = text->property("implicitHeight").toReal() / 2;
        QSet<QString> links;
        // Steps of 2 pixels are narrower than a letter at a font size of 20, so no mention is
        // stepped over. The set folds the many hits on one link into a single entry.
        for (qreal x = 0; x < width; x += 2) {
            QString link;
            QMetaObject::invokeMethod(text.get(), "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, middle));
            if (!link.isEmpty())
                links.insert(link);
        }
        // A name outside ASCII travels percent-encoded in the link, while the text shown keeps the
        // letters as written.
        const QString mina = QStringLiteral("mention:") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("مینا")));
        QCOMPARE(links, (QSet<QString>{QStringLiteral("mention:sara_1"), mina}));
        // Names come back without the "@" and in order of appearance, with the tag left out.
        QCOMPARE(CommentText::mentions(QStringLiteral("@a b @ج #c")), (QStringList{QStringLiteral("a"), QStringLiteral("ج")}));
    }

    // --- composer ---------------------------------------------------------------------------

    void composerPostsTheFormFields_data()
    {
        QTest::addColumn<QList<int>>("criteria");
        QTest::addColumn<bool>("spoiler");
        QTest::addColumn<QString>("rating");
        // The marks average 7.75, round to 8 and are sent as "4.0": Latin digits and a point,
        // unlike the Persian digits of the summary on screen.
        QTest::newRow("rated") << QList<int>{7, 8, 8, 8} << true << "4.0";
        // The marks round to 0, and then the rating field is left out of the form and not posted
        // as "0.0".
        QTest::newRow("below half a star") << QList<int>{1, 0, 0, 0} << false << "<absent>";
    }
    void composerPostsTheFormFields()
    {
        QFETCH(QList<int>, criteria);
        QFETCH(bool, spoiler);
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        CommentComposerState composer;
        // The composer gets the user id through a function and not as a fixed value. The last
        // argument is the movie id, which is expected back in the form as "3".
        composer.setServices(rig.services->api(), rig.toast.get(), [this] { return std::optional<qint64>(fx->demoUserId()); }, 3);
        // The spaces on both sides must be gone from the posted comment.
        composer.setText(QStringLiteral("  نظر آزمایشی  "));
        for (int i = 0; i < 4; ++i)
            composer.setCriterion(i, criteria[i]);
        composer.setHasSpoiler(spoiler);
        QSignalSpy posted(&composer, &CommentComposerState::posted);
        composer.submit();
        composer.submit(); // a second quick tap sends nothing more
        // wait() notices only signals emitted after it starts. That holds because the server's
        // answer is handled by the event loop, which does not run between submit() and here.
        QVERIFY(posted.wait(10000));
        const auto sent = requestsOf(fx->server().requestLog(), QStringLiteral("add_comment"));
        QCOMPARE(sent.size(), 1);
        QFETCH(QString, rating);
        // These four fields go out with every comment in this order, and the rating is appended
        // last when there is one.
        QStringList expected{QStringLiteral("user_id"), QStringLiteral("movie_id"), QStringLiteral("comment"), QStringLiteral("has_spoiler")};
        if (rating != QLatin1String("<absent>"))
            expected << QStringLiteral("rating");
        QCOMPARE(fieldNames(sent.first()), expected);
        QCOMPARE(field(sent.first(), QStringLiteral("user_id")), QString::number(fx->demoUserId()));
        QCOMPARE(field(sent.first(), QStringLiteral("movie_id")), QStringLiteral("3"));
        QCOMPARE(field(sent.first(), QStringLiteral("comment")), QStringLiteral("نظر آزمایشی"));
        QCOMPARE(field(sent.first(), QStringLiteral("has_spoiler")), spoiler ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(field(sent.first(), QStringLiteral("rating")), rating);
        QCOMPARE(rig.toast->message(), QStringLiteral("نظر شما ثبت شد"));
    }
    void replySendsParentAndTextOnly()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        CommentComposerState composer;
        composer.setServices(rig.services->api(), rig.toast.get(), [this] { return std::optional<qint64>(fx->demoUserId()); }, 1);
        // Setting a parent id is what switches the composer to reply mode, with its own button
        // label and its own server action.
        composer.setParentCommentIdValue(1);
        QVERIFY(composer.replyMode());
        QCOMPARE(composer.sendLabel(), QStringLiteral("ارسال پاسخ"));
        composer.setText(QStringLiteral("پاسخ"));
        // Set on purpose: a reply's form has no spoiler field, so the flag must not reach the
        // server.
        composer.setHasSpoiler(true);
        QSignalSpy posted(&composer, &CommentComposerState::posted);
        composer.submit();
        QVERIFY(posted.wait(10000));
        const auto sent = requestsOf(fx->server().requestLog(), QStringLiteral("reply_comment"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(fieldNames(sent.first()), (QStringList{QStringLiteral("comment_id"), QStringLiteral("text")}));
    }
    void composerSignedOutKeepsItsText()
    {
        // No user id is given to the rig, and the function below returns an empty optional, so the
        // composer sees nobody signed in.
        TitleRig rig(fx->origin(), std::nullopt);
        CommentComposerState composer;
        composer.setServices(rig.services->api(), rig.toast.get(), [] { return std::optional<qint64>(); }, 3);
        // Text made only of spaces counts as empty, which is the state in which there is nothing
        // to send.
        composer.setText(QStringLiteral("   "));
        QVERIFY(!composer.hasText());
        composer.setText(QStringLiteral("متن من"));
        QVERIFY(composer.hasText());
        QSignalSpy close(&composer, &CommentComposerState::closeRequested);
        // The refusal happens inside submit() itself, so the checks below need no wait. The sheet
        // stays open and the text stays, so the user can sign in without losing it.
        composer.submit();
        QCOMPARE(close.size(), 0);
        QCOMPARE(composer.text(), QStringLiteral("متن من"));
        QVERIFY(!composer.submitting());
        QCOMPARE(rig.toast->message(), QStringLiteral("برای ثبت نظر ابتدا وارد حساب خود شوید"));
        QVERIFY(requestsOf(fx->server().requestLog(), QStringLiteral("add_comment")).isEmpty());
    }
    void composerFailureKeepsTheSheet()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        devserver::Fault f;
        // The server answers with an error and the message below, and does not drop the
        // connection, so this covers a refusal by the server.
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("رد شد");
        fx->server().setFault(QStringLiteral("add_comment"), f);
        CommentComposerState composer;
        composer.setServices(rig.services->api(), rig.toast.get(), [this] { return std::optional<qint64>(fx->demoUserId()); }, 3);
        composer.setText(QStringLiteral("متن"));
        QSignalSpy close(&composer, &CommentComposerState::closeRequested);
        composer.submit();
        // Once the flag drops the failure has been handled, and the user can send again. Checking
        // for a close request any earlier would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!composer.submitting(), 10000);
        QCOMPARE(close.size(), 0);
        QCOMPARE(composer.text(), QStringLiteral("متن"));
        QCOMPARE(rig.toast->type(), AppToast::ToastType::Error);
    }

    // --- the tab against the server ---------------------------------------------------------

    void likeFollowsTheServerAndTheLastWish()
    {
        // The case follows one comment through four toggles and a reload. It leaves the server's
        // like as it found it, because other cases open the same title.
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto page = openPage(rig, 1);
        CommentsTabState tab;
        tab.setPageState(page.get());
        QVERIFY(waitLoaded(page.get()));
        CommentThreadModel *model = tab.model();
        QVERIFY(model->rowCount() > 0);
        // The sample thread's root is liked by the demo user on the server.
        const Comment *root = model->commentAt(0);
        QVERIFY(root->isPinned && root->hasSpoiler);
        const QModelIndex at = model->index(0);
        QCOMPARE(model->data(at, CommentThreadModel::LikedRole).toBool(), true);
        // Only a change of this text is checked later, so the case does not depend on the seeded
        // number of likes.
        const QString before = model->data(at, CommentThreadModel::LikesTextRole).toString();
        // Copied out because the reload further down brings in a new list, and the id has to
        // remain usable after that.
        const qint64 id = root->id;

        // Drops the requests made while the page loaded, so the count below covers only the
        // toggles.
        fx->server().clearRequestLog();
        tab.toggleLike(id); // unlike
        // The mark flips before the event loop has run, so this is the local wish shown at once
        // and not the server's answer.
        QCOMPARE(model->data(at, CommentThreadModel::LikedRole).toBool(), false);
        tab.toggleLike(id); // like again while the first is on its way
        tab.toggleLike(id); // and unlike: the last wish
        // Busy covers both the request on its way and any wish still to be sent. The first request
        // leaves the comment unliked, and the last wish is also unliked, so nothing more has to go
        // out.
        QTRY_VERIFY_WITH_TIMEOUT(!tab.likes()->busy(id), 10000);
        QCOMPARE(model->data(at, CommentThreadModel::LikedRole).toBool(), false);
        // One request at a time: one for the first wish; the later two cancel out.
        QCOMPARE(requestsOf(fx->server().requestLog(), QStringLiteral("like_comment")).size(), 1);
        // The like count moves together with the mark, not only the mark itself.
        QVERIFY(model->data(at, CommentThreadModel::LikesTextRole).toString() != before);

        // The server's state is the truth after a reload.
        QSignalSpy changed(page.get(), &TitlePageState::commentsChanged);
        page->reloadComments();
        QVERIFY(waitLoaded(page.get()));
        QTRY_VERIFY(!page->commentsLoading());
        // A fresh index is taken because an index made before the reload need not be valid
        // afterwards.
        QCOMPARE(model->data(model->index(0), CommentThreadModel::LikedRole).toBool(), false);

        // Restore the sample state for the other cases.
        tab.toggleLike(id);
        // The wait is part of the restoring: ending with the request on its way could leave the
        // comment unliked for later cases, or put a late request into their log.
        QTRY_VERIFY_WITH_TIMEOUT(!tab.likes()->busy(id), 10000);
        QCOMPARE(model->data(model->index(0), CommentThreadModel::LikedRole).toBool(), true);
    }
    void likeFailureRestoresTheMark()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto page = openPage(rig, 1);
        CommentsTabState tab;
        tab.setPageState(page.get());
        QVERIFY(waitLoaded(page.get()));
        // Works with whatever mark the second row has, since the checks compare against the values
        // recorded here and not against the seed data.
        const int row = 1;
        const qint64 id = tab.model()->commentAt(row)->id;
        const QModelIndex at = tab.model()->index(row);
        const bool liked = at.data(CommentThreadModel::LikedRole).toBool();
        const QString count = at.data(CommentThreadModel::LikesTextRole).toString();
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("خطا");
        fx->server().setFault(QStringLiteral("like_comment"), f);
        tab.toggleLike(id);
        // The opposite mark is shown first, while the refusal is still to come, which is what
        // makes the return below a real rollback.
        QCOMPARE(at.data(CommentThreadModel::LikedRole).toBool(), !liked);
        QTRY_VERIFY_WITH_TIMEOUT(!tab.likes()->busy(id), 10000);
        // Mark and count both go back to the recorded values. The same index can be used again
        // because a failed like reloads nothing and moves no row.
        QCOMPARE(at.data(CommentThreadModel::LikedRole).toBool(), liked);
        QCOMPARE(at.data(CommentThreadModel::LikesTextRole).toString(), count);
        QCOMPARE(rig.toast->type(), AppToast::ToastType::Error);
    }
    void likeSignedOutShowsTheSignInToast()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        auto page = openPage(rig, 1);
        CommentsTabState tab;
        tab.setPageState(page.get());
        QVERIFY(waitLoaded(page.get()));
        // The page load is dropped from the log, so an empty result below speaks only of the
        // toggle.
        fx->server().clearRequestLog();
        tab.toggleLike(tab.model()->commentAt(0)->id);
        QCOMPARE(rig.toast->message(), QStringLiteral("برای پسندیدن نظر ابتدا وارد حساب خود شوید"));
        QVERIFY(requestsOf(fx->server().requestLog(), QStringLiteral("like_comment")).isEmpty());
        // Nobody signed in: no delete button anywhere.
        for (int r = 0; r < tab.model()->rowCount(); ++r)
            QVERIFY(!tab.model()->index(r).data(CommentThreadModel::OwnRole).toBool());
    }
    void deleteOwnCommentReloads()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        CommentComposerState composer;
        // The case posts its own comment on title 2 and deletes that one, so the seeded comments
        // survive for the other cases.
        composer.setServices(rig.services->api(), rig.toast.get(), [this] { return std::optional<qint64>(fx->demoUserId()); }, 2);
        composer.setText(QStringLiteral("برای حذف"));
        QSignalSpy posted(&composer, &CommentComposerState::posted);
        composer.submit();
        QVERIFY(posted.wait(10000));

        // Opened only after the post has been confirmed, so the first load already contains the
        // new comment.
        auto page = openPage(rig, 2);
        CommentsTabState tab;
        tab.setPageState(page.get());
        QVERIFY(waitLoaded(page.get()));
        // Finds the row by its text, since the id the server gave the comment is not known here.
        // -1 means not found and fails the check that follows.
        const int row = [&] {
            for (int r = 0; r < tab.model()->rowCount(); ++r) {
                if (tab.model()->commentAt(r)->text == QStringLiteral("برای حذف"))
                    return r;
            }
            return -1;
        }();
        QVERIFY(row >= 0);
        // Ownership is what offers the delete button, so a comment posted by the signed-in user
        // has to carry it.
        QVERIFY(tab.model()->index(row).data(CommentThreadModel::OwnRole).toBool());
        const qint64 id = tab.model()->commentAt(row)->id;
        QSignalSpy finished(&tab, &CommentsTabState::deleteFinished);
        tab.deleteComment(id);
        QVERIFY(finished.wait(10000));
        // The second argument of the signal tells whether the delete succeeded.
        QCOMPARE(finished.first().at(1).toBool(), true);
        // Both conditions are needed: the list reloads after the delete, and the row has to be
        // gone once that load is over. rowOf() gives a negative number for an id that is not
        // shown.
        QTRY_VERIFY_WITH_TIMEOUT(!page->commentsLoading() && tab.model()->rowOf(id) < 0, 10000);

        // A refused delete keeps the list and says so.
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("خطا");
        fx->server().setFault(QStringLiteral("delete_comment"), f);
        const qint64 other = tab.model()->commentAt(0)->id;
        // Without clearing, first() would still return the successful delete from above.
        finished.clear();
        tab.deleteComment(other);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(1).toBool(), false);
        QCOMPARE(rig.toast->message(), QStringLiteral("حذف نظر ناموفق بود — دوباره تلاش کنید"));
        QVERIFY(tab.model()->rowOf(other) >= 0);
    }
    void focusOnAReplyOpensItsParentOnce()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        // The 25th comment of the long list, beyond the first page, and its first reply.
        auto probe = openPage(rig, devserver::DevSeed::ManyComments);
        CommentsTabState probeTab;
        probeTab.setPageState(probe.get());
        QVERIFY(waitLoaded(probe.get()));
        QCOMPARE(probeTab.model()->topLevelCount(), 2000);
        // All 2000 top-level comments are held, but only the first page of them is laid out as
        // rows. A target beyond it therefore has to be brought into the shown rows before anything
        // can scroll to it.
        QCOMPARE(probeTab.model()->rowCount(), CommentThreadModel::kPageSize);
        const Comment &parent = probeTab.model()->comments().at(30);
        QVERIFY(!parent.replies.isEmpty());
        const qint64 replyId = parent.replies.first().id;

        auto page = openPage(rig, devserver::DevSeed::ManyComments, std::nullopt, replyId);
        CommentsTabState tab;
        // Connected before the page state is set, so a focus request made as soon as the comments
        // are in cannot be missed.
        QSignalSpy focus(&tab, &CommentsTabState::focusRowRequested);
        tab.setPageState(page.get());
        QVERIFY(waitLoaded(page.get()));
        QCOMPARE(focus.size(), 0); // a reply id is not a top-level comment: nothing scrolls
        const int replyRow = tab.model()->rowOf(replyId);
        Q_UNUSED(replyRow)

        auto page2 = openPage(rig, devserver::DevSeed::ManyComments, parent.id, replyId);
        CommentsTabState tab2;
        // Again created before the page state is set. This page has both targets, the parent to
        // scroll to and the reply to highlight.
        QSignalSpy focus2(&tab2, &CommentsTabState::focusRowRequested);
        tab2.setPageState(page2.get());
        QVERIFY(waitLoaded(page2.get()));
        QCOMPARE(focus2.size(), 1);
        // The signal carries the parent's row first and the reply's row second.
        const int row = focus2.first().first().toInt();
        QCOMPARE(tab2.model()->commentAt(row)->id, parent.id);
        // Its replies are open with the reply highlighted, and the view is told the reply's row
        // so that it glides far enough to show it.
        const int reply = tab2.model()->rowOf(replyId);
        // The reply is the first one under its parent, so with the thread open it sits exactly one
        // row below.
        QCOMPARE(reply, row + 1);
        QCOMPARE(focus2.first().at(1).toInt(), reply);
        QVERIFY(tab2.model()->index(reply).data(CommentThreadModel::HighlightedRole).toBool());
        // A later reload does not scroll again.
        page2->reloadComments();
        QVERIFY(waitLoaded(page2.get()));
        QTRY_VERIFY(tab2.model()->rowCount() > 0);
        // Still the single request from the first load: the target is used up once reached, so a
        // reload does not pull the reader back to it.
        QCOMPARE(focus2.size(), 1);
    }
    void sortChangesTheShownOrder()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto page = openPage(rig, devserver::DevSeed::ManyComments);
        CommentsTabState tab;
        tab.setPageState(page.get());
        QVERIFY(waitLoaded(page.get()));
        // Sorting works on the comments already loaded, so the new order can be read right away
        // without waiting for the server.
        tab.setSortIndex(1);
        QCOMPARE(tab.sortLabel(), QStringLiteral("محبوب‌ترین"));
        // Starts at the largest int so that the first comment passes. The comparison allows equal
        // neighbours, since many comments may share a like count.
        int last = INT_MAX;
        for (const Comment &c : tab.model()->comments()) {
            QVERIFY(c.likes <= last);
            last = c.likes;
        }
        tab.setSortIndex(2);
        // Far above any rating in use, for the same reason as the starting value of the likes.
        double lastRating = 1e9;
        for (const Comment &c : tab.model()->comments()) {
            QVERIFY(c.rating <= lastRating);
            lastRating = c.rating;
        }
    }

    // --- watch page -------------------------------------------------------------------------

    void seasonReading()
    {
        // The input mixes forms on purpose: season and id as text, the episode number as a number,
        // an empty title, and a second season with no number and null episodes. That second season
        // is kept in the list and not dropped.
        const auto seasons = WatchSeasons::parseSeasons(obj(R"({"seasons":[{"season":"2","episodes":[{"id":"7","number":3,"title":""}]},{"episodes":null}]})"));
        QCOMPARE(seasons.size(), 2);
        QCOMPARE(WatchSeasons::seasonLabel(seasons[0]), QStringLiteral("فصل ۲"));
        // A season without a number still gets a label, with "?" where the number would be, so it
        // can be chosen.
        QCOMPARE(WatchSeasons::seasonLabel(seasons[1]), QStringLiteral("فصل ?"));
        QVERIFY(WatchSeasons::episodesOf(seasons[1]).isEmpty());
        const QJsonObject ep = WatchSeasons::episodesOf(seasons[0]).first();
        QCOMPARE(WatchSeasons::episodeId(ep), qint64(7));
        const auto texts = WatchSeasons::episodeTexts(ep);
        QCOMPARE(texts.number, QStringLiteral("۳"));
        // An empty title is replaced by one made from the episode number, 3 here. With no number
        // either, the title ends in "?", as checked below.
        QCOMPARE(texts.title, QStringLiteral("قسمت ۳"));
        // With no duration the runtime is empty, so no "0 minutes" is shown. A duration given as
        // text is still read as minutes.
        QCOMPARE(texts.runtime, QString());
        QCOMPARE(WatchSeasons::episodeTexts(obj(R"({"duration":"45"})")).runtime, QStringLiteral("۴۵ دقیقه"));
        QCOMPARE(WatchSeasons::episodeTexts(obj(R"({"title":""})")).title, QStringLiteral("قسمت ?"));
        const auto pick = WatchSeasons::pickFor(QStringLiteral("سریال"), seasons[0], ep);
        // The label for the player and downloads uses Latin digits, while the season and episode
        // texts on screen use Persian ones.
        QCOMPARE(pick.label, QStringLiteral("سریال فصل 2 قسمت 3"));
        QCOMPARE(pick.seasonNumber, 2);
        QCOMPARE(pick.episodeNumber, 3);
        // A "seasons" value that is not a list reads as no seasons at all.
        QVERIFY(WatchSeasons::parseSeasons(obj(R"({"seasons":7})")).isEmpty());
    }
    void watchPageSeasonsCacheAndPicker()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        // The cache is shared by all watch pages in the process. With entries left by an earlier
        // case the page could open from the cache, and the loading check below would fail.
        WatchSeasons::episodesCache().clear();
        Movie m = titleRecord(devserver::DevSeed::MultiSeason, true);
        const ScreenContextScope scope(rig.context());
        // Held by pointer so that the page can be destroyed halfway through, which makes the
        // second page a true reopen.
        auto first = std::make_unique<WatchScreenState>();
        first->setMovieValue(QVariant::fromValue(m));
        // Called by hand because no QML engine creates the page here. It starts the load, so the
        // movie has to be set before it.
        first->componentComplete();
        QVERIFY(first->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!first->loading(), 10000);
        QCOMPARE(first->seasonLabels().size(), 3);
        QVERIFY(first->episodes()->count() > 0);
        // The index counts from 0, so index 2 is the third season and the settings below carry
        // season number 3.
        first->selectSeason(2);
        QCOMPARE(first->selectedSeason(), 2);
        QSignalSpy picker(first.get(), &WatchScreenState::linkPickerRequested);
        first->openEpisode(0, false);
        QCOMPARE(picker.size(), 1);
        const QVariantMap settings = picker.first().first().toMap();
        QCOMPARE(settings.value(QStringLiteral("seasonNumber")).toInt(), 3);
        QCOMPARE(settings.value(QStringLiteral("episodeNumber")).toInt(), 1);
        QVERIFY(settings.value(QStringLiteral("episodeId")).toLongLong() > 0);
        first.reset();

        // A reopen shows the cache at once with the first season selected.
        fx->server().clearRequestLog();
        WatchScreenState again;
        again.setMovieValue(QVariant::fromValue(m));
        again.componentComplete();
        // Checked before the event loop runs, so the seasons can only have come from the cache and
        // not from a quick answer.
        QVERIFY(!again.loading());
        QCOMPARE(again.seasonLabels().size(), 3);
        // The first page was left on index 2. The reopened page starts at 0, so the cache keeps
        // the seasons but not the selection.
        QCOMPARE(again.selectedSeason(), 0);
        // The refresh behind it asks once more.
        QTRY_VERIFY_WITH_TIMEOUT(!requestsOf(fx->server().requestLog(), QStringLiteral("get_movie_episodes")).isEmpty(), 10000);
        QVERIFY(shownLinksLanded(rig, again));

        // A shorter list clamps the selection.
        again.selectSeason(2);
        // Choosing another season shows other episodes and starts their prefetch, so the wait is
        // repeated for this season.
        QVERIFY(shownLinksLanded(rig, again));
        // Index 2 with only one season left becomes 0, the last valid index. Likewise 5 with three
        // seasons becomes 2.
        QCOMPARE(WatchSeasons::clampSeason(2, 1), 0);
        QCOMPARE(WatchSeasons::clampSeason(5, 3), 2);
    }
    // "/watch" by id alone (an app link, a tool): the title's details first, then the seasons or
    // the single title's card; a failed load shows its error with a retry that recovers.
    void watchPageByIdLoadsTheTitle_data()
    {
        // An empty title in a row means that the details must be fetched. A filled one means that
        // the argument is complete and must be shown as it is.
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("series");
        QTest::addColumn<QString>("title");
        QTest::addRow("series id") << QVariant(qint64(devserver::DevSeed::MultiSeason)) << true << QString();
        QTest::addRow("film id") << QVariant(qint64(devserver::DevSeed::LatinMovie)) << false << QString();
        QTest::addRow("map with only an id")
            << QVariant(QVariantMap{{QStringLiteral("id"), devserver::DevSeed::MultiSeason}}) << true << QString();
        // A full map keeps drawing at once, without asking for the details.
        QTest::addRow("full map") << QVariant(QVariantMap{{QStringLiteral("id"), devserver::DevSeed::LatinMovie},
                                                          {QStringLiteral("title"), QStringLiteral("نقشه")}})
                                  << false << QStringLiteral("نقشه");
    }
    void watchPageByIdLoadsTheTitle()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, series);
        QFETCH(QString, title);
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        WatchSeasons::episodesCache().clear();
        // The argument goes through the real route, so the case also covers how the route decides
        // between handing over a record and handing over an id.
        const auto screen = RouteTable::build(QStringLiteral("/watch"), argument);
        QVERIFY(screen);
        const ScreenContextScope scope(rig.context());
        WatchScreenState page;
        // Only the properties the route actually set are passed on, as the screen itself would
        // receive them.
        if (screen->properties.contains(QStringLiteral("movie")))
            page.setMovieValue(screen->properties.value(QStringLiteral("movie")));
        if (screen->properties.contains(QStringLiteral("movieId")))
            page.setMovieIdValue(screen->properties.value(QStringLiteral("movieId")));
        page.componentComplete();
        // This branch ends before the event loop runs, so the title and the finished state come
        // from the argument alone.
        if (!title.isEmpty()) {
            QVERIFY(!page.titlePending());
            QCOMPARE(page.title(), title);
            QVERIFY(!page.loading());
            QVERIFY(requestsOf(fx->server().requestLog(), QStringLiteral("get_movie_details")).isEmpty());
            return;
        }
        // Until the details arrive the page has no title to show and counts as loading, so it does
        // not appear as an empty film.
        QVERIFY(page.titlePending());
        QVERIFY(page.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QVERIFY2(page.error().isEmpty(), qPrintable(page.error()));
        QVERIFY(!page.titlePending());
        QVERIFY(!page.title().isEmpty());
        QCOMPARE(page.isSeries(), series);
        // One request is enough even though a series goes on to fetch its seasons: the second step
        // uses the details already loaded.
        QCOMPARE(requestsOf(fx->server().requestLog(), QStringLiteral("get_movie_details")).size(), 1);
        if (series) {
            QCOMPARE(page.seasonLabels().size(), 3);
            QVERIFY(page.episodes()->count() > 0);
            // The player map carries the loaded title, not an empty record.
            QSignalSpy picker(&page, &WatchScreenState::linkPickerRequested);
            page.openEpisode(0, false);
            QCOMPARE(picker.size(), 1);
            QCOMPARE(picker.first().first().toMap().value(QStringLiteral("movie")).value<Movie>().title, page.title());
            QVERIFY(shownLinksLanded(rig, page));
        } else {
            // A film has no seasons, so the load ends after the details and the episodes are not
            // asked for.
            QVERIFY(page.seasonLabels().isEmpty());
            QVERIFY(requestsOf(fx->server().requestLog(), QStringLiteral("get_movie_episodes")).isEmpty());
        }
    }
    void watchPageByIdFailureAndRetry()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        // Seasons cached by an earlier case must not stand in for the load that is meant to fail
        // here.
        WatchSeasons::episodesCache().clear();
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("عنوان پیدا نشد");
        fx->server().setFault(QStringLiteral("get_movie_details"), f);
        const ScreenContextScope scope(rig.context());
        WatchScreenState page;
        page.setMovieIdValue(qint64(devserver::DevSeed::MultiSeason));
        page.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        // The server's own message is shown to the user, not a general text.
        QCOMPARE(page.error(), QStringLiteral("عنوان پیدا نشد"));
        // The title is still missing after the failure, so a retry has to start again from the
        // details and not from the seasons.
        QVERIFY(page.titlePending());
        QVERIFY(page.canRetry());
        QVERIFY(requestsOf(fx->server().requestLog(), QStringLiteral("get_movie_episodes")).isEmpty());

        fx->server().clearFaults();
        page.retry();
        QVERIFY(page.loading());
        // The retry runs both steps, details and then seasons, so the end of loading is awaited
        // together with the first episodes.
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.episodes()->count() > 0, 10000);
        QVERIFY(page.error().isEmpty());
        QVERIFY(page.isSeries());
        QVERIFY(shownLinksLanded(rig, page));

        // Neither a record nor an id: the unavailable text, no retry, no request.
        fx->server().clearRequestLog();
        WatchScreenState empty;
        // Id 0 counts as no id. The page settles at once with nothing to load, and a retry is not
        // offered because it could not change the outcome.
        empty.setMovieIdValue(0);
        empty.componentComplete();
        QVERIFY(!empty.loading());
        QCOMPARE(empty.error(), QStringLiteral("این عنوان در دسترس نیست"));
        QVERIFY(!empty.canRetry());
        QVERIFY(fx->server().requestLog().isEmpty());
    }
    void seasonDownloadPlan()
    {
        // Builds one link record. The type is empty by default, which counts as downloadable,
        // while the type "watch" marks a link that can only be streamed.
        const auto link = [](const char *quality, const char *type = "") {
            return QJsonObject{{QStringLiteral("url"), QStringLiteral("/media/e.mp4?q=%1").arg(QLatin1String(quality))},
                               {QStringLiteral("quality"), QString::fromLatin1(quality)},
                               {QStringLiteral("type"), QString::fromLatin1(type)}};
        };
        // The episodes are given out of order and the last one has no number, so the sorted result
        // cannot come from the input order.
        const QList<QJsonObject> episodes{obj(R"({"id":3,"episode_number":3})"), obj(R"({"id":1,"episode_number":1})"),
                                          obj(R"({"id":2,"episode_number":2})"), obj(R"({"id":4})")};
        QHash<qint64, QJsonObject> answers;
        // The quality has a trailing space on purpose. It must count as the same quality as
        // "1080p", or the count of 2 further down would be 1.
        answers.insert(1, {{QStringLiteral("links"), QJsonArray{link("1080p "), link("720p")}}});
        answers.insert(2, {{QStringLiteral("links"), QJsonArray{link("1080p", "watch")}}});
        // This episode has no 1080p link, so asking for that quality has to fall back to the
        // nearest one it does have.
        answers.insert(3, {{QStringLiteral("links"), QJsonArray{link("480p"), link("720p")}}});
        answers.insert(4, {{QStringLiteral("links"), QJsonArray{link("1080p")}}});
        const auto entries = SeasonDownload::entries(episodes, answers);
        // The watch-only episode is left out; the one without a number comes first.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].episodeId, qint64(4));
        QCOMPARE(entries[1].episodeId, qint64(1));
        QCOMPARE(entries[2].episodeId, qint64(3));
        const QString category = SeasonDownload::categories(entries).first();
        const auto qualities = SeasonDownload::qualitiesOf(entries, category);
        QCOMPARE(qualities.first().quality, QStringLiteral("1080p"));
        // Episodes 4 and 1 have this quality and episode 3 does not, so the count is 2 of the 3
        // entries.
        QCOMPARE(qualities.first().count, 2);
        const auto choices = SeasonDownload::choose(entries, category, QStringLiteral("1080p"));
        // Every entry gets a choice. Missing the wanted quality lowers the choice for that episode
        // but does not drop it.
        QCOMPARE(choices.size(), 3);
        QVERIFY(choices[0].exact && choices[1].exact);
        QVERIFY(!choices[2].exact);
        // Between 480p and 720p, the latter is nearer to 1080p and is taken.
        QCOMPARE(choices[2].link.value(QStringLiteral("quality")).toString(), QStringLiteral("720p"));
        // The arguments are the number started and the number with the exact quality. With 3 and
        // 2, one episode was replaced by a near match, so the note is added; with 10 and 10 it is
        // left out.
        QCOMPARE(SeasonDownload::startedText(3, 2), QStringLiteral("دانلود ۳ قسمت از این فصل شروع شد (کیفیت برخی قسمت‌ها: نزدیک‌ترین موجود)"));
        QCOMPARE(SeasonDownload::startedText(10, 10), QStringLiteral("دانلود ۱۰ قسمت از این فصل شروع شد"));
        // An empty season number leaves its place blank, hence the two spaces in the expected
        // title.
        QCOMPARE(SeasonDownload::downloadTitle(QStringLiteral("S"), QString(), entries[1]), QStringLiteral("S فصل  قسمت 1"));
    }
    void seasonDownloadStartsRows()
    {
        if (!fx->hasSampleMedia())
            QSKIP("no sample clips");
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        // Runs the coroutine to its end before going on, so the download manager is ready before
        // the page can start anything with it.
        QCoro::waitFor(rig.services->downloadManager()->init());
        WatchSeasons::episodesCache().clear();
        const ScreenContextScope scope(rig.context());
        WatchScreenState page;
        page.setMovieValue(QVariant::fromValue(titleRecord(devserver::DevSeed::MultiSeason, true)));
        // Cleared before the load begins, because the link prefetch starts as soon as the episodes
        // are shown and must be part of the count below.
        fx->server().clearRequestLog();
        page.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.episodes()->count() > 0, 10000);
        QSignalSpy sheet(&page, &WatchScreenState::seasonSheetRequested);
        page.downloadSeason();
        // Cached links answer at once, so the sheet may already be asked for.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.size(), 1, 15000);
        // The download shares the requests of the links prefetch the page started as it showed
        // the episodes: the server is asked once per episode.
        const auto linkRequests = [this] { return fx->server().requestCount(QStringLiteral("get_episode_links")); };
        // Five episodes are shown, so five requests cover both the prefetch and the season
        // download. Separate requests for the two would give up to ten.
        QCOMPARE(linkRequests(), 5);
        QVERIFY(!page.sheetCategories().isEmpty());
        QVERIFY(!page.sheetQuality().isEmpty());
        QSignalSpy started(&page, &WatchScreenState::seasonDownloadsStarted);
        page.startSeasonDownload();
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 20000);
        const int count = started.first().first().toInt();
        QCOMPARE(count, 5); // the first season's five episodes, each with a link of the chosen quality
        // The text has no note on quality, so all five episodes were found in exactly the chosen
        // one.
        QCOMPARE(rig.toast->message(), QStringLiteral("دانلود ۵ قسمت از این فصل شروع شد"));
        // Every counted download has its row, titled by season and episode, with a file name
        // that keeps to the download folder.
        const QVariantList rows = rig.services->downloadDatabase()->getAllDownloads();
        // The number reported to the user has to match the rows stored, so an episode that was
        // counted without being saved would show up here.
        QCOMPARE(rows.size(), count);
        for (const QVariant &v : rows) {
            const QVariantMap row = v.toMap();
            QVERIFY2(row.value(QStringLiteral("title")).toString().contains(QStringLiteral(" فصل ")), qPrintable(row.value(QStringLiteral("title")).toString()));
            const QString path = row.value(QStringLiteral("file_path")).toString();
            // A path with ".." could lead out of the download folder, so no part of a title may
            // put one into the file name.
            QVERIFY2(!path.contains(QStringLiteral("..")), qPrintable(path));
        }
        // Starting again counts nothing new as started twice: rows that run are left alone.
        started.clear();
        page.startSeasonDownload();
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 20000);
        const int again = started.first().first().toInt();
        QVERIFY(again <= count);
        // When nothing new was started, the user is told that the episodes are already downloading
        // or downloaded, in place of a message about 0 episodes.
        if (again == 0)
            QCOMPARE(rig.toast->message(), QStringLiteral("قسمت‌های این فصل در حال دانلود یا دانلود شده‌اند"));
        // Starting the downloads asked for no links again.
        QCOMPARE(linkRequests(), 5);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included below the class. Without it the meta-object would be missing at link
// time.
QTEST_MAIN(TestCommentsWatch)
#include "test_comments_watch.moc"
