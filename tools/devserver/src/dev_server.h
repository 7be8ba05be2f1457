#pragma once

#include "dev_seed.h"
#include "http.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <memory>
#include <optional>

namespace devserver {

class Database;
class ApiHandler;
class WatchParty;
class RealtimeServer;
class ImageFactory;

// One request as the server received it, for tests to read.
struct LoggedRequest
{
    QByteArray method;
    QString path;
    QString action;         // the `action` query parameter ("" for other routes)
    ParamList query;        // decoded, in the order sent
    QByteArray rawQuery;
    HeaderList headers;     // as sent
    QByteArray body;        // raw body (its first 4 MiB; bodySize tells the whole size)
    qint64 bodySize = 0;
    ParamList form;         // decoded form fields (url-encoded or the text parts of multipart), in order
    QStringList fileParts;  // names of multipart file parts
    int status = 0;         // the HTTP status answered (0 while unanswered or stalled)
    qint64 id = 0;          // running number

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] QString queryValue(const QString &name) const;
    [[nodiscard]] QString formValue(const QString &name) const;
    [[nodiscard]] QStringList queryNames() const;
    [[nodiscard]] QStringList formNames() const;
};

// What a fault switch does to the answers of one action (or a route, see setFault()).
struct Fault
{
    enum class Answer {
        Normal,          // the real answer (still delayed / re-statused when asked)
        WarningPrefix,   // PHP warning text, then the real JSON
        TrailingText,    // the real JSON, then stray text
        HtmlError,       // an HTML error page (no JSON), status 500 unless httpStatus says otherwise
        EmptyBody,       // nothing at all
        SuccessWith500,  // a success envelope with HTTP 500
        ErrorWith404,    // an error envelope ("message" below) with HTTP 404
        PlainText,       // `plainTextLength` characters of plain text
        TopLevelList,    // a JSON list instead of an envelope
        WrongCharset,    // the real JSON (UTF-8) declared as charset=iso-8859-1
        InvalidUtf8,     // the real JSON with bytes that are not UTF-8, declared as charset=utf-8
        ErrorEnvelope,   // an error envelope with `message`, status httpStatus (200 when 0)
        Disconnect,      // the connection is dropped without any answer
        Truncate,        // the head and part of the body (cutAfterBytes, else half), then the connection drops
        PatchData,       // the real answer with the keys of `dataPatch` written into its `data` map
        ReplaceData,     // the real envelope with `dataReplacement` as its whole `data`
        UnreadableTitle, // the real answer with one title in `data.movies` that cannot be read
        // Watch-party answers (wp_*): the room's `id` as a JSON number, `is_playing` as 1 or 0,
        // `data` null, `members` missing, a chat history with `controlMessages` appended.
        RoomIdAsNumber,
        PlayingAsNumber,
        DataNull,
        MembersMissing,
        ControlMessagesInHistory,
        // Create answers of older server versions, made from the real answer's `data.id`: the
        // id as text under "playlist_id", "id" 0 with the id in a nested "data" map, or no id.
        IdAsText,
        IdInNestedData,
        IdMissing,
    };
    Answer answer = Answer::Normal;
    int delayMs = 0;          // answer this much later
    bool stall = false;       // never answer (the client has to time out)
    int httpStatus = 0;       // replace the HTTP status (0: keep)
    int plainTextLength = 150;
    qint64 cutAfterBytes = -1;
    QString message = QStringLiteral("خطای آزمایشی سرور");
    // For PatchData: keys replaced (or added) in the answer's `data` map, e.g. a flag sent
    // as text {"is_private": "1"}.
    QJsonObject dataPatch;
    // For ReplaceData: the answer's `data`, e.g. a list of rows in a shape the sample data never
    // makes (an episode without its id).
    QJsonValue dataReplacement;
    // For ControlMessagesInHistory: the texts of the messages added (default: a host hand-over
    // and an episode change).
    QStringList controlMessages{QStringLiteral("__WP_HOST__{\"host_user_id\":2}"),
                                QStringLiteral("__WP_EPISODE__{\"episode_id\":2,\"season_number\":1,\"episode_number\":2,\"title\":\"E2\",\"video_url\":\"/media/short.mp4?e=2\",\"subtitle_url\":\"\",\"quality\":\"720p\"}")};
    int times = -1;           // apply to this many matching requests, then switch itself off (-1: always)
    // Only requests whose query or form holds every one of these name/value pairs match
    // (e.g. {{"offset", "1"}}); empty: every request of the key.
    QList<QPair<QString, QString>> onlyWith;
    // Holds until a successful request of this action arrives from the user `untilUser` (any
    // user when 0), then switches itself off: e.g. the notifications read that fails until the
    // user's profile is saved again ("update_profile"). Empty: only `times` ends it.
    QString untilAction;
    qint64 untilUser = 0;
};

