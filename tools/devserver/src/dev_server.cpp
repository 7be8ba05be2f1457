/*
 * Runs a local HTTP and WebSocket server over sample data and can make chosen requests go wrong.
 * The constructor prepares the database and the parts that work on it; listen() then fixes the
 * port that the addresses are built from. handle() gets an answer from the API handler or from
 * route(), picks at most one fault, logs the request, and then sends, reshapes, delays, withholds
 * or aborts the answer. The fault table and the log are shared state: taking a fault can use it
 * up, and a log entry gets its status only when its answer is sent.
 */
#include "dev_server.h"

#include "api.h"
#include "database.h"
#include "images.h"
#include "legacy_subtitles.h"
#include "realtime.h"
#include "sample_data.h"
#include "search_samples.h"
#include "watch_party.h"
#include "wiki.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <limits>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace devserver {
Q_LOGGING_CATEGORY(lcServer, "nivra.devserver", QtInfoMsg)
} // namespace devserver

namespace devserver {

namespace {

// The replacement runs on the finished JSON text, so it reaches strings at any depth without
// walking the tree.
QByteArray envelopeBytes(const QJsonObject &envelope, const QString &origin)
{
    QByteArray bytes = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    // Sample data keeps absolute addresses as "{origin}/..." since the port is known only now.
    bytes.replace("{origin}", origin.toUtf8());
    return bytes;
}

// Uses the API's envelope of status, message and data, with an explicit null for data, so that
// failures outside the API can be parsed the same way.
HttpResponse errorJson(int status, const QString &message)
{
    const QJsonObject env{{QStringLiteral("status"), QStringLiteral("error")},
                          {QStringLiteral("message"), message},
                          {QStringLiteral("data"), QJsonValue::Null}};
    return HttpResponse::json(status, QJsonDocument(env).toJson(QJsonDocument::Compact));
}

// A drawn picture, kept a day by the client; none: a 404 with `missing` as its text.
HttpResponse pictureResponse(const QByteArray &bytes, const QByteArray &type, bool headOnly, const QString &missing)
{
    if (bytes.isEmpty())
        return errorJson(404, missing);
    HttpResponse r = HttpResponse::text(200, bytes, type);
    r.setHeader("Cache-Control", "public, max-age=86400");
    r.headOnly = headOnly;
    return r;
}

// Goes by the part after the last dot, in lower case, so "clip.MP4" gives video/mp4. An unknown or
// absent suffix falls through to application/octet-stream.
QByteArray mimeFor(const QString &name)
{
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("mp4") || ext == QLatin1String("m4v"))
        return "video/mp4";
    if (ext == QLatin1String("mkv"))
        return "video/x-matroska";
    if (ext == QLatin1String("webm"))
        return "video/webm";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("webp"))
        return "image/webp";
    if (ext == QLatin1String("srt"))
        return "application/x-subrip; charset=utf-8";
    if (ext == QLatin1String("vtt"))
        return "text/vtt; charset=utf-8";
    if (ext == QLatin1String("ass") || ext == QLatin1String("ssa"))
        return "text/x-ssa; charset=utf-8";
    return "application/octet-stream";
}

// A single file name: no folders, no parent references, nothing hidden.
bool isSafeName(const QString &name)
{
    // The first character must be a letter or digit, which rules out dot files, and slashes are
    // not in the set. The pattern alone would still accept "a..b", hence the second test.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,120}$"));
    return re.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// The environment variable wins over the folder set at build time; with neither, build-media under
// the current working directory is used.
QString defaultMediaDir()
{
    const QByteArray env = qgetenv("NIVRA_MEDIA_DIR");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
#ifdef NIVRA_DEVSERVER_MEDIA_DIR
    return QStringLiteral(NIVRA_DEVSERVER_MEDIA_DIR);
#else
    return QDir(QStringLiteral("build-media")).absolutePath();
#endif
}

} // namespace

// Header names compare without regard to case, and the first match wins. A missing header and one
// with an empty value both come back empty.
QByteArray LoggedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// Names are case-sensitive here, unlike headers. The first of repeated parameters is returned, and
// an absent one looks the same as an empty one.
QString LoggedRequest::queryValue(const QString &name) const
{
    for (const auto &p : query) {
        if (p.first == name)
            return p.second;
    }
    return {};
}

QString LoggedRequest::formValue(const QString &name) const
{
    for (const auto &p : form) {
        if (p.first == name)
            return p.second;
    }
    return {};
}

// Keeps the order of the request and repeats a name that was sent twice, so the list can be
// checked for duplicates.
QStringList LoggedRequest::queryNames() const
{
    QStringList out;
    for (const auto &p : query)
        out << p.first;
    return out;
}

QStringList LoggedRequest::formNames() const
{
    QStringList out;
    for (const auto &p : form)
        out << p.first;
    return out;
}

