#pragma once

#include "data/models/movie.h"
#include "api_exception.h"
#include "server_config.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class OwnerPause;

Q_DECLARE_LOGGING_CATEGORY(lcApi)

class Clock;
class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The client of the product API (api.php, operation in `action`, JSON envelope with status,
// message and data) for every action but the watch-party rooms. One instance lives in
// AppServices for the whole process; tests build their own.
//
// Reads are GETs with query parameters, writes are form POSTs. A read is tried twice, 1 s apart,
// when the transfer fails (time-out, connection, unreadable bytes); an answer the server gave,
// even a broken one, is never tried again. A write is tried a second time only when it surely
// never reached the server (the host name did not resolve, the connection was refused): after a
// time-out or a dropped connection it may already be filed, so it fails at once. Multipart
// uploads are sent once. Every failure reaches the caller as ApiException,
// except where an action says otherwise (uploads, broken list shapes).
//
// The sign-in token travels as query parameter `token` and as `Authorization: Bearer`, the
// way the server reads it, but never appears in a log line or an error text.
//
// One class, many files: the transport and the result shapes are in api_service.cpp, the
// actions in one file per area, named at the head of each group below. Helpers the action files
// share are in api_action_helpers.h.
class ApiService : public QObject
{
    Q_OBJECT

public:
    // Ordered parameters: the server's PHP reads them by name, but the order is fixed so the
    // request log stays comparable.
    using Params = QList<std::pair<QString, QString>>;
    using Map = QJsonObject;
    using MapList = QList<QJsonObject>;

    struct Timing {
        qint64 requestTimeoutMs = 15000;
        qint64 retryPauseMs = 1000;
        qint64 homePreloadTimeoutMs = 30000;
        qint64 playlistHeadTimeoutMs = 90000;
        qint64 profileHeadTimeoutMs = 15000;
        qint64 createReelConnectMs = 120000;
        qint64 createReelSendMs = 600000;
        qint64 createReelReceiveMs = 120000;
        qint64 updateReelConnectMs = 30000;
        qint64 updateReelSendMs = 120000;
        qint64 updateReelReceiveMs = 30000;
    };

    struct Options {
        ServerConfig server = ServerConfig::fromEnvironment();
        // Null: the system clock. Not owned. Drives every time limit and the pause between tries.
        Clock *clock = nullptr;
        Timing timing;
    };

    explicit ApiService(Options options, QObject *parent = nullptr);
    ~ApiService() override;

    [[nodiscard]] const ServerConfig &server() const { return m_options.server; }
    // The time limits; tests shorten them.
    [[nodiscard]] const Timing &timing() const { return m_options.timing; }
    void setTiming(const Timing &timing) { m_options.timing = timing; }

    // ---- sign-in token ----
    [[nodiscard]] std::optional<QString> token() const { return m_token; }
    // An empty text counts as no token.
    void setToken(const std::optional<QString> &token);
    void clearToken() { setToken(std::nullopt); }

    // ---- country hooks (installed at start-up) ----
    using TextHook = std::function<QString(const QString &)>;
    void setCountryHooks(TextHook translator, TextHook normalizer);

    // ---- transport ----
    // The envelope's `data` (undefined when it has none). Throws ApiException.
    QCoro::Task<QJsonValue> get(QString action, const Params &query = {});
    // The same, with the answer read on a pool thread: for answers of many records, whose
    // parse would otherwise hold up the UI thread.
    QCoro::Task<QJsonValue> getReadOffThread(QString action, const Params &query = {});
    QCoro::Task<QJsonValue> post(QString action, const Params &body = {});
    // Reads one answer: its status, its body text (already decoded). Throws ApiException.
    static QJsonValue unwrap(int httpStatus, const QString &body);
    // The same, with the secret values the request carried taken out of every message. Reads at
    // most a few thousand characters of an answer that is not JSON, whatever its size.
    static QJsonValue unwrap(int httpStatus, const QString &body, const QStringList &secrets);
    // Decodes a body by the charset of its Content-Type. Throws TransportError when the bytes
    // do not fit the charset or the charset is unknown.
    static QString decodeBody(const QByteArray &contentType, const QByteArray &body);
    // Turns a transfer failure into the Persian sentence of its class, with that class as the
    // exception's kind.
    static ApiException friendlyError(const std::exception &failure);
    // "Authorization: Bearer <token>" when signed in.
    [[nodiscard]] QList<std::pair<QByteArray, QByteArray>> authHeaders() const;
    // A text for the log without the token (and any "token=..." parameter or bearer value).
    [[nodiscard]] QString redact(const QString &text) const;
    // The secrets a request carries: the token, and the values of the password fields it sends.
    [[nodiscard]] QStringList secretsOf(const Params &sent = {}) const;

    // ---- titles and catalogue (api_catalog.cpp) ----
    struct MoviesPage {
        Map data; // the answer as it came, `movies` included
        QList<Movie> movies;
    };
    QCoro::Task<QList<Movie>> getMovies();
    QCoro::Task<MoviesPage> getMoviesPaginated(QString category, int limit, int page);
    QCoro::Task<QList<Movie>> searchMovies(QString query, int limit, int page = 1);
    // Absent on any failure or an empty answer.
    QCoro::Task<std::optional<QList<Movie>>> tryGetTopSearches();
    QCoro::Task<Movie> getMovieDetails(qint64 id);
    QCoro::Task<Map> getMovieLinks(qint64 movieId);
    QCoro::Task<Map> getEpisodeLinks(qint64 episodeId);
    QCoro::Task<Map> getMovieEpisodes(qint64 movieId);
    QCoro::Task<MapList> getMovieCast(qint64 movieId);
    QCoro::Task<MapList> getSliders();
    // One try, 30 s; the home sections map.
    QCoro::Task<Map> homePreload();

    // ---- details cache and country index (api_catalog.cpp) ----
    [[nodiscard]] std::optional<Movie> cachedDetails(qint64 id) const;
    using BatchCallback = std::function<void(const QList<Movie> &)>;
    // Details of many titles: cached ones first, then the missing ones fetched `batchSize` at a
    // time. A title that fails is left out; the batch itself never fails.
    QCoro::Task<QList<Movie>> getMovieDetailsBatch(QList<qint64> ids, int batchSize, BatchCallback onBatch = {});
    void indexMovieCountries(const Movie &movie);
    // Ids indexed under a key already normalised by GenreCountryTranslations::normalizeKey.
    [[nodiscard]] QSet<qint64> getMovieIdsForCountry(const QString &key) const;
    static QString cleanSearchQuery(const QString &query);

    // ---- comments on titles (api_comments.cpp) ----
    QCoro::Task<MapList> getComments(qint64 movieId);
    QCoro::Task<bool> addComment(qint64 userId, qint64 movieId, QString text, bool hasSpoiler, double rating);
    QCoro::Task<bool> replyComment(qint64 commentId, QString text);
    QCoro::Task<bool> likeComment(qint64 commentId);
    QCoro::Task<bool> deleteComment(qint64 commentId);

    // ---- saved titles (api_favorites.cpp) ----
    QCoro::Task<QList<qint64>> getFavorites(qint64 userId);
    QCoro::Task<MapList> getFavoritesFull(qint64 userId);
    QCoro::Task<bool> addFavorite(qint64 userId, qint64 movieId);
    QCoro::Task<bool> removeFavorite(qint64 userId, qint64 movieId);

    // ---- actors and saved actors (api_actors.cpp) ----
    QCoro::Task<MapList> getActors(int offset);
    QCoro::Task<Map> getActor(qint64 id);
    QCoro::Task<QList<Movie>> getActorMovies(qint64 actorId);
    QCoro::Task<MapList> searchActors(QString query);
    QCoro::Task<MapList> getActorFavoritesFull(qint64 userId);
    QCoro::Task<bool> addActorFavorite(qint64 userId, qint64 actorId);
    QCoro::Task<bool> removeActorFavorite(qint64 userId, qint64 actorId);

    // ---- watch state (api_watch.cpp; the reads never fail) ----
    QCoro::Task<MapList> getContinueWatching(std::optional<qint64> userId = std::nullopt);
    // The same list, absent when the request failed, so a failure is told from an empty list.
    QCoro::Task<std::optional<MapList>> tryGetContinueWatching(std::optional<qint64> userId = std::nullopt);
    QCoro::Task<std::optional<Map>> getWatchStatus(qint64 userId, qint64 movieId, std::optional<qint64> episodeId);
    QCoro::Task<bool> saveWatchStatus(qint64 userId, qint64 movieId, qint64 position, qint64 duration,
                                      std::optional<qint64> episodeId, QString quality);

    // ---- account (api_account.cpp) ----
    // Keep the token of the answer. An answer without a positive integer `id` is refused.
    QCoro::Task<Map> login(QString identifier, QString password);
    QCoro::Task<Map> registerUser(QString username, QString displayName, QString contact, QString password);
    // Never fails; the token is cleared afterwards whatever happened.
    QCoro::Task<> logout();
    // Ends the server's session of `token`, which need not be the client's own any more (a
    // sign-out clears that first): one try, given up after `timeoutMs`. Never fails and
    // leaves the client's token alone.
    QCoro::Task<> logoutSession(QString token, qint64 timeoutMs);
    QCoro::Task<Map> checkUsername(QString username);
    QCoro::Task<Map> getProfile(qint64 userId);
    // Multipart; `avatarPath` a local image file or empty.
    QCoro::Task<bool> updateProfile(QString bio, QString displayName, std::optional<QString> username = std::nullopt,
                                    QString avatarPath = {});
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<bool> deleteAccount();
    QCoro::Task<bool> setUserPrivacy(bool isPrivate);

    // ---- other users and following (api_social.cpp) ----
    QCoro::Task<Map> publicProfile(qint64 userId);
    QCoro::Task<Map> publicProfileByUsername(QString username);
    QCoro::Task<Map> toggleFollow(qint64 followerId, qint64 followingId);
    QCoro::Task<MapList> getFollowers(qint64 userId);
    QCoro::Task<MapList> getFollowing(qint64 userId);
    QCoro::Task<MapList> searchUsers(QString query);
    QCoro::Task<MapList> getFollowRequests();
    QCoro::Task<bool> acceptFollowRequest(qint64 followerId);
    QCoro::Task<bool> rejectFollowRequest(qint64 followerId);
    QCoro::Task<MapList> getUserReels(qint64 userId);
    QCoro::Task<MapList> getUserPlaylists(qint64 userId);
    QCoro::Task<MapList> getUserComments(qint64 userId);

    // ---- notifications and title requests (api_notifications.cpp) ----
    QCoro::Task<MapList> getNotifications(qint64 userId);
    QCoro::Task<qint64> getUnreadNotificationCount(std::optional<qint64> userId = std::nullopt);
    QCoro::Task<bool> markNotificationRead(qint64 notificationId);
    QCoro::Task<bool> markAllNotificationsRead();
    QCoro::Task<bool> deleteNotification(qint64 notificationId);
    QCoro::Task<bool> createRequest(qint64 userId, QString title, QString type, QString description, QString year);

    // ---- playlists (api_playlists.cpp) ----
    QCoro::Task<MapList> getPlaylists();
    QCoro::Task<Map> getPlaylist(qint64 playlistId);
    QCoro::Task<MapList> getFavoritePlaylists(qint64 userId);
    QCoro::Task<Map> createPlaylist(qint64 userId, QString name, QString bio, QString coverPath = {});
    QCoro::Task<bool> updatePlaylist(qint64 playlistId, QString bio, QString coverPath, QString name);
    QCoro::Task<bool> deletePlaylist(qint64 playlistId);
    QCoro::Task<bool> addToPlaylist(qint64 playlistId, qint64 movieId, std::optional<qint64> userId = std::nullopt);
    QCoro::Task<bool> removeFromPlaylist(qint64 playlistId, qint64 movieId,
                                         std::optional<qint64> userId = std::nullopt);
    QCoro::Task<bool> togglePlaylistLike(qint64 userId, qint64 playlistId);

    // ---- reels and their comments (api_reels.cpp) ----
    QCoro::Task<MapList> getReels();
    QCoro::Task<MapList> getFollowingReels();
    QCoro::Task<MapList> getSavedReels();
    QCoro::Task<Map> getReelById(qint64 reelId);
    // The outcome of posting a reel: the new id when the server confirmed it. An envelope without
    // an id means the upload went through but the server did not confirm a reel; an answer that
    // is no envelope at all (empty, an error page, plain text) fails.
    struct ReelPostResult {
        std::optional<qint64> id;
        [[nodiscard]] bool confirmed() const { return id.has_value(); }
    };
    using ProgressCallback = std::function<void(int percent)>;
    // `fields`: user_id, caption, duration, movie_id, is_published, video and thumbnail (local
    // file paths or file URLs).
    QCoro::Task<ReelPostResult> saveReel(QVariantMap fields, ProgressCallback onProgress = {});
    // True once the server accepted the change; an error envelope raises its message.
    QCoro::Task<bool> updateReel(QString caption, qint64 movieId, qint64 reelId, QString thumbnailPath, qint64 userId);
    QCoro::Task<bool> deleteReel(qint64 reelId);
    QCoro::Task<bool> recordView(qint64 reelId);
    QCoro::Task<bool> toggleReelLike(qint64 userId, qint64 reelId);
    QCoro::Task<bool> toggleReelSave(qint64 userId, qint64 reelId);
    QCoro::Task<MapList> getReelComments(qint64 reelId);
    QCoro::Task<MapList> getReelCommentReplies(qint64 parentId);
    QCoro::Task<qint64> addReelComment(qint64 reelId, QString text, std::optional<qint64> parentId = std::nullopt);
    QCoro::Task<bool> deleteReelComment(qint64 commentId);
    QCoro::Task<bool> pinReelComment(qint64 commentId);
    QCoro::Task<bool> likeReelComment(qint64 commentId);

    // ---- result shapes (api_service.cpp; public for tests and for the few callers that read raw answers) ----
    static MapList listOfMaps(const QJsonValue &data); // throws ApiFormatError
    static MapList objectsOnly(const QJsonValue &data);
    QList<Movie> listOfTitles(const QJsonValue &data) const; // throws ApiFormatError / MovieFormatError
    // The same, needing nothing of the client: runs on a pool thread too.
    static QList<Movie> titlesOf(const QJsonValue &data, const ServerConfig &server);
    static Map mapOrDefault(const QJsonValue &data, const Map &fallback);
    static Map mapOrError(const QJsonValue &data, const QString &message);

Q_SIGNALS:
    void tokenChanged();

private:
    // The two commonest action shapes: a read whose answer is a list of maps, and a write whose
    // only result is that the server accepted it. Parameters by value: they outlive the caller.
    QCoro::Task<MapList> getListOfMaps(QString action, Params query);
    QCoro::Task<bool> postAndConfirm(QString action, Params body);

    enum class Method { Get, Post };
    struct Answer {
        int status = 0;
        QString body;
    };

    // `readOffThread`: the answer is parsed on a pool thread (see getReadOffThread).
    QCoro::Task<QJsonValue> send(Method method, QString action, Params params, bool readOffThread = false);
    QCoro::Task<Answer> transfer(Method method, QString action, QUrl url, QByteArray body, qint64 timeoutMs);
    // The same with a request built by the caller; `secrets` are what it carries besides the
    // client's own token, kept out of every log line.
    QCoro::Task<Answer> transferRequest(Method method, QString action, QNetworkRequest req, QByteArray body,
                                        qint64 timeoutMs, QStringList secrets);
    QUrl apiUrl(const Params &query) const;
    QNetworkRequest makeRequest(const QUrl &url) const;
    [[nodiscard]] TransportError transportErrorOf(QNetworkReply *reply, bool timedOut,
                                                  const QStringList &secrets = {}) const;
    // A file part of a multipart body: the form field, the local file, the file name the server is told.
    struct UploadFile {
        QString field;
        QString path;
        QString fileName;
    };
    // The text fields in their order, then the files, streamed from disk. Throws ApiFileError when
    // a file cannot be opened.
    static void appendFormParts(QHttpMultiPart *body, const Params &fields, const QList<UploadFile> &files);
    // One try; only the head of the answer is timed.
    QCoro::Task<QJsonValue> sendMultipart(QString action, bool tokenInQuery, Params fields, QString fileField,
                                          QString filePath, qint64 headTimeoutMs);
    struct UploadLimits {
        qint64 connectMs;
        qint64 sendMs;
        qint64 receiveMs;
    };
    enum class UploadPhase { Connect, Send, Receive };
    struct UploadAnswer {
        int status = 0;
        QByteArray body;
    };
    // One try, without the token in the query. Throws TransportError (ApiFileError when a file
    // cannot be opened); `timedOutIn` tells which limit passed.
    QCoro::Task<UploadAnswer> upload(QString action, Params fields, QList<UploadFile> files, UploadLimits limits,
                                     ProgressCallback onProgress, UploadPhase *timedOutIn);

    // Steps private to one area, in that area's file.
    Map acceptSignIn(const QJsonValue &data, const QString &invalidMessage); // account
    QCoro::Task<Map> readPublicProfile(QString action, Params query); // other users
    QCoro::Task<std::optional<Movie>> fetchDetailsQuietly(qint64 id); // details cache

    // A cancellation for a request the closing client will not send or read.
    static TransportError closedError();

    Options m_options;
    Clock *m_clock;
    QNetworkAccessManager *m_nam;
    // Set by the destructor: open requests end as cancelled, new ones are not sent.
    bool m_closing = false;
    // Pauses of reads waiting to be tried again, ended by the destructor.
    QList<QPointer<OwnerPause>> m_retryPauses;
    std::optional<QString> m_token;
    TextHook m_countryTranslator;
    TextHook m_countryNormalizer;
    QHash<qint64, Movie> m_detailsCache;
    QHash<QString, QSet<qint64>> m_countryToMovieIds;
};
