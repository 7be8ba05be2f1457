/*
 * Checks how profile JSON, the session user and separate counts become the texts and numbers of
 * the own profile page. Table rows carry their JSON as text; json() parses it, the function under
 * test receives the object, and QTEST compares the resulting fields with the columns of that row.
 * Image paths pass through origin(), which is handed over as a function, so no server is involved.
 * The tests share no state and can run in any order. Header counts come out as text in Persian
 * digits, while tiles and playlist cells keep plain integers.
 */
#include "features/profile/domain/own_profile_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace OwnProfileView;

namespace {

// Text that does not parse gives an empty object, not an error, so a typo in a table row behaves
// like {}.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString origin(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    return QStringLiteral("http://srv") + (path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/api/") + path);
}

} // namespace

class TestOwnProfileView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Where a row expects Ali and ali, the values come from the session user that
    // headerFallbacks() passes every time.
    void headerFallbacks_data()
    {
        QTest::addColumn<QString>("profile");  // JSON, or empty for no profile yet
        QTest::addColumn<bool>("sessionVerified");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("verified");

        QTest::newRow("profile wins") << R"({"display_name":"Sara","username":"sara","is_verified":1})" << false
                                      << "Sara" << "sara" << true;
        QTest::newRow("verified true") << R"({"is_verified":true})" << false << "Ali" << "ali" << true;
        // For the profile's flag the number 1 and true count, but the text "1" does not, although
        // counts elsewhere are accepted as text.
        QTest::newRow("text one does not verify") << R"({"is_verified":"1"})" << false << "Ali" << "ali" << false;
        // The session's flag is enough on its own; the profile's unreadable one does not cancel
        // it.
        QTest::newRow("text one, session verified") << R"({"is_verified":"1"})" << true << "Ali" << "ali" << true;
        // A key that is present but null has to act like a missing one, or the header would lose
        // its name.
        QTest::newRow("null keys fall through") << R"({"display_name":null,"username":null})" << false
                                                << "Ali" << "ali" << false;
        QTest::newRow("no profile") << QString() << false << "Ali" << "ali" << false;
    }

    void headerFallbacks()
    {
        QFETCH(QString, profile);
        QFETCH(bool, sessionVerified);
        // An empty column means there is no profile yet, which is a different input from a profile
        // without keys, so it becomes nullopt and not an empty object.
        const std::optional<QJsonObject> map = profile.isEmpty() ? std::nullopt : std::optional(json(profile.toUtf8()));
        const Header h = header(map, SessionUser{QStringLiteral("Ali"), QStringLiteral("ali"), sessionVerified}, Counts{});
        QTEST(h.displayName, "name");
        QTEST(h.username, "username");
        QTEST(h.verified, "verified");
    }

    void nobodyAtAll()
    {
        // Neither a profile nor a session name: the display name falls back to the general word
        // for a user.
        const Header h = header(std::nullopt, SessionUser{}, Counts{});
        QCOMPARE(h.displayName, QStringLiteral("کاربر"));
        // An empty name gives a dash without the @ sign that a real one gets.
        QCOMPARE(usernameBoxText(h.username), QStringLiteral("—"));
        QCOMPARE(usernameBoxText(QStringLiteral("sara")), QStringLiteral("@sara"));
        QCOMPARE(h.bio, QString());
        QCOMPARE(h.followers, QStringLiteral("۰"));
    }

    void countsPreferTheirFields()
    {
        const QJsonObject profile = json(R"({"followers":5,"following":"12","playlists":3,"reels_count":2.5})");
        Counts counts;
        // Only this count is set. The others stay unknown, so they are taken from the profile.
        counts.followers = 0;
        const Header h = header(profile, SessionUser{}, counts);
        // A known count, even 0, wins over the profile's 5.
        QCOMPARE(h.followers, QStringLiteral("۰"));
        // Otherwise the profile's value as it comes, whatever its type.
        QCOMPARE(h.following, QStringLiteral("۱۲"));
        QCOMPARE(h.playlists, QStringLiteral("۳"));
        // The fraction survives: the digits change to Persian ones and the point stays.
        QCOMPARE(h.reels, QStringLiteral("۲.۵"));
    }

    // Image is the address after origin(), remaining is in minutes, and progress is a fraction
    // from 0 to 1 where the JSON holds a percentage.
    void cwTiles_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("image");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<double>("progress");

        // 200 - 100 leaves 100 s, which rounds up to 2 minutes, and 50 percent becomes 0.5. The
        // original title goes before the title.
        QTest::newRow("film half way") << R"({"title":"فیلم","original_title":"Film","poster_url":"/p.jpg","position":100,"duration_seconds":200,"progress":50})"
                                       << "Film" << "http://srv/p.jpg" << qint64(2) << "" << false << 0.5;
        // An empty original title counts as missing. The poster is also found under the key
        // posterUrl, and position equal to duration leaves 0 minutes.
        QTest::newRow("empty original title") << R"({"title":"فیلم","original_title":"","posterUrl":"p.jpg","position":200,"duration_seconds":200})"
                                              << "فیلم" << "http://srv/api/p.jpg" << qint64(0) << "" << false << 0.0;
        // 0 - 5 would be negative, so the remaining time stops at 0.
        QTest::newRow("backdrop when no poster") << R"({"poster_url":"","backdrop_url":"/b.jpg","duration_seconds":0,"position":5})"
                                                 << "" << "http://srv/b.jpg" << qint64(0) << "" << false << 0.0;
        // Season 0 is shown because the episode has a number, and progress 140 is cut to 1.0.
        QTest::newRow("episode season 0") << R"({"is_series":1,"season_number":0,"episode_number":3,"progress":140,"from_downloads":true})"
                                          << "" << "" << qint64(0) << "ف 0 · ق 3" << true << 1.0;
        QTest::newRow("episode without numbers") << R"({"is_series":1,"season_number":0,"episode_number":0})"
                                                 << "" << "" << qint64(0) << "" << false << 0.0;
        // Season and episode numbers do not matter when is_series is 0. Progress as text reads as
        // 0, and the number 1 does not mark a download; that takes true.
        QTest::newRow("film never labelled") << R"({"is_series":0,"season_number":2,"episode_number":3,"progress":"40","from_downloads":1})"
                                             << "" << "" << qint64(0) << "" << false << 0.0;
        // 130 - 10.9 leaves 119.1 s, just under two minutes, which shows as 2 and not 1.
        QTest::newRow("remaining rounds up") << R"({"position":10.9,"duration_seconds":130})"
                                             << "" << "" << qint64(2) << "" << false << 0.0;
    }

    void cwTiles()
    {
        QFETCH(QString, item);
        const CwTile tile = cwTile(json(item.toUtf8()), origin);
        QTEST(tile.caption, "caption");
        QTEST(tile.imageUrl, "image");
        QTEST(tile.remainingMinutes, "remaining");
        QTEST(tile.episodeLabel, "episode");
        QTEST(tile.downloaded, "downloaded");
        QTEST(tile.progress, "progress");
    }

    void playlistsShowTheLastTen()
    {
        QList<QJsonObject> eleven;
        for (int i = 1; i <= 11; ++i)
            eleven.append(QJsonObject{{QStringLiteral("id"), i}});
        // The surplus is cut from the front and the order stays: of ids 1 to 11, the 1 is dropped
        // and 2 to 11 remain.
        const QList<QJsonObject> shown = shownPlaylists(eleven);
        QCOMPARE(shown.size(), 10);
        QCOMPARE(shown.first().value(QStringLiteral("id")).toInt(), 2);
        QCOMPARE(shown.last().value(QStringLiteral("id")).toInt(), 11);
        // Fewer than ten come back whole.
        QCOMPARE(shownPlaylists(eleven.mid(0, 7)).size(), 7);
    }

    void playlistCountKeys_data()
    {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<qint64>("titles");
        QTest::addColumn<qint64>("likes");
        QTest::addColumn<QString>("cover");

        // With both keys of a pair present, count beats movies_count and likes beats likes_count.
        QTest::newRow("first keys") << R"({"count":4,"movies_count":9,"likes":2,"likes_count":8,"cover":"/c.jpg"})" << qint64(4) << qint64(2) << "http://srv/c.jpg";
        QTest::newRow("second keys, numbers as text") << R"({"movies_count":"9","likes_count":"8","cover":"https://x/c.jpg"})" << qint64(9) << qint64(8) << "https://x/c.jpg";
        // The null count must not be read as 0, or the 3 behind it would be lost.
        QTest::newRow("null falls through") << R"({"count":null,"movies_count":3})" << qint64(3) << qint64(0) << "";
        // An empty object gives zeros and no cover; origin() leaves the empty path alone.
        QTest::newRow("missing") << R"({})" << qint64(0) << qint64(0) << "";
    }

    void playlistCountKeys()
    {
        QFETCH(QString, playlist);
        const PlaylistCell cell = playlistCell(json(playlist.toUtf8()), origin);
        QTEST(cell.titles, "titles");
        QTEST(cell.likes, "likes");
        QTEST(cell.coverUrl, "cover");
    }
};

QTEST_GUILESS_MAIN(TestOwnProfileView)
#include "test_own_profile_view.moc"