// ---------------------------------------------------------------------------------------------

struct DevServer::Private
{
    // Set only when neither an uploads folder nor a database path was given. The folder is deleted
    // together with this object, so it has to live as long as the server.
    std::unique_ptr<QTemporaryDir> tempUploads;
    QString uploadsDir;
    std::unique_ptr<WatchParty> watchParty;
    // Declared after watchParty and therefore destroyed before it, because it is constructed with
    // a reference to that object. The same holds for seed below.
    std::unique_ptr<RealtimeServer> realtime;
    std::unique_ptr<DevSeed> seed;
};

namespace {
// Shared by the upgrade handler and realtimeUrl(), so the address handed out is the one that is
// accepted.
const QString kRealtimePath = QStringLiteral("/centrifugo/connection/websocket");
} // namespace

// The order matters: folders first, then a database with a catalogue, then the objects that refer
// to it, and the HTTP handlers last because they call into those objects.
DevServer::DevServer(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_http(std::make_unique<HttpServer>())
    , d(std::make_unique<Private>())
{
    // Lets a LoggedRequest be carried by queued signal connections, as requestLogged may need.
    qRegisterMetaType<devserver::LoggedRequest>();
    m_mediaDir = m_options.mediaDir.isEmpty() ? defaultMediaDir() : QDir(m_options.mediaDir).absolutePath();
    if (m_options.uploadsDir.isEmpty()) {
        // With no database path the uploads go to a temporary folder. With one they sit beside it
        // and last as long: /tmp/dev/data.db gives /tmp/dev/uploads.
        if (m_options.databasePath.isEmpty()) {
            d->tempUploads = std::make_unique<QTemporaryDir>();
            d->uploadsDir = d->tempUploads->path();
        } else {
            d->uploadsDir = QFileInfo(m_options.databasePath).absoluteDir().filePath(QStringLiteral("uploads"));
        }
    } else {
        d->uploadsDir = m_options.uploadsDir;
    }

    m_db = std::make_unique<Database>(m_options.databasePath);
    // Only a kept database with a path and a catalogue can be out of date. One without a catalogue
    // is filled further down anyway.
    if (m_options.keepExistingData && !m_options.databasePath.isEmpty() && m_db->hasCatalogue()
        && SampleData::versionOf(*m_db) != SampleData::kVersion) {
        qCInfo(lcServer) << "the sample data in" << m_options.databasePath << "is from another version of the dev server: made afresh";
        // The Database object is destroyed before its files are removed, so they are not deleted
        // while it still exists. hasCatalogue() is then asked again on the new one.
        m_db.reset();
        Database::removeFiles(m_options.databasePath);
        m_db = std::make_unique<Database>(m_options.databasePath);
    }
    // Sample data is generated when the caller did not ask to keep what is there, or when there is
    // no catalogue to keep.
    if (!(m_options.keepExistingData && m_db->hasCatalogue())) {
        SampleData::Options sample;
        sample.titles = m_options.titles;
        sample.seed = m_options.seed;
        SampleData::generate(*m_db, sample);
    }
    // From here on other objects are built on a reference to *m_db, so m_db must not be reset or
    // replaced after this point.
    m_api = std::make_unique<ApiHandler>(*m_db, d->uploadsDir);
    d->watchParty = std::make_unique<WatchParty>(*m_db);
    d->realtime = std::make_unique<RealtimeServer>(*d->watchParty);
    d->seed = std::make_unique<DevSeed>(*m_db, *d->watchParty);
    m_api->setWatchParty(d->watchParty.get());
    // Connects the two halves: the realtime server was built on the watch party, and the party now
    // gets callbacks to publish and to drop subscriptions. The lambdas hold a plain pointer, so
    // replacing d->realtime would require setting both again.
    d->watchParty->setPublisher([rt = d->realtime.get()](const QString &channel, const QJsonObject &data) { rt->publish(channel, data); });
    d->watchParty->setRevoker([rt = d->realtime.get()](qint64 userId, const QStringList &channels) { rt->unsubscribeUser(userId, channels); });
    // The label is looked up in the database when the factory asks for it, so it follows changes
    // made after start-up.
    m_images = std::make_unique<ImageFactory>([this](const QString &kind, qint64 id) { return SampleData::imageLabel(*m_db, kind, id); });

    m_http->setMaxBodyBytes(m_options.maxBodyBytes);
    m_http->setIdleTimeoutMs(m_options.idleTimeoutMs);
    // Gives errors raised by the HTTP server itself the same JSON envelope as other failures. 413
    // has its own text; other codes include the reason.
    m_http->setErrorHandler([](int status, const QString &reason) {
        if (status == 413)
            return errorJson(413, QStringLiteral("حجم درخواست بیش از حد مجاز است"));
        return errorJson(status, QStringLiteral("درخواست نامعتبر است: %1").arg(reason));
    });
    m_http->setHandler([this](const HttpRequest &request, Responder responder) { handle(request, std::move(responder)); });
    m_http->setUpgradeHandler([this](const HttpRequest &request, QTcpSocket *socket) {
        // Only a GET on the exact realtime path is taken over. Returning true reports that the
        // socket now belongs to the realtime server's handling.
        if (request.path != kRealtimePath || request.method != "GET")
            return false;
        d->realtime->handleUpgrade(request, socket);
        return true;
    });
}

DevServer::DevServer(QObject *parent)
    : DevServer(Options{}, parent)
{
}

DevServer::~DevServer()
{
    m_http.reset(); // connections first: they may still hold answers in flight
}

quint16 DevServer::listen(const QHostAddress &address, quint16 port)
{
    // Keeps the port that the HTTP server reports, not the one asked for. origin() and
    // realtimeUrl() read it, so take addresses from them only after this call.
    m_port = m_http->listen(address, port);
    return m_port;
}

QString DevServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString DevServer::apiFolderUrl() const
{
    return origin() + QLatin1Char('/') + m_options.apiFolder;
}

QString DevServer::apiUrl() const
{
    return apiFolderUrl() + QStringLiteral("/api.php");
}

// An empty language gives /w/api.php and "fa" gives /wiki/fa/w/api.php. route() accepts codes of
// two or three lower-case letters, so another form ends in its 404.
QString DevServer::wikiApiUrl(const QString &language) const
{
    if (language.isEmpty())
        return origin() + QStringLiteral("/w/api.php");
    return origin() + QStringLiteral("/wiki/") + language + QStringLiteral("/w/api.php");
}

QString DevServer::uploadsDir() const
{
    return d->uploadsDir;
}

QString DevServer::demoUsername()
{
    return SampleData::demoUsername();
}

QString DevServer::demoPassword()
{
    return SampleData::demoPassword();
}

// The key is an API action, "*" for any action, or a path prefix that starts with "/". There is
// one fault per key, so a second call replaces the first along with its remaining count.
void DevServer::setFault(const QString &key, const Fault &fault)
{
    m_faults.insert(key, fault);
}

void DevServer::clearFault(const QString &key)
{
    m_faults.remove(key);
}

void DevServer::clearFaults()
{
    m_faults.clear();
}

// Returns copies, oldest first. Entries already dropped because of requestLogLimit are missing
// here and in requestCount().
QList<LoggedRequest> DevServer::requestsFor(const QString &action) const
{
    QList<LoggedRequest> out;
    for (const LoggedRequest &r : m_log) {
        if (r.action == action)
            out.append(r);
    }
    return out;
}

int DevServer::requestCount(const QString &action) const
{
    int n = 0;
    for (const LoggedRequest &r : m_log) {
        if (r.action == action)
            ++n;
    }
    return n;
}

// The id counter is left running. A delayed answer that finishes later then finds no entry for its
// id, and cannot write its status into a newer request.
void DevServer::clearRequestLog()
{
    m_log.clear();
}

QString DevServer::signIn(const QString &identifier, const QString &password)
{
    return m_api->signIn(identifier, password);
}

// count() serves here to read a single integer column: the result is the user's id, not a number
// of rows. NOCASE folds ASCII letters only.
qint64 DevServer::userId(const QString &username) const
{
    return m_db->count(QStringLiteral("SELECT id FROM users WHERE username = ? COLLATE NOCASE"), {username});
}

Database &DevServer::database()
{
    return *m_db;
}

DevSeed &DevServer::seed()
{
    return *d->seed;
}

WatchParty &DevServer::watchParty()
{
    return *d->watchParty;
}

RealtimeServer &DevServer::realtime()
{
    return *d->realtime;
}

QString DevServer::realtimeUrl() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_port) + kRealtimePath;
}

