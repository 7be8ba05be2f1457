// How the social lists read the server's maps: the notification card (type table, sender,
// body, initial, pictures), a link's target from its path and data, the own comments' ages,
// ratings and counts, the follow requests' ids, names and avatars, and the slides' pictures.
#include "features/social/domain/social_rows.h"

#include <QJsonDocument>
#include <QTest>

using namespace SocialRows;

namespace {

// JSON written with single quotes, to keep the texts short.
QByteArray json(const char *text)
{
    // Each apostrophe becomes a double quote, so "{'id':5}" is read as {"id":5}. A fixture text
    // therefore cannot hold an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

// Text that does not parse gives a null document, whose object() is an empty map. A typo in a
// fixture therefore acts like "{}" and raises no error here.
QJsonObject obj(const char *text)
{
    return QJsonDocument::fromJson(json(text)).object();
}

QJsonValue val(const char *text)
{
    // The value travels inside a one-element array, because a document is built from an object or
    // an array: 'reel_like' becomes ["reel_like"] and at(0) takes it out again. An array inside
    // it, as in "[7]", comes back as an array.
    return QJsonDocument::fromJson("[" + json(text) + "]").array().at(0);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row, so the two names must change together.
class TestSocialRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeTable_data()
    {
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<int>("glyph");
        // A plain literal streamed into a row is stored as a QString, so the column has to be
        // declared as one and not as a color type.
        QTest::addColumn<QString>("color");
        // Likes share one glyph and the red, whether of a reel or of a comment, and both kinds of
        // reply share another glyph. A change to one of a pair should be checked against its
        // partner.
        QTest::newRow("reel like") << val("'reel_like'") << 59809 << "#ff453a";
        QTest::newRow("reel comment") << val("'reel_comment'") << 58597 << "#a78bfa";
        QTest::newRow("reel comment reply") << val("'reel_comment_reply'") << 60983 << "#a78bfa";
        QTest::newRow("reel comment like") << val("'reel_comment_like'") << 59809 << "#ff453a";
        QTest::newRow("title comment reply") << val("'movie_comment_reply'") << 60983 << "#a78bfa";
        QTest::newRow("title comment like") << val("'movie_comment_like'") << 59809 << "#ff453a";
        QTest::newRow("new follower") << val("'new_follower'") << 62378 << "#29a9eb";
        QTest::newRow("new episode") << val("'new_episode'") << 61036 << "#a78bfa";
        QTest::newRow("continue") << val("'continue'") << 58479 << "#a78bfa";
        QTest::newRow("recommendation") << val("'recommendation'") << 61753 << "#a78bfa";
        // Types are matched with their letter case: 'Reel_Like' is not 'reel_like' and gets the
        // fallback glyph 57788.
        QTest::newRow("letter case") << val("'Reel_Like'") << 57788 << "#a78bfa";
        QTest::newRow("unknown") << val("'follow_request'") << 57788 << "#a78bfa";
        // Undefined is what a map returns for a key it does not have, so this row is the
        // notification without a type. It ends on the same fallback as an unlisted name or a
        // number.
        QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << 57788 << "#a78bfa";
        QTest::newRow("a number") << val("3") << 57788 << "#a78bfa";
    }
    void typeTable()
    {
        QFETCH(QJsonValue, type);
        QFETCH(int, glyph);
        QFETCH(QString, color);
        const TypeLook look = typeLook(type);
        QCOMPARE(look.glyph, glyph);
        // name() writes the color as lower-case #rrggbb, so the table must use lower-case digits
        // too. Transparency is not part of that text and is not compared.
        QCOMPARE(look.color.name(), color);
    }

    void card_data()
    {
        QTest::addColumn<QJsonObject>("n");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("hasActor");
        // With an empty message and no actor the title serves twice, as sender and as body. The
        // initial stays empty, since it is only filled for an actor.
        QTest::newRow("no actor, only a title") << obj("{'title':'قسمت تازه','message':''}") << "قسمت تازه"
                                                << "قسمت تازه" << "" << false;
        // With no title to fall back on, the sender is a fixed word while the body stays empty.
        QTest::newRow("nothing at all") << obj("{}") << "سیستم" << "" << "" << false;
        QTest::newRow("actor with its initial") << obj("{'actor':{'name':'سارا','initial':'س'},'message':'پسندید'}")
                                                << "سارا" << "پسندید" << "س" << true;
        // The missing initial is taken from the name, 'Neda' giving "N", and the title stands in
        // for the missing message.
        QTest::newRow("actor without initial") << obj("{'actor':{'name':'Neda'},'title':'t'}") << "Neda" << "t" << "N" << true;
        // An actor that is a map counts even when it says nothing useful: the sender stays empty
        // and does not turn into the fixed word, and the initial becomes a question mark.
        QTest::newRow("actor without name or initial") << obj("{'actor':{'avatar':''}}") << "" << "" << "؟" << true;
        // A plain text is no actor, so the card is built as if the key were absent and 'sara'
        // appears nowhere.
        QTest::newRow("actor that is not a map") << obj("{'actor':'sara','title':'x'}") << "x" << "x" << "" << false;
    }
    void card()
    {
        QFETCH(QJsonObject, n);
        const NotificationCard c = notificationCard(n);
        // QTEST looks up the named column of the current row itself, which is why only the input
        // map is fetched above.
        QTEST(c.senderName, "sender");
        QTEST(c.body, "body");
        QTEST(c.avatarInitial, "initial");
        QTEST(c.hasActor, "hasActor");
    }

    void cardPicturesAndMarks()
    {
        // Unread with a picture: the picture shows, the unread look stays (the dot does not).
        NotificationCard c = notificationCard(obj("{'is_read':0,'image_url':'https://x/p.jpg','time_ago':'5 دقیقه پیش'}"));
        QVERIFY(c.unread);
        QVERIFY(c.hasPicture);
        QCOMPARE(c.pictureUrl, QStringLiteral("https://x/p.jpg"));
        // The server's wording is kept and only its digits change to Persian ones, 5 becoming ۵.
        QCOMPARE(c.timeText, QStringLiteral("۵ دقیقه پیش"));
        // Pictures named by a path or another scheme keep the dark box and load nothing.
        for (const char *image : {"{'image_url':'/images/a.jpg'}", "{'image_url':'file:///C:/a.jpg'}",
                                  "{'image_url':'//server/share/a.jpg'}"}) {
            c = notificationCard(obj(image));
            // hasPicture and pictureUrl answer different questions: whether the notification names
            // a picture, and whether there is an address to load. The map is passed as the message
            // because the loop has no row name to show which one failed.
            QVERIFY2(c.hasPicture && c.pictureUrl.isEmpty(), image);
        }
        // "is_read": true or 1 only.
        QVERIFY(!notificationCard(obj("{'is_read':true}")).unread);
        // The text '1' is not the number 1, so this notification still counts as unread.
        QVERIFY(notificationCard(obj("{'is_read':'1'}")).unread);
        // The actor: a web picture is used, a relative path shows the initial; an id only as a
        // number; verified as 1 or true.
        c = notificationCard(obj("{'actor':{'id':4,'name':'a','avatar':'http://h/a.png','verified':1}}"));
        QCOMPARE(c.avatarUrl, QStringLiteral("http://h/a.png"));
        QCOMPARE(c.actorId, std::optional<qint64>(4));
        QVERIFY(c.verified);
        // The same actor with its id and its verified mark as texts: neither is converted, so the
        // actor has no id and no mark.
        c = notificationCard(obj("{'actor':{'id':'4','name':'a','avatar':'/images/a.png','verified':'1'}}"));
        QVERIFY(c.avatarUrl.isEmpty());
        QVERIFY(!c.actorId);
        QVERIFY(!c.verified);
    }

    // The two functions differ on purpose in what they accept. The text '5' is enough for hasId,
    // while sendableId wants a whole number, so a notification can have an id and still have none
    // to send.
    void ids()
    {
        QVERIFY(!hasId(obj("{}")));
        QVERIFY(!hasId(obj("{'id':null}")));
        QVERIFY(hasId(obj("{'id':'5'}")));
        QVERIFY(!sendableId(obj("{'id':'5'}")));
        QCOMPARE(sendableId(obj("{'id':5}")), std::optional<qint64>(5));
        // A fraction is refused and not cut down to 5, which would name another notification.
        QVERIFY(!sendableId(obj("{'id':5.5}")));
    }

    void linkTargets_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QJsonValue>("data");
        // The test casts the enum to int, so these numbers depend on the order of the enumerators.
        // Reordering them breaks the table even if linkTarget is unchanged.
        QTest::addColumn<int>("kind"); // 0 none, 1 reel, 2 title
        QTest::addColumn<qlonglong>("id");
        // An invalid QVariant means that no comment id is expected, which lets one column hold
        // both a number and its absence.
        QTest::addColumn<QVariant>("comment");
        QTest::addColumn<QVariant>("parent");
        const QVariant none;
        QTest::newRow("reel, comment 7") << QStringList{"reel", "42"} << val("{'comment_id':7}") << 1 << 42LL << QVariant(7) << none;
        // Here a number written as text is accepted, '5' giving 5, unlike the ids checked with
        // sendableId.
        QTest::newRow("reel, parent as text") << QStringList{"reel", "42"} << val("{'comment_id':7,'parent_comment_id':'5'}")
                                              << 1 << 42LL << QVariant(7) << QVariant(5);
        QTest::newRow("title, reply under a comment") << QStringList{"movie", "12"} << val("{'comment_id':9,'parent_comment_id':3}")
                                                      << 2 << 12LL << QVariant(9) << QVariant(3);
        QTest::newRow("more segments") << QStringList{"movie", "12", "x"} << QJsonValue() << 2 << 12LL << none << none;
        // Bad data costs only the comment: the reel is still opened, because kind and id come from
        // the segments alone.
        QTest::newRow("data not a map") << QStringList{"reel", "1"} << val("[7]") << 1 << 1LL << none << none;
        QTest::newRow("comment not a number") << QStringList{"reel", "1"} << val("{'comment_id':'x'}") << 1 << 1LL << none << none;
        QTest::newRow("id alone") << QStringList{"12"} << QJsonValue() << 0 << 0LL << none << none;
        // An id of 0 is treated like a missing one, so the link leads nowhere.
        QTest::newRow("id 0") << QStringList{"movie", "0"} << QJsonValue() << 0 << 0LL << none << none;
        QTest::newRow("id not a number") << QStringList{"movie", "abc"} << QJsonValue() << 0 << 0LL << none << none;
        QTest::newRow("no id") << QStringList{"movie"} << QJsonValue() << 0 << 0LL << none << none;
        QTest::newRow("watch") << QStringList{"watch", "5"} << QJsonValue() << 0 << 0LL << none << none;
        QTest::newRow("user") << QStringList{"user", "5"} << QJsonValue() << 0 << 0LL << none << none;
        // The list may be empty, so its length has to be known before a segment is read.
        QTest::newRow("nothing") << QStringList{} << QJsonValue() << 0 << 0LL << none << none;
    }
    void linkTargets()
    {
        QFETCH(QStringList, segments);
        QFETCH(QJsonValue, data);
        QFETCH(int, kind);
        QFETCH(qlonglong, id);
        QFETCH(QVariant, comment);
        QFETCH(QVariant, parent);
        const LinkTarget t = linkTarget(segments, data);
        QCOMPARE(int(t.kind), kind);
        // Without a target the other fields are not checked, so the zeros in those rows are only
        // fillers.
        if (kind == 0)
            return;
        QCOMPARE(t.id, id);
        // Presence is compared first. A failed QCOMPARE leaves the function, so the optional below
        // is only dereferenced when it holds a value.
        QCOMPARE(t.commentId.has_value(), comment.isValid());
        if (comment.isValid())
            QCOMPARE(*t.commentId, comment.toLongLong());
        QCOMPARE(t.parentCommentId.has_value(), parent.isValid());
        if (parent.isValid())
            QCOMPARE(*t.parentCommentId, parent.toLongLong());
    }

    void titleFocus()
    {
        // The fields are given in the order kind, id, comment, parent. For reply 9 under comment 3
        // the page scrolls to 3, the comment that holds it, and highlights 9.
        LinkTarget reply{LinkTarget::Kind::Movie, 12, 9, 3};
        QCOMPARE(reply.scrollToCommentId(), std::optional<qint64>(3));
        QCOMPARE(reply.highlightReplyId(), std::optional<qint64>(9));
        // Without a parent, comment 9 is itself the place to scroll to and no reply is
        // highlighted.
        LinkTarget comment{LinkTarget::Kind::Movie, 12, 9, std::nullopt};
        QCOMPARE(comment.scrollToCommentId(), std::optional<qint64>(9));
        QVERIFY(!comment.highlightReplyId());
    }

    void commentAges_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("age");
        QTest::newRow("59 s") << qint64(59) << "همین الان";
        QTest::newRow("60 s") << qint64(60) << "۱ دقیقه پیش";
        // Ages are rounded down: 86340 seconds are almost 24 hours and still read as 23. One
        // minute more starts the days.
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "۲۳ ساعت پیش";
        QTest::newRow("24 h") << qint64(24 * 3600) << "۱ روز پیش";
        // Days are the largest unit here, so a comment more than a year old still shows its number
        // of days.
        QTest::newRow("400 days") << qint64(400 * 86400) << "۴۰۰ روز پیش";
        // A time ahead of now, as when two clocks disagree, reads as just written and not as a
        // negative age.
        QTest::newRow("in the future") << qint64(-3 * 86400) << "همین الان";
    }
    void commentAges()
    {
        QFETCH(qint64, secondsAgo);
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate);
        // The fixed time is in UTC, so the written text ends in Z and the result does not depend
        // on the machine's zone. A negative row moves the time forward: -3 days gives June 4.
        const QString written = now.addSecs(-secondsAgo).toString(Qt::ISODate);
        QTEST(commentAge(written, now), "age");
    }

    void commentAgeTexts()
    {
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate);
        QCOMPARE(commentAge(QString(), now), QString());
        // Text that is no date gives an empty age, the same as no text at all.
        QCOMPARE(commentAge(QStringLiteral("دیروز"), now), QString());
        QCOMPARE(commentAge(QStringLiteral("2026-06-01T09:00:00+00:00"), now), QStringLiteral("۳ ساعت پیش"));
        // Without a zone the text is a local time.
        const QDateTime local = QDateTime::currentDateTime();
        // The format drops the fraction of a second, so the age comes out as 7200 seconds or
        // slightly more and cannot slip below two hours.
        QCOMPARE(commentAge(local.addSecs(-7200).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), local), QStringLiteral("۲ ساعت پیش"));
    }

    void userComments()
    {
        // Ids, counts and the comment's own rating are read from numbers or from texts holding
        // numbers. The title's rating is stricter: '8' as a text gives 0.
        UserComment c = userComment(obj("{'id':'31','movie_id':12,'rating':'4.5','likes_count':'12','replies_count':2,"
            "'has_spoiler':1,'movie_year':'2021-05-01','movie_rating':'8','is_series':true}"));
        QCOMPARE(c.id, qint64(31));
        QCOMPARE(c.movieId, qint64(12));
        QCOMPARE(ratingText(c.rating), QStringLiteral("۴.۵"));
        QCOMPARE(c.likes, qint64(12));
        QCOMPARE(c.replies, qint64(2));
        QVERIFY(c.spoiler);
        QCOMPARE(c.movieRating, 0.0); // only a number counts
        // The caller supplies the function that turns a path into an address. Id, year and series
        // mark come from the comment's own fields, the year being cut from '2021-05-01'.
        const Movie m = commentMovie(c, [](const QString &p) { return QStringLiteral("http://h/") + p; });
        QCOMPARE(m.id, qint64(12));
        QCOMPARE(m.displayYear(), QStringLiteral("2021"));
        QVERIFY(m.isSeries);

        // Hidden ratings and zero counts.
        for (const char *rating : {"{'rating':0}", "{}", "{'rating':'خوب'}", "{'rating':-1}"})
            QVERIFY2(ratingText(userComment(obj(rating)).rating).isEmpty(), rating);
        // An unreadable count becomes 0, and a spoiler mark sent as the text '1' is not taken as
        // set.
        c = userComment(obj("{'likes_count':'x','has_spoiler':'1'}"));
        QCOMPARE(c.likes, qint64(0));
        QVERIFY(!c.spoiler);
        QCOMPARE(userComment(obj("{}")).movieId, qint64(0));
    }

    void followRequests_data()
    {
        QTest::addColumn<QJsonObject>("r");
        QTest::addColumn<qlonglong>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatarPath");
        QTest::addColumn<QString>("letter");
        QTest::newRow("id as text, address") << obj("{'id':'42','name':'سارا','avatar':'https://h/a.png','avatar_initial':'س'}")
                                             << 42LL << "سارا" << "https://h/a.png" << "س";
        // The name falls back to display_name. The missing letter is a fixed one and is not taken
        // from 'Ali', unlike the initial on the notification card.
        QTest::newRow("server path, no initial") << obj("{'id':3,'display_name':'Ali','avatar':'/images/avatar/3.png'}")
                                                 << 3LL << "Ali" << "/images/avatar/3.png" << "ن";
        // A bare file name is kept as a path too, so neither a slash nor a scheme is required.
        QTest::newRow("relative file name") << obj("{'id':3,'avatar':'a3.jpg','avatar_initial':'A'}") << 3LL << "" << "a3.jpg" << "A";
        // An avatar that is not a picture path is used as the letter and wins over avatar_initial,
        // so 'م' is shown and not 'x'.
        QTest::newRow("a letter as avatar") << obj("{'id':3,'avatar':'م','avatar_initial':'x'}") << 3LL << "" << "" << "م";
        QTest::newRow("another scheme") << obj("{'id':3,'avatar':'file:///c/a.png','avatar_initial':'F'}") << 3LL << "" << ""
                                        << "file:///c/a.png";
        QTest::newRow("no avatar") << obj("{'avatar_initial':'ر'}") << 0LL << "" << "" << "ر";
        QTest::newRow("nothing") << obj("{'id':'abc'}") << 0LL << "" << "" << "ن";
        // Negative, unreadable and missing ids all become 0, so 0 stands for a request without a
        // usable id.
        QTest::newRow("negative id") << obj("{'id':-4,'name':'n'}") << 0LL << "n" << "" << "ن";
    }
    void followRequests()
    {
        QFETCH(QJsonObject, r);
        const FollowRequest row = followRequest(r);
        QFETCH(qlonglong, id);
        QCOMPARE(qlonglong(row.id), id);
        QTEST(row.name, "name");
        QTEST(row.avatarPath, "avatarPath");
        QTEST(row.avatarLetter, "letter");
    }

    void slides()
    {
        QCOMPARE(slide(obj("{'image_url':'https://h/s.jpg','title':'t'}")).imageUrl, QStringLiteral("https://h/s.jpg"));
        QVERIFY(slide(obj("{'image_url':''}")).imageUrl.isEmpty());
        // A server path is dropped here, while a follow request keeps its own in avatarPath.
        QVERIFY(slide(obj("{'image_url':'/images/slider/5.jpg'}")).imageUrl.isEmpty());
        QCOMPARE(slide(obj("{'title':7}")).title, QStringLiteral("7"));
        QCOMPARE(slideCountText(0), QStringLiteral("۰ تبلیغ"));
        QCOMPARE(slideCountText(3), QStringLiteral("۳ تبلیغ"));
        // value() returns an empty text for an entry that does not exist, so a default pointing
        // outside the durations fails this comparison and does not crash.
        QCOMPARE(slideDurations().value(kDefaultSlideDuration), QStringLiteral("۳۰ روز"));
        QCOMPARE(slideDurations().size(), 8);
    }
};

// The guiless main creates only a core application, so the test runs without a display. The moc
// include has to stay below the class, because Q_OBJECT is used in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSocialRows)
#include "test_social_rows.moc"
