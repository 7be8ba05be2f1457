// The reel comments sheet against the dev server, signed in as the demo user (id 1), who owns
// the reels made here: loading, posting, replies, likes, pins, deletes and the highlight.
#include "data/api/error_messages.h"
#include "data/api/server_config.h"
#include "features/reels/domain/reel_comments.h"
#include "features/reels/presentation/reel_comments_state.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/shell/screen_context.h"
#include "fake_clock.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Runs the comments sheet in a QML window and checks the rows its state exposes, the requests the
// dev server counted and the signals the state sends. init() signs a fresh app in for each test;
// the test then seeds a reel and its comments straight into the server and opens the sheet through
// open() or openLoaded(). Checks made right after an action see the local change, and those made
// after sent or settled see what the server's answer left of it. Faults are set per server action,
// before the request they should hit.
class TestReelComments : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    // Built from the state of app, so it is made after app in init() and released before it in
    // cleanup().
    std::unique_ptr<ScreenContextScope> scope;
    // One clock serves the whole run and is not set back between tests, so a test should move it
    // by steps and not count on an absolute time.
    FakeClock clock;

    // Works between init() and cleanup() alone, since app is null outside them.
    devserver::DevServer &server() const { return app->server(); }
    // Counts from the clearRequestLog() in init(), so the requests of the sign-in are left out but
    // the sheet's own first load is in.
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }

    qint64 newReel() const { return server().seed().addReel({1, 0, QStringLiteral("ریل نظرها"), {}, {}, true}); }
    // User 2, the default author, is not the signed-in user; postedReplyExpandsParent also relies
    // on this user's handle being sara. With parent 0 the comment is top-level, otherwise it is a
    // reply to that comment.
    qint64 comment(qint64 reel, const QString &text, qint64 user = 2, qint64 parent = 0, bool pinned = false) const
    {
        return server().seed().addReelComment({reel, user, text, parent, pinned});
    }

    // The scene owns the window, while sheet and state are plain pointers into it. Both stay null
    // when the QML did not load, and state dies once the sheet is closed, so a test that closes
    // the sheet has to watch it through a QPointer.
    struct Sheet
    {
        std::unique_ptr<QmlScene> scene;
        QObject *sheet = nullptr;
        ReelCommentsState *state = nullptr;
    };
    // Shows the sheet and returns without waiting for the comments, so a test can still attach
    // spies before the load ends. The three ids are written into the QML source as numbers; 0 for
    // highlight or expand stands for no such comment.
    std::unique_ptr<Sheet> open(qint64 reel, qint64 highlight = 0, qint64 expand = 0)
    {
        auto s = std::make_unique<Sheet>();
        const QByteArray source = QStringLiteral("import QtQuick\nimport Nivra\nItem {\n"
                                                 "  ReelCommentsSheet { id: sheet; objectName: \"sheetUnderTest\"; reelId: %1; highlightCommentId: %2; expandParentId: %3 }\n}\n")
                                      .arg(reel)
                                      .arg(highlight)
                                      .arg(expand)
                                      .toUtf8();
        s->scene = std::make_unique<QmlScene>(source, QSize(1280, 800), QUrl(QStringLiteral("qrc:/sheet-test.qml")), QColor(Qt::black));
        // Without a root there is no sheet to look up, so the errors are printed and sheet and
        // state stay null.
        if (!s->scene->root()) {
            qWarning() << s->scene->errors;
            return s;
        }
        s->sheet = findObject(s->scene->root(), QStringLiteral("sheetUnderTest"));
        s->state = s->sheet ? s->sheet->property("commentsState").value<ReelCommentsState *>() : nullptr;
        // The fake clock goes in before openSheet is called, so the time of a highlight is
        // measured on it from the start.
        if (s->state)
            s->state->setClock(&clock);
        if (!QTest::qWaitForWindowExposed(s->scene->view.get()))
            qWarning() << "the sheet was not shown";
        // Opened once its window is there, as a screen opens it.
        QMetaObject::invokeMethod(s->sheet, "openSheet", Q_ARG(QVariant, QVariant()));
        return s;
    }
    // Like open(), but returns when the first load has ended, whether it worked or failed. The
    // wait stops as soon as loading() is false, so it relies on openSheet having raised that flag
    // already. A timeout is just a warning here; the test's own checks then decide.
    std::unique_ptr<Sheet> openLoaded(qint64 reel, qint64 highlight = 0, qint64 expand = 0)
    {
        auto s = open(reel, highlight, expand);
        if (s->state && !QTest::qWaitFor([&] { return !s->state->loading(); }))
            qWarning() << "the comments did not load";
        return s;
    }
    // Finds the row by comment id, whatever its place in the list. An id that is not there gives
    // an empty map, whose values read as false, 0 or empty text, so a check for one of those also
    // holds for a missing row.
    static QVariantMap row(ReelCommentsState *s, qint64 id)
    {
        const int at = s->rows()->rowOf(id);
        return at < 0 ? QVariantMap() : rowMap(s->rows(), at);
    }
    // The flags come back in the order of the ids passed in, not in list order, so an expected
    // list such as {true, false} keeps its meaning when pinning moves a row.
    static QList<bool> pins(ReelCommentsState *s, const QList<qint64> &ids)
    {
        QList<bool> out;
        for (qint64 id : ids)
            out.append(row(s, id).value(QStringLiteral("pinned")).toBool());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        scope = std::make_unique<ScreenContextScope>(ScreenContext::of(app->state()));
        // Signing in sends requests of its own; clearing the log after it lets the tests compare
        // exact counts.
        server().clearRequestLog();
        // The toast is one object for the whole run, and an error left by an earlier test would
        // upset closingDropsPendingPost, which reads its message.
        AppToast::instance()->dismiss();
    }
    void cleanup()
    {
        RootNavigator::instance()->pop();
        scope.reset();
        app.reset();
    }

    // How a comment reads: flags as true, 1 or "1", counts as numbers or text, a like that never
    // goes below 0, names with their fallbacks.
    void readingAComment_data()
    {
        QTest::addColumn<QJsonObject>("comment");
        QTest::addColumn<bool>("canPin");
        QTest::addColumn<bool>("canDelete");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("flags as 1") << QJsonObject{{"id", 4}, {"can_pin", 1}, {"can_delete", 1}, {"is_liked", 1}, {"username", "sara"}}
                                    << true << true << true << QStringLiteral("sara") << QStringLiteral("s");
        // The text "0" has to read as false although it is not empty, and an id sent as text is
        // accepted as long as it is a number.
        QTest::newRow("flags as text") << QJsonObject{{"id", "4"}, {"can_pin", "1"}, {"can_delete", "0"}, {"is_liked", "true"}, {"display_name", "مریم"}}
                                       << true << false << true << QStringLiteral("مریم") << QStringLiteral("م");
        // Absent flags read as false. The name falls back to the general word for a user, yet the
        // initial is the avatar_initial sent with the comment, not the first letter of that
        // fallback.
        QTest::newRow("no name") << QJsonObject{{"id", 4}, {"can_pin", false}, {"avatar_initial", "ع"}}
                                 << false << false << false << QStringLiteral("کاربر") << QStringLiteral("ع");
    }
    void readingAComment()
    {
        QFETCH(QJsonObject, comment);
        QFETCH(bool, canPin);
        QFETCH(bool, canDelete);
        QFETCH(bool, liked);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        const auto v = ReelComments::view(comment, ServerConfig::fromEnvironment());
        QVERIFY(v);
        QCOMPARE(v->canPin, canPin);
        QCOMPARE(v->canDelete, canDelete);
        QCOMPARE(v->liked, liked);
        QCOMPARE(v->name, name);
        QCOMPARE(v->initial, initial);
        // An id that is not a number gives no view at all, so such a comment cannot become a row.
        QVERIFY(!ReelComments::view(QJsonObject{{"id", "x"}}, ServerConfig::fromEnvironment()));

        // An unlike at 0 stays at 0; a missing reply count ends at 0 after a delete.
        QJsonObject at0{{"id", 1}, {"is_liked", 1}, {"likes_count", 0}};
        // Changes the object in place: liked turns to false, and 0 - 1 is held at 0.
        ReelComments::toggleLike(at0);
        QCOMPARE(at0.value(QStringLiteral("likes_count")).toInteger(), qint64(0));
        QCOMPARE(at0.value(QStringLiteral("is_liked")).toBool(), false);
        ReelComments::Thread thread;
        thread.setComments({QJsonObject{{"id", 1}}});
        thread.remove(9, true, 1);
        // A missing key would read as 0 here too, so what this rules out is a count of -1.
        QCOMPARE(thread.comment(1)->value(QStringLiteral("replies_count")).toInteger(), qint64(0));
    }

    // A reel without comments and a first load that fails both show the empty text.
    void emptyAndFailedLoad()
    {
        const qint64 reel = newReel();
        {
            // The inner block destroys this first sheet before the second one opens on the same
            // reel.
            auto s = openLoaded(reel);
            QVERIFY(s->state->empty());
            QCOMPARE(requests("get_reel_comments"), 1);
        }
        // With a comment on the reel, an empty list below can come from the failed load alone.
        comment(reel, QStringLiteral("سلام"));
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        server().setFault(QStringLiteral("get_reel_comments"), down);
        auto s = openLoaded(reel);
        QVERIFY(s->state->empty());
        auto *empty = findObject(s->scene->view->contentItem(), QStringLiteral("reelCommentsEmpty"));
        QVERIFY(empty && empty->property("visible").toBool());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("هنوز کامنتی ثبت نشده"));
    }

    // Blank input sends nothing; a second send while one is pending sends nothing; a top-level
    // post reloads the list; a failed post keeps the text and the reply target and says why.
    void posting()
    {
        const qint64 reel = newReel();
        const qint64 parent = comment(reel, QStringLiteral("نظر اول"));
        auto s = openLoaded(reel);
        ReelCommentsState *st = s->state;
        st->setDraft(QStringLiteral("   "));
        st->send();
        // A draft of spaces must not even enter the sending state; the request count then shows
        // that nothing went out.
        QVERIFY(!st->sending());
        QCOMPARE(requests("add_reel_comment"), 0);

        devserver::Fault slow;
        slow.delayMs = 800;
        // The 800 ms delay keeps the first post pending while the second send() is called, so the
        // single request counted below shows that the second call was dropped.
        slow.times = 1;
        server().setFault(QStringLiteral("add_reel_comment"), slow);
        st->setDraft(QStringLiteral("نظر تازه"));
        // Made before send(), since a spy records just the signals sent after it exists. The first
        // argument of sent tells whether the post worked.
        QSignalSpy sent(st, &ReelCommentsState::sent);
        st->send();
        QVERIFY(st->sending());
        st->send();
        QVERIFY(sent.wait(5000));
        QCOMPARE(requests("add_reel_comment"), 1);
        QCOMPARE(sent.last().at(0).toBool(), true);
        // The seeded comment plus the new one make 2 rows. The reload may end after sent, hence
        // the retrying check.
        QTRY_COMPARE(st->rows()->rowCount(), 2);
        QCOMPARE(st->draft(), QString());

        // A failed post: the toast, the text and the target stay.
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::Disconnect;
        server().setFault(QStringLiteral("add_reel_comment"), down);
        // Ids are passed as double, the number type QML calls these methods with.
        st->replyTo(double(parent));
        st->setDraft(QStringLiteral("پاسخ من"));
        st->send();
        // wait() needs a further signal after this point, so last() is the failed post and not the
        // successful one before it.
        QVERIFY(sent.wait(10000));
        QCOMPARE(sent.last().at(0).toBool(), false);
        QCOMPARE(st->draft(), QStringLiteral("پاسخ من"));
        QVERIFY(st->replying());
        // The toast says why in friendlyError's words (here the connection's own sentence).
        QVERIFY(!AppToast::instance()->message().isEmpty());
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        QVERIFY(!st->sending());
    }

    // A posted reply expands its parent (never opened before) and raises its count.
    void postedReplyExpandsParent()
    {
        const qint64 reel = newReel();
        const qint64 parent = comment(reel, QStringLiteral("نظر با پاسخ"));
        auto s = openLoaded(reel);
        ReelCommentsState *st = s->state;
        QCOMPARE(row(st, parent).value(QStringLiteral("repliesCount")).toInt(), 0);
        st->replyTo(double(parent));
        // The handle sits in an isolate of its own (the line stays right to left).
        QCOMPARE(st->replyLabel(), QString(PersianUtils::kRightToLeftMark + QStringLiteral("پاسخ به ") + PersianUtils::kFirstStrongIsolate
                                           + QStringLiteral("@sara") + PersianUtils::kPopDirectionalIsolate));
        // While a reply target is set, the input's hint is the same text as the reply label.
        QCOMPARE(st->hint(), st->replyLabel());
        st->setDraft(QStringLiteral("پاسخ تازه"));
        QSignalSpy sent(st, &ReelCommentsState::sent);
        st->send();
        QVERIFY(sent.wait(5000));
        QVERIFY(!st->replying());
        QTRY_VERIFY(row(st, parent).value(QStringLiteral("expanded")).toBool());
        // The count goes from 0 to 1. A 2 would mean the reply was counted twice, once when posted
        // and once when the replies were loaded.
        QCOMPARE(row(st, parent).value(QStringLiteral("repliesCount")).toInt(), 1);
        QCOMPARE(row(st, parent).value(QStringLiteral("replies")).toList().size(), 1);
    }

    // Closing while a post is pending: the post reaches the server, nothing reloads, no toast.
    void closingDropsPendingPost()
    {
        const qint64 reel = newReel();
        auto s = openLoaded(reel);
        devserver::Fault slow;
        slow.delayMs = 500;
        server().setFault(QStringLiteral("add_reel_comment"), slow);
        // Becomes null when the state is destroyed, which is how the test sees that closing drops
        // it while the post is still on its way.
        QPointer<ReelCommentsState> st = s->state;
        st->setDraft(QStringLiteral("در راه"));
        st->send();
        // Taken before closing, so a later rise can only be a reload started by the closed sheet.
        const int loads = requests("get_reel_comments");
        QMetaObject::invokeMethod(s->sheet, "close");
        QTRY_VERIFY(!st);
        QTRY_COMPARE(requests("add_reel_comment"), 1);
        // Longer than the 500 ms delay of the answer, so a late reload or toast would have had
        // time to appear.
        QTest::qWait(700);
        QCOMPARE(requests("get_reel_comments"), loads);
        QVERIFY(AppToast::instance()->message().isEmpty() || !AppToast::instance()->message().contains(QStringLiteral("کامنت")));
    }

    // The comment the sheet opened at is scrolled to 35 % and marked for 6 s; a reply opened at
    // shows with its parent expanded, marked, and is not scrolled to.
    void highlight()
    {
        const qint64 reel = newReel();
        QList<qint64> ids;
        // Prepending puts the newest comment first, the order the list shows, so an index in ids
        // is also a row number. Index 5 is the comment numbered 6, as 11 - 5 = 6.
        for (int i = 0; i < 12; ++i)
            ids.prepend(comment(reel, QStringLiteral("نظر شماره %1").arg(i)));
        const qint64 target = ids.at(5);
        // open() and not openLoaded(): the scroll is requested around the end of the load, and the
        // spy has to be there first.
        auto s = open(reel, target);
        QSignalSpy scrolls(s->state, &ReelCommentsState::scrollRequested);
        QTRY_VERIFY(!s->state->loading());
        QTRY_COMPARE(scrolls.count(), 1);
        QCOMPARE(scrolls.first().at(0).toInt(), 5);
        QVERIFY(row(s->state, target).value(QStringLiteral("highlighted")).toBool());
        auto *list = find<QQuickItem>(s->scene->view->contentItem(), QStringLiteral("reelCommentsList"));
        QVERIFY(list);
        QQuickItem *rowItem = nullptr;
        QTRY_VERIFY((rowItem = find<QQuickItem>(list, QStringLiteral("commentRow%1").arg(target))));
        const auto rowTop = [&] { return rowItem->mapToItem(list, QPointF(0, 0)).y(); };
        // The free height above and below the row is split 35 to 65: in a list 500 high, a row 80
        // high should start at (500 - 80) * 0.35 = 147, give or take 3 pixels. A list already at
        // its end cannot scroll further, so that is accepted too.
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(rowTop() - (list->height() - rowItem->height()) * 0.35) < 3 || list->property("atYEnd").toBool(),
                                  qPrintable(QStringLiteral("row top %1, list %2, row %3, contentY %4")
                                                 .arg(rowTop())
                                                 .arg(list->height())
                                                 .arg(rowItem->height())
                                                 .arg(list->property("contentY").toDouble())),
                                  3000);
        // Checks both sides of the limit: the mark is still there at 5999 ms and gone at 6000. The
        // fake clock makes this exact without waiting.
        clock.advance(5999);
        QVERIFY(row(s->state, target).value(QStringLiteral("highlighted")).toBool());
        clock.advance(1);
        QVERIFY(!row(s->state, target).value(QStringLiteral("highlighted")).toBool());

        const qint64 parent = comment(reel, QStringLiteral("والد"));
        const qint64 reply = comment(reel, QStringLiteral("پاسخ نشانه‌دار"), 3, parent);
        // The reply's parent is passed as the comment to expand; the reply itself is not a row of
        // the list but an entry in its parent's replies.
        auto r = open(reel, reply, parent);
        QSignalSpy replyScrolls(r->state, &ReelCommentsState::scrollRequested);
        QTRY_VERIFY(!r->state->loading());
        QTRY_VERIFY(row(r->state, parent).value(QStringLiteral("expanded")).toBool());
        const QVariantList replies = row(r->state, parent).value(QStringLiteral("replies")).toList();
        QCOMPARE(replies.size(), 1);
        QVERIFY(replies.first().toMap().value(QStringLiteral("highlighted")).toBool());
        // Gives a late scroll request a moment to arrive before the count is expected to be 0.
        QTest::qWait(50);
        QCOMPARE(replyScrolls.count(), 0);
    }

    // Pinning B while A is pinned leaves B alone pinned; when that request fails A is pinned
    // again. Flags sent as 1 show the menu.
    void pins()
    {
        const qint64 reel = newReel();
        const qint64 b = comment(reel, QStringLiteral("ب"));
        const qint64 a = comment(reel, QStringLiteral("الف"), 3, 0, true);
        auto s = openLoaded(reel);
        ReelCommentsState *st = s->state;
        QCOMPARE(pins(st, {a, b}), (QList<bool>{true, false}));
        QVERIFY(row(st, b).value(QStringLiteral("hasMenu")).toBool());
        QVERIFY(st->actionsFor(double(b)).toMap().value(QStringLiteral("canPin")).toBool());
        QSignalSpy settled(st, &ReelCommentsState::settled);
        st->togglePin(double(b));
        // Read right after the call, before any answer is handled: pinning B has already taken the
        // pin from A locally, which keeps at most one comment pinned.
        QCOMPARE(pins(st, {a, b}), (QList<bool>{false, true}));
        QVERIFY(settled.wait(5000));
        QCOMPARE(pins(st, {a, b}), (QList<bool>{false, true}));

        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        server().setFault(QStringLiteral("pin_reel_comment"), down);
        // B holds the pin now. Toggling A shows {true, false} at once, and the refusal has to
        // bring back {false, true}, so the roll back must restore both comments and not just A.
        st->togglePin(double(a));
        QCOMPARE(pins(st, {a, b}), (QList<bool>{true, false}));
        QVERIFY(settled.wait(5000));
        QCOMPARE(pins(st, {a, b}), (QList<bool>{false, true}));
    }

    // Likes show at once and roll back on a refusal; deleting the last reply hides the toggle.
    void likesAndDeletes()
    {
        const qint64 reel = newReel();
        const qint64 parent = comment(reel, QStringLiteral("والد"));
        const qint64 reply = comment(reel, QStringLiteral("تنها پاسخ"), 3, parent);
        auto s = openLoaded(reel);
        ReelCommentsState *st = s->state;
        QSignalSpy settled(st, &ReelCommentsState::settled);
        st->toggleLike(double(parent));
        // The count is shown in Persian digits and is already raised before the server has
        // answered.
        QCOMPARE(row(st, parent).value(QStringLiteral("likesText")).toString(), QStringLiteral("۱"));
        QVERIFY(settled.wait(5000));
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        server().setFault(QStringLiteral("like_reel_comment"), down);
        // The comment is liked by now, so this second toggle is an unlike; once it is refused, the
        // like has to come back.
        st->toggleLike(double(parent));
        QCOMPARE(row(st, parent).value(QStringLiteral("liked")).toBool(), false);
        QVERIFY(settled.wait(5000));
        QCOMPARE(row(st, parent).value(QStringLiteral("liked")).toBool(), true);
        server().clearFault(QStringLiteral("like_reel_comment"));

        // Opens the thread first, so the reply is loaded when it is deleted.
        st->toggleReplies(double(parent));
        QTRY_VERIFY(row(st, parent).value(QStringLiteral("expanded")).toBool());
        QCOMPARE(row(st, parent).value(QStringLiteral("repliesCount")).toInt(), 1);
        st->deleteComment(double(reply), double(parent));
        QCOMPARE(row(st, parent).value(QStringLiteral("repliesCount")).toInt(), 0);
        QVERIFY(settled.wait(5000));
        QCOMPARE(requests("delete_reel_comment"), 1);
        // Checked again after the answer: the count must be neither lowered a second time nor put
        // back.
        QCOMPARE(row(st, parent).value(QStringLiteral("repliesCount")).toInt(), 0);
    }

    // The sheet as it looks: a pinned comment, an opened reply thread, the mark, the reply
    // banner; then the actions sheet of a comment.
    void pictures()
    {
        const qint64 reel = newReel();
        const qint64 other = comment(reel, QStringLiteral("این ریل خیلی خوب بود، مخصوصاً صحنه‌ی آخرش 👏"), 3);
        const qint64 parent = comment(reel, QStringLiteral("کسی می‌دونه اسم آهنگش چیه؟"), 2);
        comment(reel, QStringLiteral("فکر کنم از موسیقی متن خود فیلمه"), 4, parent);
        comment(reel, QStringLiteral("سنجاق‌شده: ممنون از همه"), 1, 0, true);
        // The highlighted comment and the expanded one need not belong together; here they differ,
        // so one picture shows both the mark and an open thread.
        auto s = open(reel, other, parent);
        QTRY_VERIFY(!s->state->loading());
        QTRY_VERIFY(row(s->state, parent).value(QStringLiteral("expanded")).toBool());
        s->state->replyTo(double(parent));
        QVERIFY(waitFrames(s->scene->view.get(), 3));
        // Lets the sheet come to rest before the picture is taken. The mark cannot run out
        // meanwhile, as its time is on the fake clock. The pictures are saved and not compared, so
        // the test checks just that saving worked.
        QTest::qWait(500);
        QVERIFY(s->scene->view->grabWindow().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("reel-comments"))));
        QMetaObject::invokeMethod(s->sheet, "showActions", Q_ARG(QVariant, double(parent)), Q_ARG(QVariant, 0.0));
        // The pin action appearing shows that the actions sheet has been built; the pause after it
        // lets the sheet come to rest.
        QTRY_VERIFY(findObject(s->scene->view->contentItem(), QStringLiteral("commentAction_pin")) != nullptr);
        QTest::qWait(400);
        QVERIFY(s->scene->view->grabWindow().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("reel-comment-actions"))));
    }
};

// Makes the main() that runs the private slots. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestReelComments)
#include "test_reel_comments.moc"