int DevServer::openConnections() const
{
    return m_http->openConnections();
}

// Returns a copy of the fault under this key if the request qualifies, and counts that use. A
// request that does not qualify leaves the fault and its count untouched.
std::optional<Fault> DevServer::takeFault(const QString &key, const LoggedRequest &request)
{
    auto it = m_faults.find(key);
    if (it == m_faults.end())
        return std::nullopt;
    // Every wanted name and value pair must be present, but each may come from either the query or
    // the form.
    for (const auto &want : std::as_const(it->onlyWith)) {
        const bool inQuery = request.query.contains(want);
        const bool inForm = request.form.contains(want);
        if (!inQuery && !inForm)
            return std::nullopt;
    }
    // Copied before the erase below, which would invalidate the iterator. With times = 2 the first
    // use leaves 1 and the second reaches 0 and removes the fault; with 0 or less it stays until
    // it is cleared.
    Fault f = it.value();
    if (it->times > 0 && --it->times == 0)
        m_faults.erase(it);
    return f;
}

// Removes faults that were set to last until a certain action succeeds, whatever key they are
// stored under. With untilUser set, the success has to come from that user.
void DevServer::endFaultsAwaiting(const QString &action, const HttpRequest &request)
{
    qint64 user = -1; // read from the token only when a fault asks for one
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        bool ends = !it->untilAction.isEmpty() && it->untilAction == action;
        if (ends && it->untilUser > 0) {
            // The user is worked out for the first fault that needs it and then reused for the
            // others in the loop.
            if (user < 0)
                user = m_api->userOf(request);
            ends = user == it->untilUser;
        }
        // erase() already returns the following element, so the iterator moves on exactly once in
        // either case.
        it = ends ? m_faults.erase(it) : std::next(it);
    }
}