// The development server: the product API, media with Range, generated images, subtitles,
// a MediaWiki-like look-up and sample data, on loopback. It shares no code with the client.
class DevServer : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Folder of the API script on the server ("<origin>/<apiFolder>/api.php").
        QString apiFolder = QStringLiteral("nivra");
        // SQLite file of the server's state; empty keeps it in memory (tests).
        QString databasePath;
        // Reuse the file's data when it already holds a catalogue (the command line does).
        bool keepExistingData = false;
        // Folder of the sample clips; empty: $NIVRA_MEDIA_DIR, else the build's media folder
        // (NIVRA_DEVSERVER_MEDIA_DIR compiled in), else "build-media".
        QString mediaDir;
        // Number of generated titles (the hand-made shapes are part of them); 0: the default.
        int titles = 0;
        // Seed of the sample data; the same seed gives the same catalogue.
        quint32 seed = 1;
        // Where uploaded files go; empty: "uploads" beside the database file, or a temporary
        // folder for an in-memory database.
        QString uploadsDir;
        // Largest request body accepted; bigger ones get an error envelope.
        qint64 maxBodyBytes = 64 * 1024 * 1024;
        // A connection silent this long while no answer is pending is closed.
        int idleTimeoutMs = 30000;
        // Keep at most this many requests in the log (oldest dropped first).
        int requestLogLimit = 5000;
    };

    explicit DevServer(Options options, QObject *parent = nullptr);
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    // Listens on `address`:`port` (0: a free port). Returns the port, 0 on failure.
    quint16 listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString origin() const;
    // "<origin>/<apiFolder>"
    [[nodiscard]] QString apiFolderUrl() const;
    // "<origin>/<apiFolder>/api.php"
    [[nodiscard]] QString apiUrl() const;
    [[nodiscard]] const Options &options() const { return m_options; }
    [[nodiscard]] QString mediaDir() const { return m_mediaDir; }
    [[nodiscard]] QString uploadsDir() const;
    // The MediaWiki-like look-up for actor portraits: "<origin>/wiki/<language>/w/api.php", or
    // with no language "<origin>/w/api.php", which answers each title from the wiki of its script.
    [[nodiscard]] QString wikiApiUrl(const QString &language = {}) const;

    // Demo account of the sample data.
    static QString demoUsername();
    static QString demoPassword();

    // --- Fault switches ---------------------------------------------------------------------
    // `key` is an action name ("home_preload"), "*" for every API action, or a path prefix that
    // begins with "/" ("/media/", "/images/") for the other routes.
    void setFault(const QString &key, const Fault &fault);
    void clearFault(const QString &key);
    void clearFaults();

    // --- Request log ------------------------------------------------------------------------
    [[nodiscard]] QList<LoggedRequest> requestLog() const { return m_log; }
    // The logged requests of one action, oldest first.
    [[nodiscard]] QList<LoggedRequest> requestsFor(const QString &action) const;
    [[nodiscard]] int requestCount(const QString &action) const;
    void clearRequestLog();

    // --- State for tests --------------------------------------------------------------------
    // Signs a user in without HTTP; returns the token ("" for unknown user or bad password).
    QString signIn(const QString &identifier, const QString &password);
    // The id of a user by username (0 when unknown).
    qint64 userId(const QString &username) const;
    // Typed calls that seed the state and read it back (users, titles, comments, rooms, ...).
    DevSeed &seed();
    // The state's SQL handle itself, for tests of the storage (a kept file, the sample data's
    // version); other tests seed through seed().
    Database &database();
    // Open HTTP connections (for disconnect tests).
    [[nodiscard]] int openConnections() const;
    // The watch-party rooms and the real-time endpoint "/centrifugo/connection/websocket" on the
    // HTTP port (settings and test hooks).
    WatchParty &watchParty();
    RealtimeServer &realtime();
    // "ws://127.0.0.1:<port>/centrifugo/connection/websocket"
    [[nodiscard]] QString realtimeUrl() const;

Q_SIGNALS:
    // A request was logged (before it is answered).
    void requestLogged(const devserver::LoggedRequest &request);

private:
    struct Private;
    void handle(const HttpRequest &request, Responder responder);
    HttpResponse route(const HttpRequest &request);
    static HttpResponse applyFault(const Fault &fault, HttpResponse response, bool isApi);
    HttpResponse serveFile(const HttpRequest &request, const QString &filePath, const QByteArray &contentType) const;
    std::optional<Fault> takeFault(const QString &key, const LoggedRequest &request);
    // Switches off the faults that wait for a successful `action` of the request's user.
    void endFaultsAwaiting(const QString &action, const HttpRequest &request);
    void setStatus(qint64 logId, int status);

    Options m_options;
    QString m_mediaDir;
    std::unique_ptr<HttpServer> m_http;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ApiHandler> m_api;
    std::unique_ptr<ImageFactory> m_images;
    QHash<QString, Fault> m_faults;
    QList<LoggedRequest> m_log;
    qint64 m_nextLogId = 1;
    quint16 m_port = 0;
    std::unique_ptr<Private> d;
};

} // namespace devserver

Q_DECLARE_METATYPE(devserver::LoggedRequest)
