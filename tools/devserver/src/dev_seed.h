#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace devserver {

class Database;
class WatchParty;

// What tests put into the server's state, and read back from it, in the terms of the product
// (users, titles, episodes, comments, favourites, rooms) instead of SQL: a test names what it
// needs and keeps working when the tables change. Reached through DevServer::seed(). Every call
// acts at once on the state the API answers from; none of them logs a request.
class DevSeed
{
public:
    // Ids of the sample catalogue's hand-made titles.
    enum SampleTitle : int {
        LatinMovie = 1,        // "Silent River": links in three versions, SRT subtitle, imdb score
        PersianNoPoster = 2,   // Persian title without poster
        MixedNoBackdrop = 3,   // mixed Latin/Persian title without backdrop or imdb score
        MultiSeason = 4,       // series with three seasons, episodes with and without subtitles
        AiringSeries = 5,      // airing series with airing days and time
        AnimeSeries = 6,       // anime series with two seasons
        AnimeMovie = 7,        // anime film
        AbsolutePaths = 8,     // absolute poster URL, folder-relative backdrop, VTT subtitle
        ShortClip = 9,         // the short clip, ASS subtitle
        LenientKeys = 10,      // numbers as text, lists as comma text, country under another key
        NoLinks = 11,          // a title without any link
        NoArtwork = 12,        // a film with neither poster nor backdrop (made so after generation)
        ManyComments = 13,     // 2,000 comments with replies (the comments list check)
    };

    DevSeed(Database &db, WatchParty &watchParty);
    DevSeed(const DevSeed &) = delete;
    DevSeed &operator=(const DevSeed &) = delete;

    // --- Users -------------------------------------------------------------------------------
    struct User
    {
        QString username;          // letters, digits, '.', '_' (as the sign-up form allows)
        QString displayName;       // empty: the username
        QString password;          // empty: the password every sample user has
        QString bio;
        bool verified = false;
        bool isPrivate = false;
    };
    // A new account that can sign in with its password; its id.
    qint64 addUser(const User &user);
    void setPrivate(qint64 userId, bool isPrivate);
    [[nodiscard]] bool isPrivate(qint64 userId);

    // --- Follows -----------------------------------------------------------------------------
    // `follower` follows `following`, or asks to (`pending`).
    void addFollow(qint64 follower, qint64 following, bool pending = false);
    // Follow requests waiting for this user's answer.
    [[nodiscard]] int pendingFollowRequestsTo(qint64 userId);
    // Drops every follow request still waiting for an answer, whoever asked whom.
    void clearPendingFollows();

    // --- Titles ------------------------------------------------------------------------------
    struct Title
    {
        qint64 id = 0;             // 0: the next free id
        QString title;
        QString persianTitle;
        bool series = false;
        bool anime = false;
        int year = 0;              // 0: none given
        double rating = 0;
        qint64 views = 0;
        bool trending = false;
        // Listed first among the newest titles (the home tab's newest, the "latest" lists);
        // otherwise listed after every sample title there.
        bool newest = false;
        QStringList genres;        // English names, as the sample data has them ("Drama")
        // Further keys of the title's API record (poster_url, description, ...), written over
        // the ones made from the fields above: a record of an odd shape stays as given.
        QJsonObject record;
    };
    // Adds a title with its API record (no episodes, no links); its id.
    qint64 addTitle(const Title &title);
    // A title's API record as stored (empty when there is no such title).
    [[nodiscard]] QJsonObject titleRecord(qint64 id);
    enum class Order { ById, MostViewed, BestRated };
    // Stored records of the whole catalogue in that order (`limit` < 0: all of them).
    [[nodiscard]] QList<QJsonObject> titleRecords(Order order, int limit = -1);
    // Exactly these titles are trending (the server's top searches, the home tab's row); an
    // empty list: none is.
    void setTrending(const QList<qint64> &ids);
    [[nodiscard]] QList<qint64> trendingTitles();
    // The series of the catalogue, lowest id first.
    [[nodiscard]] QList<qint64> seriesIds();