// Searches from the newest entry, since the one wanted is normally near the end. If the limit or
// clearRequestLog() has removed it, nothing happens.
void DevServer::setStatus(qint64 logId, int status)
{
    for (qsizetype i = m_log.size() - 1; i >= 0; --i) {
        if (m_log[i].id == logId) {
            m_log[i].status = status;
            return;
        }
    }
}

// Works in a fixed order: produce the real answer, choose a fault, log, reshape, then deliver. The
// log entry is written even if the client never gets an answer.
void DevServer::handle(const HttpRequest &request, Responder responder)
{
    LoggedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.query = request.query;
    entry.rawQuery = request.rawQuery;
    entry.headers = request.headers;
    // Uploads can be large and the log keeps thousands of requests.
    entry.body = request.body.left(4 * 1024 * 1024);
    entry.bodySize = request.body.size();
    entry.id = m_nextLogId++;

    const QString apiPath = QLatin1Char('/') + m_options.apiFolder + QStringLiteral("/api.php");
    // Only the exact configured path reaches the API. Anything else goes to route(), which knows
    // pictures, media, subtitles and the wiki look-up.
    const bool isApi = request.path == apiPath;
    HttpResponse response;
    std::optional<Fault> fault;

    if (isApi) {
        entry.action = request.queryValue(QStringLiteral("action"));
        ParamList form;
        QStringList files;
        // The API runs before a fault is chosen, so its changes to the data stand even when the
        // client then sees an error or a dropped connection.
        const ApiHandler::Result result = m_api->handle(request, origin(), &form, &files);
        entry.form = form;
        entry.fileParts = files;
        response = HttpResponse::json(result.status, envelopeBytes(result.envelope, origin()));
        // Comes before the fault is taken, so a fault that waits for this action is already gone
        // for the request that ends it. An error envelope or a status other than 200 does not
        // count as success.
        if (result.status == 200 && result.envelope.value(QStringLiteral("status")) == QLatin1String("success"))
            endFaultsAwaiting(entry.action, request);
        // The action's own fault is tried first, and "*" only if that one is absent or does not
        // qualify. At most one of them is used up.
        fault = takeFault(entry.action, entry);
        if (!fault)
            fault = takeFault(QStringLiteral("*"), entry);
    } else {
        response = route(request);
        QString matched;
        // The longest matching prefix wins: with "/media" and "/media/reel" set, /media/reel-1.mp4
        // takes the second. If its onlyWith pairs do not match, the shorter key is not tried.
        for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
            if (it.key().startsWith(QLatin1Char('/')) && request.path.startsWith(it.key()) && it.key().size() > matched.size())
                matched = it.key();
        }
        if (!matched.isEmpty())
            fault = takeFault(matched, entry);
    }

    // Appended before delivery, so the status is not known yet; setStatus() fills it in by id. A
    // limit of 0 or less keeps the whole log.
    m_log.append(entry);
    while (m_options.requestLogLimit > 0 && m_log.size() > m_options.requestLogLimit)
        m_log.removeFirst();
    // Listeners run before the answer goes out and see an entry without its final status. The
    // fault is already a copy, so changing the fault table in a listener affects later requests
    // only.
    Q_EMIT requestLogged(entry);

    if (fault)
        response = applyFault(*fault, std::move(response), isApi);
    const qint64 logId = entry.id;
    // The connection is closed without a response, so the entry's status is never set.
    if (fault && fault->answer == Fault::Answer::Disconnect) {
        if (fault->delayMs > 0)
            QTimer::singleShot(fault->delayMs, this, [responder] { responder.abort(); });
        else
            responder.abort();
        return;
    }
    // Tested before the delay, so delayMs has no effect on a stalled request.
    if (fault && fault->stall)
        return; // never answered: the client has to give up by itself
    if (fault && fault->delayMs > 0) {
        // The response, responder and id are captured by value because handle() has returned by
        // the time the timer fires. With this as context, the timer does not fire once the server
        // is destroyed.
        QTimer::singleShot(fault->delayMs, this, [this, responder, response, logId] {
            setStatus(logId, response.status);
            responder.send(response);
        });
        return;
    }
    setStatus(logId, response.status);
    responder.send(std::move(response));
}

// Reshapes a finished answer. Some cases replace it outright and others edit its body or headers;
// the fault's own httpStatus is applied last, over whatever the case chose.
HttpResponse DevServer::applyFault(const Fault &fault, HttpResponse response, bool isApi)
{
    const int status = fault.httpStatus;
    auto text = [](int code, const QByteArray &body, const QByteArray &type) { return HttpResponse::text(code, body, type); };
    switch (fault.answer) {
    case Fault::Answer::Normal:
        break;
    case Fault::Answer::WarningPrefix:
        // The JSON stays intact after the text, so a client can still recover it by skipping ahead
        // to the envelope.
        response.body.prepend("<br />\n<b>Warning</b>:  Undefined array key \"poster\" in <b>/var/www/html/api.php</b> on line <b>214</b><br />\n");
        response.setHeader("Content-Type", "text/html; charset=UTF-8");
        break;
    case Fault::Answer::TrailingText:
        response.body.append("\nDebug: 12 queries in 0.031s\n");
        response.setHeader("Content-Type", "text/html; charset=UTF-8");
        break;
    case Fault::Answer::HtmlError:
        response = text(500,
                        "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head><body>\n"
                        "<h1>Internal Server Error</h1>\n<p>The server encountered an internal error or misconfiguration and was unable to"
                        " complete your request.</p>\n<hr>\n<address>Apache/2.4.57 (Debian) Server at localhost Port 80</address>\n</body></html>\n",
                        "text/html; charset=iso-8859-1");
        break;
    case Fault::Answer::EmptyBody:
        response = text(200, QByteArray(), "text/html; charset=UTF-8");
        break;
    case Fault::Answer::SuccessWith500:
        // A real success envelope is kept and only its status changes; anything else is swapped
        // for a minimal success body. The search relies on compact JSON, which has no space after
        // the colon.
        if (!isApi || !response.body.contains("\"status\":\"success\""))
            response = HttpResponse::json(500, QByteArrayLiteral("{\"status\":\"success\",\"message\":\"\",\"data\":{}}"));
        response.status = 500;
        break;
    case Fault::Answer::ErrorWith404: {
        const QJsonObject env{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("message"), fault.message}, {QStringLiteral("data"), QJsonValue::Null}};
        response = HttpResponse::json(404, QJsonDocument(env).toJson(QJsonDocument::Compact));
        break;
    }
    // The failure shows only in the envelope, while HTTP says 200. ErrorWith404 above sends the
    // same body but fails at both levels.
    case Fault::Answer::ErrorEnvelope: {
        const QJsonObject env{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("message"), fault.message}, {QStringLiteral("data"), QJsonValue::Null}};
        response = HttpResponse::json(200, QJsonDocument(env).toJson(QJsonDocument::Compact));
        break;
    }
    case Fault::Answer::PlainText: {
        static const QByteArray pattern = "Service temporarily unavailable, try later. ";
        QByteArray body;
        // Appends whole copies and then cuts: a length of 100 takes three copies of 44 bytes, 132
        // in all, and truncates them to 100. A negative length gives an empty body.
        while (body.size() < fault.plainTextLength)
            body.append(pattern);
        body.truncate(qMax(0, fault.plainTextLength));
        response = text(200, body, "text/plain; charset=utf-8");
        break;
    }
    case Fault::Answer::TopLevelList:
        response = HttpResponse::json(200, QByteArrayLiteral("[{\"id\":1},{\"id\":2}]"));
        break;
    case Fault::Answer::WrongCharset:
        // The UTF-8 bytes declared as Latin-1: a client that honours the charset reads mojibake.
        response.setHeader("Content-Type", "application/json; charset=iso-8859-1");
        break;
    case Fault::Answer::InvalidUtf8: {
        QByteArray body = response.body;
        // The searched text is 11 bytes long, so the bytes land just inside the message string.
        // Without a message they go to the very front. 0xC3 cannot be followed by 0x28 in UTF-8,
        // and 0xFF never occurs in it.
        const qsizetype at = body.indexOf("\"message\":\"");
        body.insert(at < 0 ? 0 : at + 11, QByteArray("\xC3\x28\xFF", 3));
        response.body = body;
        response.setHeader("Content-Type", "application/json; charset=utf-8");
        break;
    }
    case Fault::Answer::Truncate: {
        // A file answer is described by its path and length, so its size comes from fileLength,
        // which for a range is the length of that range. A negative cutAfterBytes means half: 1001
        // bytes are cut after 500.
        const qint64 length = response.filePath.isEmpty() ? response.body.size() : response.fileLength;
        response.cutAfter = fault.cutAfterBytes >= 0 ? fault.cutAfterBytes : length / 2;
        break;
    }
    // Nothing to reshape: handle() aborts the connection once this returns.
    case Fault::Answer::Disconnect:
        break;
    case Fault::Answer::RoomIdAsNumber:
    case Fault::Answer::PlayingAsNumber:
    case Fault::Answer::DataNull:
    case Fault::Answer::MembersMissing:
    case Fault::Answer::ControlMessagesInHistory: {
        // Five kinds share one patch function and differ only in the name passed to it. The last
        // branch takes what is left, so a further case label here needs a branch of its own.
        const QString kind = fault.answer == Fault::Answer::RoomIdAsNumber ? QStringLiteral("id_as_number")
            : fault.answer == Fault::Answer::PlayingAsNumber             ? QStringLiteral("playing_as_number")
            : fault.answer == Fault::Answer::DataNull                    ? QStringLiteral("data_null")
            : fault.answer == Fault::Answer::MembersMissing              ? QStringLiteral("members_missing")
                                                                         : QStringLiteral("control_messages");
        if (isApi)
            response.body = patchWatchPartyAnswer(kind, response.body, QJsonArray::fromStringList(fault.controlMessages));
        break;
    }
    case Fault::Answer::PatchData: {
        // A body that is not a JSON object parses to an empty one, its data is then undefined, and
        // the answer stays as it was.
        QJsonObject env = QJsonDocument::fromJson(response.body).object();
        const QJsonValue data = env.value(QStringLiteral("data"));
        if (!isApi || !data.isObject())
            break;
        QJsonObject patched = data.toObject();
        // The merge is shallow: a key in the patch replaces the whole value under it, nested
        // objects included.
        for (auto it = fault.dataPatch.begin(); it != fault.dataPatch.end(); ++it)
            patched.insert(it.key(), it.value());
        env.insert(QStringLiteral("data"), patched);
        response.body = QJsonDocument(env).toJson(QJsonDocument::Compact);
        break;
    }
    case Fault::Answer::ReplaceData: {
        QJsonObject env = QJsonDocument::fromJson(response.body).object();
        // Asks only for a non-empty envelope, so unlike PatchData this also works when data is
        // null or a list.
        if (!isApi || env.isEmpty())
            break;
        env.insert(QStringLiteral("data"), fault.dataReplacement);
        response.body = QJsonDocument(env).toJson(QJsonDocument::Compact);
        break;
    }
    case Fault::Answer::IdAsText:
    case Fault::Answer::IdInNestedData:
    case Fault::Answer::IdMissing: {
        QJsonObject env = QJsonDocument::fromJson(response.body).object();
        const QJsonValue data = env.value(QStringLiteral("data"));
        if (!isApi || !data.isObject())
            break;
        // toInteger() gives 0 if the id is missing or is sent as text, and the reshaped answers
        // then carry 0.
        const qint64 id = data.toObject().value(QStringLiteral("id")).toInteger();
        QJsonObject reshaped;
        // For id 42 the first form is playlist_id "42", and the second is id 0 with 42 inside an
        // inner data object. Both drop the other fields; the third keeps them and removes only the
        // id.
        if (fault.answer == Fault::Answer::IdAsText) {
            reshaped.insert(QStringLiteral("playlist_id"), QString::number(id));
        } else if (fault.answer == Fault::Answer::IdInNestedData) {
            reshaped.insert(QStringLiteral("id"), 0);
            reshaped.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), id}});
        } else {
            reshaped = data.toObject();
            reshaped.remove(QStringLiteral("id"));
        }
        env.insert(QStringLiteral("data"), reshaped);
        response.body = QJsonDocument(env).toJson(QJsonDocument::Compact);
        break;
    }
    case Fault::Answer::UnreadableTitle:
        if (isApi)
            response.body = SearchSamples::withUnreadableTitle(response.body);
        break;
    }
    // Runs after the switch, so a set httpStatus overrides the code chosen there: ErrorWith404
    // with 503 goes out as 503, with the same body.
    if (status > 0) {
        // A file answered with an error status carries an error text, not the file.
        if (fault.answer == Fault::Answer::Normal && !response.filePath.isEmpty() && (status < 200 || status >= 300)) {
            // errorJson() starts a new response, so the HEAD flag has to be carried over or a body
            // would go with the answer.
            const bool head = response.headOnly;
            response = errorJson(status, QStringLiteral("خطای آزمایشی سرور"));
            response.headOnly = head;
        }
        response.status = status;
    }
    return response;
}