    // --- Episodes ----------------------------------------------------------------------------
    struct Episode
    {
        qint64 id = 0;
        qint64 titleId = 0;
        int season = 0;
        int number = 0;
        int links = 0;             // download and watch links of the episode
    };
    // A series' episodes, season by season in episode order.
    [[nodiscard]] QList<Episode> episodesOf(qint64 titleId);
    // The id of its first episode (0 when it has none).
    [[nodiscard]] qint64 firstEpisodeOf(qint64 titleId);

    // --- Comments ----------------------------------------------------------------------------
    struct Comment
    {
        qint64 titleId = 0;
        qint64 userId = 0;
        QString text;
        qint64 parentId = 0;       // 0: a comment of its own, else a reply to that comment
        double rating = 0;         // 0 .. 5
        bool spoiler = false;
        bool pinned = false;
        qint64 createdAt = 0;      // seconds since the epoch; 0: now
    };
    // Adds a comment (or a reply) without the notifications the API sends; its id.
    qint64 addComment(const Comment &comment);

    // --- Actors ------------------------------------------------------------------------------
    // Gives an actor of the sample catalogue this biography. The actor actions lay the long
    // sample biography over every actor whose id leaves 1 when divided by 4: pick another.
    void setActorBio(qint64 actorId, const QString &bio);

    // --- Favourites --------------------------------------------------------------------------
    void addFavorite(qint64 userId, qint64 titleId);
    void removeFavorite(qint64 userId, qint64 titleId);
    [[nodiscard]] bool isFavorite(qint64 userId, qint64 titleId);

    // --- Watch status ------------------------------------------------------------------------
    // Forgets everything the user watched: the continue-watching list and the archive empty.
    void clearWatchStatus(qint64 userId);

    // --- Notifications -----------------------------------------------------------------------
    // Marks every notification of the user read or unread.
    void setNotificationsRead(qint64 userId, bool read);
    [[nodiscard]] int unreadNotifications(qint64 userId);

    // --- Watch-party rooms -------------------------------------------------------------------
    struct Room
    {
        QString code;              // empty: a new code
        qint64 titleId = 0;
        qint64 episodeId = 0;      // 0: the title itself
        qint64 hostId = 0;
        QList<qint64> guests;      // members after the host, in join order
        bool playing = false;
        double position = 0;       // seconds
        QString quality;
        // Empty: the first link of the episode or title, else the title's own stream.
        QString videoUrl;
        // The room's own subtitle file (a path of this server gets its origin); empty with
        // `titleSubtitle`: the title's own file, else none.
        QString subtitleUrl;
        bool titleSubtitle = false;
        // Chat messages already sent, oldest first: the sender and the text.
        QList<std::pair<qint64, QString>> chat;
    };
    // Opens a room with its members already watching; its code.
    QString addRoom(const Room &room);

    // --- Reels (dev_seed_reels.cpp) -----------------------------------------------------------
    struct Reel
    {
        qint64 userId = 1;
        qint64 titleId = 0;        // 0: tied to no title
        QString caption;
        // Empty: one of the sample clips.
        QString videoUrl;
        QString thumbnail;
        bool published = true;
    };
    // A reel posted now; its id.
    qint64 addReel(const Reel &reel);
    // The published reels every signed-in user sees in the for-you feed.
    [[nodiscard]] int publishedReelCount();
    // `follower` follows nobody any more.
    void clearFollowsOf(qint64 follower);
    struct ReelComment
    {
        qint64 reelId = 0;
        qint64 userId = 1;
        QString text;
        qint64 parentId = 0;       // 0: a top-level comment
        bool pinned = false;
    };
    // A comment (or a reply) posted now; its id.
    qint64 addReelComment(const ReelComment &comment);
    // `userId` saved `reelId` (now, so it comes first in the saved list).
    void saveReel(qint64 userId, qint64 reelId);
    // `userId` has saved nothing.
    void clearSavedReels(qint64 userId);

    // --- Playlists ---------------------------------------------------------------------------
    // `count` playlist records as "get_playlists" sends them, for measuring the explore screen on
    // a large list: names from a small vocabulary (many share words), likes, views and watched
    // counts under either of their names, some as texts, with many ties. Not stored.
    static QJsonArray generatedPlaylists(int count, quint32 seed = 1);

private:
    Database &m_db;
    WatchParty &m_watchParty;
};

} // namespace devserver