// Tries the path patterns from top to bottom, and the first match answers. The optional leading
// segment in several patterns lets the same files be reached below the API folder.
HttpResponse DevServer::route(const HttpRequest &request)
{
    const QString path = request.path;
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head)
        return errorJson(405, QStringLiteral("روش درخواست پشتیبانی نمی‌شود"));

    if (path == QLatin1String("/health"))
        return HttpResponse::json(200, QByteArrayLiteral("{\"status\":\"ok\"}"));

    // The home tab's featured actors: "/<folder>/uploads/actors/<id>.jpg", drawn portraits.
    // Actor 10 has none uploaded, so the row also shows an initial in place of a portrait.
    static const QRegularExpression actorUploadRe(QStringLiteral("^/(?:[^/]+/)?uploads/actors/([0-9]{1,12})\\.(jpg|jpeg|png)$"));
    if (const auto m = actorUploadRe.match(path); m.hasMatch()) {
        const qint64 id = m.captured(1).toLongLong();
        QByteArray type;
        const QByteArray bytes = id == 10 ? QByteArray() : m_images->image(QStringLiteral("portrait"), id, m.captured(2), &type);
        return pictureResponse(bytes, type, head, QStringLiteral("فایل یافت نشد"));
    }

    // Media: "/media/<file>" from the sample clip folder; uploads: "/uploads/<file>".
    static const QRegularExpression mediaRe(QStringLiteral("^/(?:[^/]+/)?(media|uploads)/([^/]+)$"));
    // The name is a single path segment, so uploads/actors/5.jpg does not match here and belongs
    // to the portraits above.
    if (const auto m = mediaRe.match(path); m.hasMatch()) {
        const QString name = m.captured(2);
        if (!isSafeName(name))
            return errorJson(404, QStringLiteral("فایل یافت نشد"));
        const QString dir = m.captured(1) == QLatin1String("media") ? m_mediaDir : d->uploadsDir;
        HttpResponse r = serveFile(request, QDir(dir).filePath(name), mimeFor(name));
        // "?rate=N" streams the body at N bytes per second: downloads that take a while.
        r.bytesPerSecond = qMax<qint64>(0, request.queryValue(QStringLiteral("rate")).toLongLong());
        return r;
    }

    // Pictures: "/images/<kind>/<id>.<jpg|png>", also below the API folder.
    static const QRegularExpression imageRe(QStringLiteral("^/(?:[^/]+/)?images/([a-z]+)/([0-9]{1,12})\\.(jpg|jpeg|png)$"));
    // The id has at most 12 digits, which fits a 64-bit integer, so the conversion cannot
    // overflow. An empty picture turns into a 404 in pictureResponse().
    if (const auto m = imageRe.match(path); m.hasMatch()) {
        QByteArray type;
        const QByteArray bytes = m_images->image(m.captured(1), m.captured(2).toLongLong(), m.captured(3), &type);
        return pictureResponse(bytes, type, head, QStringLiteral("تصویر یافت نشد"));
    }

    // Subtitle files in old encodings and a broken one: "/subtitles/<cp1256|latin1|broken>-<id>.<ext>".
    static const QRegularExpression legacySubRe(QStringLiteral("^/(?:[^/]+/)?subtitles/(cp1256|latin1|broken)-([0-9]{1,12})\\.(srt|vtt|ass)$"));
    if (const auto m = legacySubRe.match(path); m.hasMatch()) {
        // The type names no charset, so the client has to work out the encoding from the bytes.
        HttpResponse r = HttpResponse::text(200, makeLegacySubtitle(m.captured(1), m.captured(2).toLongLong()), "text/plain");
        r.headOnly = head;
        return r;
    }

    // Subtitles: "/subtitles/<kind>-<id>.<srt|vtt|ass>" (kind: movie or episode).
    static const QRegularExpression subRe(QStringLiteral("^/(?:[^/]+/)?subtitles/(movie|episode)-([0-9]{1,12})\\.(srt|vtt|ass)$"));
    if (const auto m = subRe.match(path); m.hasMatch()) {
        // Episodes are moved up by a million so that they do not share an id with a movie: movie 5
        // stays 5, episode 5 becomes 1000005.
        const qint64 id = m.captured(2).toLongLong() + (m.captured(1) == QLatin1String("episode") ? 1000000 : 0);
        HttpResponse r = HttpResponse::text(200, makeSubtitle(m.captured(3), id, 180), mimeFor(path));
        r.headOnly = head;
        return r;
    }

    // The MediaWiki-like look-up: "/wiki/<lang>/w/api.php", and "/w/api.php" for both languages.
    static const QRegularExpression wikiRe(QStringLiteral("^(?:/wiki/([a-z]{2,3}))?/w/api\\.php$"));
    if (const auto m = wikiRe.match(path); m.hasMatch()) {
        const QString lang = m.captured(1);
        // Errors are sent with status 200 and an error object, as MediaWiki does, so a client has
        // to look into the body.
        if (request.queryValue(QStringLiteral("action")) != QLatin1String("query"))
            return HttpResponse::json(200, QByteArrayLiteral("{\"error\":{\"code\":\"badvalue\",\"info\":\"Unrecognized value for parameter \\\"action\\\".\"}}"));
        const QStringList titles = request.queryValue(QStringLiteral("titles")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        // Empty parts were skipped in the split, so "A||B" counts as two titles. Exactly 50 are
        // still accepted.
        if (titles.size() > 50)
            return HttpResponse::json(200, QByteArrayLiteral("{\"error\":{\"code\":\"toomanyvalues\",\"info\":\"Too many values supplied for parameter \\\"titles\\\". The limit is 50.\"}}"));
        const QJsonObject answer = wikiLookup(*m_db, lang, titles, origin());
        return HttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }

    return errorJson(404, QStringLiteral("مسیر یافت نشد: %1").arg(path));
}

// Describes what to send by path, offset and length instead of loading the file. A single byte
// range gives 206 and one that cannot be met gives 416; an absent, malformed or multiple range
// gives the whole file with 200.
HttpResponse DevServer::serveFile(const HttpRequest &request, const QString &filePath, const QByteArray &contentType) const
{
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable())
        return errorJson(404, QStringLiteral("فایل یافت نشد"));
    const qint64 size = info.size();
    // Built from size and modification time in hexadecimal, so a change in either gives a new tag.
    // A file of 4096 bytes has a tag starting with 1000.
    const QByteArray etag = '"' + QByteArray::number(size, 16) + '-' + QByteArray::number(info.lastModified().toMSecsSinceEpoch(), 16) + '"';
    // HTTP dates use English day and month names in GMT, so the C locale is used and not the
    // system's.
    const QByteArray lastModified = QLocale::c().toString(info.lastModified().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();

    HttpResponse r;
    r.status = 200;
    r.filePath = filePath;
    r.fileOffset = 0;
    r.fileLength = size;
    r.headOnly = request.method == "HEAD";
    r.setHeader("Content-Type", contentType);
    r.setHeader("Accept-Ranges", "bytes");
    r.setHeader("ETag", etag);
    r.setHeader("Last-Modified", lastModified);

    QByteArray range = request.header("Range").trimmed();
    // A Range whose If-Range no longer matches gets the whole (changed) file.
    const QByteArray ifRange = request.header("If-Range").trimmed();
    // If-Range may hold either the tag or the date, and both are compared as exact text. One match
    // is enough to keep the range.
    if (!ifRange.isEmpty() && ifRange != etag && ifRange != lastModified)
        range.clear();
    if (range.isEmpty())
        return r;
    // Accepts one range in three forms: "bytes=0-99", "bytes=500-" and "bytes=-500". Both ends
    // empty passes the pattern, so that case is tested separately below.
    static const QRegularExpression rangeRe(QStringLiteral("^bytes\\s*=\\s*(\\d*)\\s*-\\s*(\\d*)\\s*$"));
    const auto m = rangeRe.match(QString::fromLatin1(range));
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return r; // several ranges or another unit: the whole file is a valid answer
    qint64 start = 0;
    qint64 end = size - 1;
    // Digits past the 64-bit range: a start there lies beyond any file, an end or a suffix
    // there covers the whole file.
    const auto number = [](const QString &digits, bool *ok) { return digits.toLongLong(ok); };
    // No first number means the last N bytes: "bytes=-200" on a file of 1000 starts at 800 and
    // ends at 999. A suffix longer than the file starts at 0.
    if (m.captured(1).isEmpty()) {
        bool ok = false;
        qint64 suffix = number(m.captured(2), &ok);
        if (!ok)
            suffix = size;
        if (suffix == 0) {
            start = size; // unsatisfiable
        } else {
            start = qMax<qint64>(0, size - suffix);
        }
    } else {
        bool ok = false;
        start = number(m.captured(1), &ok);
        if (!ok)
            start = std::numeric_limits<qint64>::max();
        // An end past the file is pulled back to the last byte: "bytes=900-5000" on 1000 bytes
        // becomes 900 to 999. Without an end, the range runs to the end of the file.
        if (!m.captured(2).isEmpty()) {
            qint64 last = number(m.captured(2), &ok);
            if (!ok)
                last = std::numeric_limits<qint64>::max();
            if (last < start)
                return r; // an invalid range is ignored
            end = qMin(end, last);
        }
    }
    if (start >= size) {
        HttpResponse bad = HttpResponse::text(416, QByteArray(), contentType);
        bad.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        bad.setHeader("Accept-Ranges", "bytes");
        bad.headOnly = r.headOnly;
        return bad;
    }
    // Both ends are inclusive, hence the + 1: 100 to 199 is 100 bytes. The ETag and Last-Modified
    // set above stay on the partial answer, so the client can use them in a later If-Range.
    r.status = 206;
    r.fileOffset = start;
    r.fileLength = end - start + 1;
    r.setHeader("Content-Range", "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/' + QByteArray::number(size));
    return r;
}

} // namespace devserver
