/*
 * Answers API requests as JSON objects with status, message and data. ApiHandler::handle() drives
 * it: it decodes the body, finds the action in the table that add() fills, checks the HTTP method
 * and body type, resolves the token to a user id, and runs the action inside a database
 * transaction. Actions read their input through the ApiCall getters, which throw ApiError on bad
 * input; handle() rolls back and turns the exception into the error reply. The record builders
 * shape table rows into reply objects, and several need rows already joined with the owner's
 * columns from users. The handler's shared state is the database, the action table and the uploads
 * directory.
 */
#include "api.h"

#include "database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace devserver {
// The threshold is warning, so debug and info messages in this category stay off unless logging
// rules enable them.
Q_LOGGING_CATEGORY(lcApi, "nivra.devserver.api", QtWarningMsg)
} // namespace devserver

namespace devserver {

namespace {

// Part of what makes a stored password hash match: signIn() recomputes with this count and reads
// none from the user row, so changing it makes existing hashes stop matching.
constexpr int kPasswordIterations = 4096;

// In handle(), the first text answers a missing token and the second a token that conflicts or
// names no session, both with 401; the third goes with 403 from selfUser().
const QString kMsgLogin = QStringLiteral("برای این کار باید وارد شوید");
const QString kMsgBadToken = QStringLiteral("نشست شما معتبر نیست. لطفاً دوباره وارد شوید.");
const QString kMsgForbidden = QStringLiteral("اجازه این کار را ندارید");

// Throws instead of returning. Being noreturn lets value-returning functions such as flag() end
// with a call to it. The ApiError reaches handle(), which rolls back the open transaction and
// answers with this status and message.
[[noreturn]] void fail(int status, const QString &message)
{
    throw ApiError{status, message};
}

// Replaces each ASCII digit by the one at the same offset from U+06F0, so 42 becomes ۴۲. Other
// characters, such as a minus sign, stay as they are.
QString persianDigits(qint64 n)
{
    QString s = QString::number(n);
    for (QChar &c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return s;
}

// A value that is not a string, malformed JSON, or JSON whose top level is not an object all give
// an empty object. Callers therefore see missing keys or isEmpty(), not an error.
QJsonObject parseObject(const QJsonValue &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

// The name is trimmed first so that a leading space does not become the initial; a blank name gets
// a fixed letter, so the result is not empty.
QString initialOf(const QString &name)
{
    const QString t = name.trimmed();
    return t.isEmpty() ? QStringLiteral("ن") : t.left(1);
}

// Has three outcomes: empty when there is no header, the token when the scheme is Bearer in any
// letter case, and a marker otherwise. A bare "Bearer" is only six characters after trimming, so
// it also ends up as the marker.
QByteArray bearerToken(const HttpRequest &req)
{
    const QByteArray auth = req.header("Authorization").trimmed();
    if (auth.isEmpty())
        return {};
    if (auth.size() > 7 && auth.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return auth.mid(7).trimmed();
    // The marker must not be empty: handle() takes an empty result as "no header" and could go on
    // as an anonymous call. As a non-empty token it is looked up, matches no hex token from
    // createSession(), and gives 401.
    return QByteArray("\x01invalid"); // an Authorization header of another kind never signs in
}

// The sessions table holds this hash, not the token. createSession() and userForToken() must both
// use it, and it takes no salt because the lookup is by equality on the hash.
QString tokenHash(const QByteArray &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::optional<QString> containsPattern(const QString &text)
{
    // Text with a NUL character has no pattern. Callers have to handle the empty optional before
    // they build a query.
    if (text.contains(QChar(u'\0')))
        return std::nullopt;
    QString escaped = text.toLower();
    // The backslash has to be doubled first; done later, it would also double the backslashes
    // added for % and _. For example, 50%_a becomes %50\%\_a%. In SQLite, LIKE has no default
    // escape character, so the query must declare the backslash with ESCAPE.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Returns true only once the closing delimiter is reached. Parts are appended as they are found,
// so after a false return the list may still hold the earlier ones; handle() logs those even when
// it refuses the request.
bool parseMultipart(const QByteArray &body, const QByteArray &contentType, QList<MultipartPart> &parts)
{
    const qsizetype b = contentType.indexOf("boundary=");
    if (b < 0)
        return false;
    // Skips the nine characters of "boundary=". Whatever follows a semicolon is cut next, then
    // spaces and a pair of quotes are removed, so boundary="abc"; charset=x yields abc.
    QByteArray boundary = contentType.mid(b + 9);
    const qsizetype semi = boundary.indexOf(';');
    if (semi >= 0)
        boundary.truncate(semi);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return false;
    const QByteArray delim = "--" + boundary;
    // Anything in the body before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delim);
    if (pos < 0)
        return false;
    // At the top of each round pos stands on the two dashes of a delimiter; the last line of the
    // loop restores this for the next part.
    for (;;) {
        pos += delim.size();
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        // After a delimiter only "--" or a line break is accepted. Even a space there makes the
        // whole body count as broken.
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return false;
        MultipartPart part;
        const QList<QByteArray> lines = body.mid(pos, headEnd - pos).split('\n');
        for (const QByteArray &rawLine : lines) {
            // Splitting on the line feed leaves a carriage return at the end of each line, which
            // the trim removes.
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a colon and lines with nothing before it.
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-type") {
                part.contentType = value;
            } else if (key == "content-disposition") {
                // The name must follow the start of the value or a semicolon. Without that anchor
                // the pattern would also match the tail of filename="...". The value form-data;
                // name="a"; filename="b.png" gives the name a and the file name b.png.
                static const QRegularExpression nameRe(QStringLiteral("(?:^|;)\\s*name=\"([^\"]*)\""));
                static const QRegularExpression fileRe(QStringLiteral("(?:^|;)\\s*filename=\"([^\"]*)\""));
                const QString v = QString::fromUtf8(value);
                if (const auto m = nameRe.match(v); m.hasMatch())
                    part.name = m.captured(1);
                if (const auto m = fileRe.match(v); m.hasMatch())
                    part.fileName = m.captured(1).isEmpty() ? QStringLiteral("upload") : m.captured(1);
            }
        }
        const qsizetype dataStart = headEnd + 4;
        // The line break before a delimiter belongs to the delimiter and not to the data, so the
        // search includes it and the data stops just before it. Binary content keeps its own line
        // breaks.
        const qsizetype next = body.indexOf("\r\n" + delim, dataStart);
        if (next < 0)
            return false;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Steps over that line break so that pos is on the dashes again.
        pos = next + 2;
    }
}

// ---------------------------------------------------------------------------------------------

bool ApiCall::has(const QString &name) const
{
    // A parameter sent with an empty value counts as present. The getters depend on this to tell
    // "missing" from "empty".
    for (const auto &p : params) {
        if (p.first == name)
            return true;
    }
    return false;
}

QString ApiCall::raw(const QString &name) const
{
    // When a name is repeated, the first one wins. A missing name gives a null string that looks
    // like an empty value, so callers that care about the difference ask has() first.
    for (const auto &p : params) {
        if (p.first == name)
            return p.second;
    }
    return {};
}

// A value of only spaces is refused unless allowEmpty is set, but the accepted value is returned
// untrimmed. Callers that need it trimmed must do so themselves.
QString ApiCall::text(const QString &name, bool allowEmpty) const
{
    if (!has(name))
        fail(400, QStringLiteral("پارامتر %1 الزامی است").arg(name));
    const QString v = raw(name);
    if (!allowEmpty && v.trimmed().isEmpty())
        fail(400, QStringLiteral("پارامتر %1 نباید خالی باشد").arg(name));
    return v;
}

// The fallback applies only when the parameter is absent. An empty value comes back as empty,
// unlike in optInteger() and number(), where it counts as absent.
QString ApiCall::optText(const QString &name, const QString &fallback) const
{
    return has(name) ? raw(name) : fallback;
}

qint64 ApiCall::integer(const QString &name) const
{
    if (!has(name))
        fail(400, QStringLiteral("پارامتر %1 الزامی است").arg(name));
    // Eighteen digits at most: 999999999999999999 is below the qint64 limit of about 9.22e18, so
    // the conversion below cannot overflow. A 19-digit number is refused even where it would fit,
    // and so is a leading plus sign.
    static const QRegularExpression intRe(QStringLiteral("^-?[0-9]{1,18}$"));
    const QString v = raw(name);
    if (!intRe.match(v).hasMatch())
        fail(400, QStringLiteral("پارامتر %1 باید عدد صحیح باشد").arg(name));
    return v.toLongLong();
}

// Absent and empty both give the fallback, but a malformed value is still answered with 400 by
// integer().
qint64 ApiCall::optInteger(const QString &name, qint64 fallback) const
{
    if (!has(name) || raw(name).isEmpty())
        return fallback;
    return integer(name);
}

double ApiCall::number(const QString &name, double fallback) const
{
    if (!has(name) || raw(name).isEmpty())
        return fallback;
    bool ok = false;
    const double d = raw(name).toDouble(&ok);
    if (!ok || !std::isfinite(d))
        fail(400, QStringLiteral("پارامتر %1 باید عدد باشد").arg(name));
    return d;
}

bool ApiCall::flag(const QString &name, bool fallback) const
{
    if (!has(name))
        return fallback;
    // Flags travel as "1" or "0" and nothing else: "true" or "" is a client fault.
    const QString v = raw(name);
    if (v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("0"))
        return false;
    fail(400, QStringLiteral("پارامتر %1 باید ۰ یا ۱ باشد").arg(name));
}

// Lets a client name its own id, but no other. Without the parameter the caller's id from the
// token is used; a different id gives 403. Actions on a user's own data can take the id from here
// without another check.
qint64 ApiCall::selfUser(const QString &name) const
{
    if (!has(name))
        return userId;
    const qint64 id = integer(name);
    if (id != userId)
        fail(403, kMsgForbidden);
    return id;
}

// The pointer refers to an element of this call's files, so it is valid only while the call lives
// and the list is unchanged. It is null when no file part has that name.
const MultipartPart *ApiCall::file(const QString &name) const
{
    for (const MultipartPart &p : files) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

ApiHandler::ApiHandler(Database &db, QString uploadsDir)
    : m_db(db)
    , m_uploadsDir(std::move(uploadsDir))
{
    // handle() answers 400 for a name that is not in the table, so the actions are registered
    // before the handler can receive its first request.
    registerActions();
}

qint64 ApiHandler::now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Picks the largest unit that fits and rounds down: 7199 seconds is one hour, 10 days is one week,
// 29 days is four weeks. Months count as 30 days and years as 365, so 364 days reads as 12 months
// and 365 days as one year.
QString ApiHandler::timeAgo(qint64 t)
{
    // A time in the future, for example after a clock change, is clamped to zero and reads as
    // "just now".
    const qint64 d = qMax<qint64>(0, now() - t);
    if (d < 60)
        return QStringLiteral("همین الان");
    if (d < 3600)
        return persianDigits(d / 60) + QStringLiteral(" دقیقه پیش");
    if (d < 86400)
        return persianDigits(d / 3600) + QStringLiteral(" ساعت پیش");
    if (d < 7 * 86400)
        return persianDigits(d / 86400) + QStringLiteral(" روز پیش");
    if (d < 30 * 86400)
        return persianDigits(d / (7 * 86400)) + QStringLiteral(" هفته پیش");
    if (d < 365 * 86400)
        return persianDigits(d / (30 * 86400)) + QStringLiteral(" ماه پیش");
    return persianDigits(d / (365 * 86400)) + QStringLiteral(" سال پیش");
}

// Gives the same 32 bytes for the same password and salt, which is what lets signIn() compare. The
// digest and the length are fixed here and not kept with the user, so code that stores a password
// has to use this method too.
QByteArray ApiHandler::hashPassword(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kPasswordIterations, 32);
}

// Each call adds a new session row and leaves the user's other sessions alone. The token itself
// exists only in the return value; it cannot be read back later, because the table holds its hash.
QString ApiHandler::createSession(qint64 userId)
{
    QByteArray raw(32, Qt::Uninitialized);
    // fillRange() counts 32-bit words, not bytes: 32 / 4 = 8 words fill the whole buffer, which
    // was left uninitialized. In hex the token is 64 characters long.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QByteArray token = raw.toHex();
    m_db.exec(QStringLiteral("INSERT INTO sessions (token_hash, user_id, created_at) VALUES (?, ?, ?)"),
              {tokenHash(token), userId, now()});
    return QString::fromLatin1(token);
}

qint64 ApiHandler::userForToken(const QByteArray &token)
{
    if (token.isEmpty())
        return 0;
    // The count helper is used here to read an id as a number, and handle() takes 0 as "no
    // session". The join makes a session whose user row is gone match nothing.
    return m_db.count(QStringLiteral("SELECT s.user_id FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?"),
                      {tokenHash(token)});
}

// An unknown identifier and a wrong password both give an empty string, so the caller cannot tell
// them apart and has to check for it. Success returns the token of a new session.
QString ApiHandler::signIn(const QString &identifier, const QString &password)
{
    // The identifier may be a username or a contact and is bound once for each. The test for a
    // non-empty contact keeps an empty identifier from matching accounts that have none. Salt and
    // hash are read as hex so that the binary values survive the trip through JSON.
    const QJsonObject u = m_db.row(QStringLiteral("SELECT id, hex(password_salt) AS salt, hex(password_hash) AS hash FROM users"
                                                  " WHERE username = ? COLLATE NOCASE OR (contact <> '' AND contact = ? COLLATE NOCASE)"),
                                   {identifier.trimmed(), identifier.trimmed()});
    if (u.isEmpty())
        return {};
    const QByteArray salt = QByteArray::fromHex(u.value(QStringLiteral("salt")).toString().toLatin1());
    const QByteArray hash = QByteArray::fromHex(u.value(QStringLiteral("hash")).toString().toLatin1());
    // An account without a stored hash is refused whatever the password.
    if (hash.isEmpty() || hashPassword(password, salt) != hash)
        return {};
    return createSession(u.value(QStringLiteral("id")).toInteger());
}

// Names are unique keys: adding a name a second time replaces the earlier action without notice.
void ApiHandler::add(const QString &name, Kind kind, bool needsUser, std::function<QJsonValue(ApiCall &)> run,
                     const QString &message)
{
    m_actions.insert(name, Action{kind, needsUser, std::move(run), message});
}

// The order of the checks decides which error a client sees: action name, then method, body type,
// token, and last the action's own checks. formOut and filesOut may be null; they are filled
// before any check, so they also describe requests that are refused.
ApiHandler::Result ApiHandler::handle(const HttpRequest &req, const QString &origin, ParamList *formOut, QStringList *filesOut)
{
    auto error = [](int status, const QString &message) {
        return Result{status, QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                          {QStringLiteral("message"), message},
                                          {QStringLiteral("data"), QJsonValue::Null}}};
    };
    try {
        ApiCall call;
        call.request = &req;
        call.origin = origin;
        call.action = req.queryValue(QStringLiteral("action"));
        // The lower-case copy serves only the prefix comparisons below.
        const QByteArray contentType = req.header("Content-Type").toLower();
        // What the body holds is logged for every request, whatever its action.
        ParamList bodyFields;
        QList<MultipartPart> parts;
        bool multipartOk = true;
        if (contentType.startsWith("multipart/form-data")) {
            // The original header is passed, not the lower-case copy, because the boundary is
            // case-sensitive. A parse failure is only remembered here; it is reported later, and
            // only for actions that take an upload.
            multipartOk = parseMultipart(req.body, req.header("Content-Type"), parts);
            for (const MultipartPart &p : std::as_const(parts)) {
                // A part without a file name is an ordinary field. For a file only the part's name
                // is recorded, not its content.
                if (p.fileName.isEmpty())
                    bodyFields.append({p.name, QString::fromUtf8(p.data)});
                else if (filesOut)
                    filesOut->append(p.name);
            }
        } else if (contentType.startsWith("application/x-www-form-urlencoded")) {
            bodyFields = decodeForm(req.body);
        }
        if (formOut)
            *formOut = bodyFields;

        // The action name is read from the query string, also for POST requests; an action field
        // in the body does not select anything.
        if (!req.hasQuery(QStringLiteral("action")) || call.action.isEmpty())
            return error(400, QStringLiteral("پارامتر action الزامی است"));
        const auto it = m_actions.constFind(call.action);
        if (it == m_actions.constEnd())
            return error(400, QStringLiteral("عملیات ناشناخته: %1").arg(call.action));
        const Action &action = it.value();

        if (action.kind == Kind::Read) {
            if (req.method != "GET")
                return error(405, QStringLiteral("عملیات %1 باید با GET فرستاده شود").arg(call.action));
            for (const auto &p : req.query) {
                // These two query entries steer the request itself and are kept out of the
                // action's parameters.
                if (p.first != QLatin1String("action") && p.first != QLatin1String("token"))
                    call.params.append(p);
            }
        } else {
            if (req.method != "POST")
                return error(405, QStringLiteral("عملیات %1 باید با POST فرستاده شود").arg(call.action));
            if (action.kind == Kind::Write) {
                // An empty body is accepted with any content type, so that actions without
                // parameters can be called with a bare POST.
                if (!req.body.isEmpty() && !contentType.startsWith("application/x-www-form-urlencoded"))
                    return error(415, QStringLiteral("بدنه درخواست %1 باید فرم (x-www-form-urlencoded) باشد").arg(call.action));
            } else {
                if (!contentType.startsWith("multipart/form-data"))
                    return error(415, QStringLiteral("بدنه درخواست %1 باید multipart/form-data باشد").arg(call.action));
                if (!multipartOk)
                    return error(400, QStringLiteral("بدنه multipart درخواست خراب است"));
                for (const MultipartPart &p : std::as_const(parts)) {
                    if (!p.fileName.isEmpty())
                        call.files.append(p);
                }
            }
            // For POST actions the parameters come from the body alone. Query entries are not
            // merged in, so a parameter sent there counts as missing.
            call.params = bodyFields;
        }

        // Sign-in: the Bearer header and the `token` query must agree and name a live session.
        const QByteArray headerToken = bearerToken(req);
        const QByteArray queryToken = req.queryValue(QStringLiteral("token")).toUtf8();
        if (!headerToken.isEmpty() && !queryToken.isEmpty() && headerToken != queryToken)
            return error(401, kMsgBadToken);
        // Either place is enough on its own; when both are given they are equal at this point.
        const QByteArray token = headerToken.isEmpty() ? queryToken : headerToken;
        // A token that is sent must be valid even where the action does not need a user. A client
        // with an ended session gets 401 instead of an anonymous answer.
        if (!token.isEmpty()) {
            call.userId = userForToken(token);
            if (call.userId == 0)
                return error(401, kMsgBadToken);
        } else if (action.needsUser) {
            return error(401, kMsgLogin);
        }

        // Read actions run in a transaction too. If the action throws anything at all, its writes
        // are rolled back and the exception goes on to the outer handlers, which choose the
        // status. Actions therefore need no cleanup of their own writes.
        m_db.begin();
        QJsonValue data;
        try {
            data = action.run(call);
        } catch (...) {
            m_db.handle().rollback();
            throw;
        }
        m_db.commit();
        return Result{200, QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                       {QStringLiteral("message"), action.successMessage},
                                       {QStringLiteral("data"), data}}};
    } catch (const ApiError &e) {
        return error(e.status, e.message);
    } catch (const SqlError &e) {
        // The details go to the log only, and the client gets a general message. This handler
        // stands before the std::exception one so that database errors keep their own text.
        qCWarning(lcApi) << "sql failure:" << e.what();
        return error(500, QStringLiteral("خطای پایگاه داده سرور"));
    } catch (const std::exception &e) {
        qCWarning(lcApi) << "failure:" << e.what();
        return error(500, QStringLiteral("خطای داخلی سرور"));
    }
}

// --- Records ---------------------------------------------------------------------------------

QJsonObject ApiHandler::publicUser(const QJsonObject &u)
{
    // Copies named fields instead of the whole row. Callers pass rows from SELECT * on users,
    // which include the password columns and the contact; a new column reaches clients only if it
    // is added here.
    const QString display = u.value(QStringLiteral("display_name")).toString();
    const QString username = u.value(QStringLiteral("username")).toString();
    // The initial comes from the display name, or from the username when that is empty, and is
    // sent under two keys that must stay equal. Verified and private are sent as integers, not
    // booleans.
    return QJsonObject{
        {QStringLiteral("id"), u.value(QStringLiteral("id"))},
        {QStringLiteral("username"), username},
        {QStringLiteral("display_name"), display},
        {QStringLiteral("avatar"), u.value(QStringLiteral("avatar"))},
        {QStringLiteral("avatar_initial"), initialOf(display.isEmpty() ? username : display)},
        {QStringLiteral("initial"), initialOf(display.isEmpty() ? username : display)},
        {QStringLiteral("bio"), u.value(QStringLiteral("bio"))},
        {QStringLiteral("is_verified"), u.value(QStringLiteral("is_verified")).toInt()},
        {QStringLiteral("is_private"), u.value(QStringLiteral("is_private")).toInt()},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(u.value(QStringLiteral("created_at")).toInteger(), Qt::UTC)
                                           .toString(Qt::ISODate)},
    };
}

// Only accepted follows are counted, so a pending request to a private account changes neither
// number. userRecord() merges these keys into the user object, so they must not collide with those
// of publicUser().
QJsonObject ApiHandler::profileCounts(qint64 userId)
{
    return QJsonObject{
        {QStringLiteral("followers"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM follows WHERE following_id = ? AND status = 'accepted'"), {userId})},
        {QStringLiteral("following"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM follows WHERE follower_id = ? AND status = 'accepted'"), {userId})},
        {QStringLiteral("reels_count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM reels WHERE user_id = ?"), {userId})},
        {QStringLiteral("playlists_count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM playlists WHERE user_id = ?"), {userId})},
        {QStringLiteral("comments_count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM comments WHERE user_id = ?"), {userId})},
    };
}

// Adds the contact to the public fields, so it suits the account's owner rather than other
// viewers. An unknown id gives an empty object.
QJsonObject ApiHandler::userRecord(qint64 id, bool withToken)
{
    const QJsonObject u = m_db.row(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
    if (u.isEmpty())
        return {};
    QJsonObject out = publicUser(u);
    out.insert(QStringLiteral("contact"), u.value(QStringLiteral("contact")));
    const QJsonObject counts = profileCounts(id);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        out.insert(it.key(), it.value());
    // Not a plain read: each call with withToken set stores another session.
    if (withToken)
        out.insert(QStringLiteral("token"), createSession(id));
    return out;
}

// A title is kept as a JSON text in one column. An unknown id and an empty text both give an empty
// object, which continueWatching() and sliders() use to detect a missing title.
QJsonObject ApiHandler::titleRecord(qint64 id)
{
    const QJsonValue json = m_db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {id}).toString();
    return json.toString().isEmpty() ? QJsonObject() : parseObject(json);
}

// Each row must carry a json column. A row whose text cannot be parsed still adds an empty object,
// so the result is as long as the input.
QJsonArray ApiHandler::titleList(const QJsonArray &rows)
{
    QJsonArray out;
    for (const QJsonValue &r : rows)
        out.append(parseObject(r.toObject().value(QStringLiteral("json"))));
    return out;
}

// where and order are inserted into the SQL as text and have to be fixed fragments written in
// code; anything that comes from a request belongs in values, which are bound to the placeholders.
// An empty fragment leaves its clause out.
QJsonArray ApiHandler::titlesWhere(const QString &where, const QVariantList &values, const QString &order, int limit, int offset)
{
    QString sql = QStringLiteral("SELECT json FROM titles");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset);
    return titleList(m_db.rows(sql, values));
}

// Expects a comments row joined with its author's username, display_name, avatar and is_verified,
// as commentsFor() selects it. It runs one or two count queries per comment; a viewer of 0 is
// anonymous and gets is_liked false without a query.
QJsonObject ApiHandler::commentRecord(const QJsonObject &c, qint64 viewer)
{
    const qint64 id = c.value(QStringLiteral("id")).toInteger();
    const qint64 likes = m_db.count(QStringLiteral("SELECT COUNT(*) FROM comment_likes WHERE comment_id = ?"), {id});
    const QString display = c.value(QStringLiteral("display_name")).toString();
    const QString username = c.value(QStringLiteral("username")).toString();
    // Here "username" holds the name to show, which is the display name when there is one, and the
    // real username goes into "user_handle". reelRecord() and reelCommentRecord() send the real
    // username under "username". Text and like count each appear under two keys.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("movie_id"), c.value(QStringLiteral("title_id"))},
        {QStringLiteral("user_id"), c.value(QStringLiteral("user_id"))},
        {QStringLiteral("parent_id"), c.value(QStringLiteral("parent_id"))},
        {QStringLiteral("username"), display.isEmpty() ? username : display},
        {QStringLiteral("user_handle"), username},
        {QStringLiteral("display_name"), display},
        {QStringLiteral("avatar"), c.value(QStringLiteral("avatar"))},
        {QStringLiteral("avatar_initial"), initialOf(display.isEmpty() ? username : display)},
        {QStringLiteral("is_verified"), c.value(QStringLiteral("is_verified")).toInt()},
        {QStringLiteral("comment"), c.value(QStringLiteral("text"))},
        {QStringLiteral("text"), c.value(QStringLiteral("text"))},
        {QStringLiteral("rating"), c.value(QStringLiteral("rating")).toDouble()},
        {QStringLiteral("has_spoiler"), c.value(QStringLiteral("has_spoiler")).toInt()},
        {QStringLiteral("is_pinned"), c.value(QStringLiteral("is_pinned")).toInt()},
        {QStringLiteral("likes"), likes},
        {QStringLiteral("likes_count"), likes},
        {QStringLiteral("is_liked"), viewer > 0 && m_db.count(QStringLiteral("SELECT COUNT(*) FROM comment_likes WHERE comment_id = ? AND user_id = ?"), {id, viewer}) > 0},
        {QStringLiteral("time_ago"), timeAgo(c.value(QStringLiteral("created_at")).toInteger())},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(c.value(QStringLiteral("created_at")).toInteger(), Qt::UTC).toString(Qt::ISODate)},
    };
}

// Loads the title's comments with one query, then builds the reply tree in memory from three
// indexes: records by id, ids in query order, and child ids by parent. The query order, pinned
// first and then newest, decides only the order of the top-level comments.
QJsonArray ApiHandler::commentsFor(qint64 titleId, qint64 viewer)
{
    const QJsonArray rows = m_db.rows(QStringLiteral("SELECT c.*, u.username, u.display_name, u.avatar, u.is_verified FROM comments c"
                                                     " JOIN users u ON u.id = c.user_id WHERE c.title_id = ? ORDER BY c.is_pinned DESC, c.created_at DESC, c.id DESC"),
                                      {titleId});
    QHash<qint64, QJsonObject> byId;
    QList<qint64> order;
    QMultiHash<qint64, qint64> children;
    for (const QJsonValue &v : rows) {
        const QJsonObject c = v.toObject();
        const qint64 id = c.value(QStringLiteral("id")).toInteger();
        byId.insert(id, commentRecord(c, viewer));
        order.append(id);
        if (!c.value(QStringLiteral("parent_id")).isNull())
            children.insert(c.value(QStringLiteral("parent_id")).toInteger(), id);
    }
    // Replies oldest first under their parent, to any depth.
    std::function<QJsonObject(qint64, int)> build = [&](qint64 id, int depth) {
        QJsonObject o = byId.value(id);
        QList<qint64> kids = children.values(id);
        // The multi-hash does not give values in the order wanted here, so the ids are sorted;
        // ascending ids stand for oldest first.
        std::sort(kids.begin(), kids.end());
        QJsonArray replies;
        // The depth limit bounds the recursion. Top-level comments have depth 0, and a comment at
        // depth 16 gets an empty list and a reply count of 0.
        if (depth < 16) {
            for (qint64 k : kids)
                replies.append(build(k, depth + 1));
        }
        o.insert(QStringLiteral("replies"), replies);
        o.insert(QStringLiteral("replies_count"), replies.size());
        return o;
    };
    QJsonArray out;
    for (qint64 id : std::as_const(order)) {
        // Only comments without a parent start a tree; replies get into the result through their
        // parent. A reply whose parent is not among this title's comments does not appear.
        if (byId.value(id).value(QStringLiteral("parent_id")).isNull())
            out.append(build(id, 0));
    }
    return out;
}

// Expects a reels row joined with the poster's user columns, as reelsWhere() selects it. Each
// record costs two to four count queries plus a title lookup, so the caller's limit also bounds
// the number of queries.
QJsonObject ApiHandler::reelRecord(const QJsonObject &r, qint64 viewer)
{
    const qint64 id = r.value(QStringLiteral("id")).toInteger();
    const qint64 likes = m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_likes WHERE reel_id = ?"), {id});
    const qint64 comments = m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_comments WHERE reel_id = ?"), {id});
    const QString display = r.value(QStringLiteral("display_name")).toString();
    const QString username = r.value(QStringLiteral("username")).toString();
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), r.value(QStringLiteral("user_id"))},
        {QStringLiteral("username"), username},
        {QStringLiteral("poster_name"), display.isEmpty() ? username : display},
        {QStringLiteral("display_name"), display},
        {QStringLiteral("poster_avatar"), r.value(QStringLiteral("avatar"))},
        {QStringLiteral("poster_initial"), initialOf(display.isEmpty() ? username : display)},
        {QStringLiteral("poster_verified"), r.value(QStringLiteral("is_verified")).toInt()},
        {QStringLiteral("video_url"), r.value(QStringLiteral("video_url"))},
        {QStringLiteral("thumbnail"), r.value(QStringLiteral("thumbnail"))},
        {QStringLiteral("thumbnail_url"), r.value(QStringLiteral("thumbnail"))},
        {QStringLiteral("caption"), r.value(QStringLiteral("caption"))},
        {QStringLiteral("duration"), r.value(QStringLiteral("duration"))},
        {QStringLiteral("movie_id"), r.value(QStringLiteral("title_id"))},
        {QStringLiteral("likes"), likes},
        {QStringLiteral("likes_count"), likes},
        {QStringLiteral("comments"), comments},
        {QStringLiteral("comments_count"), comments},
        {QStringLiteral("views_count"), r.value(QStringLiteral("views")).toInteger()},
        {QStringLiteral("views"), r.value(QStringLiteral("views")).toInteger()},
        {QStringLiteral("is_liked"), viewer > 0 && m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_likes WHERE reel_id = ? AND user_id = ?"), {id, viewer}) > 0},
        {QStringLiteral("is_saved"), viewer > 0 && m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_saves WHERE reel_id = ? AND user_id = ?"), {id, viewer}) > 0},
        {QStringLiteral("is_published"), r.value(QStringLiteral("is_published")).toInt()},
        {QStringLiteral("time_ago"), timeAgo(r.value(QStringLiteral("created_at")).toInteger())},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(r.value(QStringLiteral("created_at")).toInteger(), Qt::UTC).toString(Qt::ISODate)},
    };
    const qint64 titleId = r.value(QStringLiteral("title_id")).toInteger();
    // A null title_id reads as 0. Such a reel gets movie_id null and none of the other movie keys,
    // so clients have to expect them to be missing.
    if (titleId > 0) {
        const QJsonObject t = titleRecord(titleId);
        o.insert(QStringLiteral("movie_title"), t.value(QStringLiteral("title")).toString());
        o.insert(QStringLiteral("movie_rating"), t.value(QStringLiteral("rating")).toDouble());
        o.insert(QStringLiteral("movie_year"), t.value(QStringLiteral("year")).toString());
        o.insert(QStringLiteral("movie_poster"), t.value(QStringLiteral("poster_url")).toString());
    } else {
        o.insert(QStringLiteral("movie_id"), QJsonValue::Null);
    }
    return o;
}

// where goes straight after WHERE and must not be empty, unlike in titlesWhere(). It refers to the
// reel as r and the poster as u. Nothing here hides unpublished reels or private accounts; the
// caller has to put that into where, as homePreload() does.
QJsonArray ApiHandler::reelsWhere(const QString &where, const QVariantList &values, qint64 viewer, const QString &order, int limit)
{
    const QJsonArray rows = m_db.rows(QStringLiteral("SELECT r.*, u.username, u.display_name, u.avatar, u.is_verified FROM reels r"
                                                     " JOIN users u ON u.id = r.user_id WHERE ")
                                          + where + QStringLiteral(" ORDER BY ") + (order.isEmpty() ? QStringLiteral("r.created_at DESC, r.id DESC") : order)
                                          + QStringLiteral(" LIMIT %1").arg(limit),
                                      values);
    QJsonArray out;
    for (const QJsonValue &v : rows)
        out.append(reelRecord(v.toObject(), viewer));
    return out;
}

QJsonObject ApiHandler::reelCommentRecord(const QJsonObject &c, qint64 viewer)
{
    const qint64 id = c.value(QStringLiteral("id")).toInteger();
    const qint64 likes = m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_comment_likes WHERE comment_id = ?"), {id});
    const QString display = c.value(QStringLiteral("display_name")).toString();
    const QString username = c.value(QStringLiteral("username")).toString();
    // What the viewer may do, sent as 1 or 0 as the product's server does: the reel's owner
    // pins top-level comments and deletes any; an author deletes their own.
    const qint64 reelOwner = m_db.row(QStringLiteral("SELECT user_id FROM reels WHERE id = ?"), {c.value(QStringLiteral("reel_id")).toInteger()})
                                 .value(QStringLiteral("user_id"))
                                 .toInteger();
    // The viewer test matters for anonymous calls: a reel that is not found reads as owner 0,
    // which would otherwise equal viewer 0 and grant the owner's rights.
    const bool ownsReel = viewer > 0 && reelOwner == viewer;
    // Both null and 0 are taken as "no parent".
    const bool topLevel = c.value(QStringLiteral("parent_id")).isNull() || c.value(QStringLiteral("parent_id")).toInteger() == 0;
    const bool canDelete = ownsReel || (viewer > 0 && c.value(QStringLiteral("user_id")).toInteger() == viewer);
    // Replies are only counted here, and only the direct ones; they are not nested into the record
    // as commentsFor() does for titles.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("can_pin"), ownsReel && topLevel ? 1 : 0},
        {QStringLiteral("can_delete"), canDelete ? 1 : 0},
        {QStringLiteral("reel_id"), c.value(QStringLiteral("reel_id"))},
        {QStringLiteral("user_id"), c.value(QStringLiteral("user_id"))},
        {QStringLiteral("parent_id"), c.value(QStringLiteral("parent_id"))},
        {QStringLiteral("username"), username},
        {QStringLiteral("display_name"), display},
        {QStringLiteral("avatar"), c.value(QStringLiteral("avatar"))},
        {QStringLiteral("avatar_initial"), initialOf(display.isEmpty() ? username : display)},
        {QStringLiteral("is_verified"), c.value(QStringLiteral("is_verified")).toInt()},
        {QStringLiteral("text"), c.value(QStringLiteral("text"))},
        {QStringLiteral("is_pinned"), c.value(QStringLiteral("is_pinned")).toInt()},
        {QStringLiteral("likes"), likes},
        {QStringLiteral("likes_count"), likes},
        {QStringLiteral("is_liked"), viewer > 0 && m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_comment_likes WHERE comment_id = ? AND user_id = ?"), {id, viewer}) > 0},
        {QStringLiteral("replies_count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_comments WHERE parent_id = ?"), {id})},
        {QStringLiteral("time_ago"), timeAgo(c.value(QStringLiteral("created_at")).toInteger())},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(c.value(QStringLiteral("created_at")).toInteger(), Qt::UTC).toString(Qt::ISODate)},
    };
}

// Expects a playlists row joined with the owner's user columns. Without withItems the record
// carries only counts and up to four posters, which suits lists of playlists; with it, the full
// titles are added under two keys.
QJsonObject ApiHandler::playlistRecord(const QJsonObject &p, qint64 viewer, bool withItems)
{
    const qint64 id = p.value(QStringLiteral("id")).toInteger();
    const qint64 items = m_db.count(QStringLiteral("SELECT COUNT(*) FROM playlist_items WHERE playlist_id = ?"), {id});
    const qint64 likes = m_db.count(QStringLiteral("SELECT COUNT(*) FROM playlist_likes WHERE playlist_id = ?"), {id});
    const QString display = p.value(QStringLiteral("display_name")).toString();
    const QString username = p.value(QStringLiteral("username")).toString();
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), p.value(QStringLiteral("name"))},
        {QStringLiteral("bio"), p.value(QStringLiteral("bio"))},
        {QStringLiteral("cover"), p.value(QStringLiteral("cover"))},
        {QStringLiteral("cover_url"), p.value(QStringLiteral("cover"))},
        {QStringLiteral("user_id"), p.value(QStringLiteral("user_id"))},
        {QStringLiteral("owner_id"), p.value(QStringLiteral("user_id"))},
        {QStringLiteral("owner_name"), display.isEmpty() ? username : display},
        {QStringLiteral("owner_username"), username},
        {QStringLiteral("owner_initial"), initialOf(display.isEmpty() ? username : display)},
        {QStringLiteral("owner_avatar"), p.value(QStringLiteral("avatar"))},
        {QStringLiteral("owner_verified"), p.value(QStringLiteral("is_verified")).toInt()},
        {QStringLiteral("movies_count"), items},
        {QStringLiteral("items_count"), items},
        {QStringLiteral("likes_count"), likes},
        {QStringLiteral("is_liked"), viewer > 0 && m_db.count(QStringLiteral("SELECT COUNT(*) FROM playlist_likes WHERE playlist_id = ? AND user_id = ?"), {id, viewer}) > 0},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(p.value(QStringLiteral("created_at")).toInteger(), Qt::UTC).toString(Qt::ISODate)},
    };
    // One query serves both uses: four titles are enough for the posters, while the large limit
    // stands for "all items". Items come in their stored position order, so the posters belong to
    // the first titles of the list.
    const QJsonArray firsts = m_db.rows(QStringLiteral("SELECT t.json FROM playlist_items i JOIN titles t ON t.id = i.title_id"
                                                       " WHERE i.playlist_id = ? ORDER BY i.position LIMIT %1").arg(withItems ? 100000 : 4),
                                        {id});
    const QJsonArray titles = titleList(firsts);
    QJsonArray posters;
    for (const QJsonValue &t : titles) {
        // Needed when all items were loaded, since the poster strip still shows at most four.
        if (posters.size() < 4)
            posters.append(t.toObject().value(QStringLiteral("poster_url")));
    }
    o.insert(QStringLiteral("posters"), posters);
    // Views and watched counts are not kept: a fixed spread by id gives the explore order
    // something to sort by besides the likes.
    o.insert(QStringLiteral("views_count"), (id * 37) % 500);
    o.insert(QStringLiteral("movies_watched"), (id * 11) % 40);
    if (withItems) {
        o.insert(QStringLiteral("movies"), titles);
        o.insert(QStringLiteral("items"), titles);
    }
    return shaped(QStringLiteral("playlist"), id, o);
}

// Starts from the stored JSON and then sets id and works_count from the tables, so those win over
// values in the text. is_favorite is set only for a signed-in viewer; for others it is not added
// as false.
QJsonObject ApiHandler::actorRecord(const QJsonObject &a, qint64 viewer)
{
    QJsonObject o = parseObject(a.value(QStringLiteral("json")));
    const qint64 id = a.value(QStringLiteral("id")).toInteger();
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("works_count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM title_cast WHERE actor_id = ?"), {id}));
    if (viewer > 0)
        o.insert(QStringLiteral("is_favorite"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM actor_favorites WHERE actor_id = ? AND user_id = ?"), {id, viewer}) > 0);
    return o;
}

QJsonObject ApiHandler::notificationRecord(const QJsonObject &n)
{
    // The data column holds JSON as text, written by notify(), and is turned back into an object
    // here. A missing or broken text gives an empty object.
    QJsonObject o{
        {QStringLiteral("id"), n.value(QStringLiteral("id"))},
        {QStringLiteral("type"), n.value(QStringLiteral("type"))},
        {QStringLiteral("title"), n.value(QStringLiteral("title"))},
        {QStringLiteral("message"), n.value(QStringLiteral("message"))},
        {QStringLiteral("is_read"), n.value(QStringLiteral("is_read")).toInt()},
        {QStringLiteral("deep_link"), n.value(QStringLiteral("deep_link"))},
        {QStringLiteral("data"), parseObject(n.value(QStringLiteral("data")))},
        {QStringLiteral("image_url"), n.value(QStringLiteral("image_url"))},
        {QStringLiteral("time_ago"), timeAgo(n.value(QStringLiteral("created_at")).toInteger())},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(n.value(QStringLiteral("created_at")).toInteger(), Qt::UTC).toString(Qt::ISODate)},
    };
    // A picture of this server (a reel's thumbnail, a poster) as a full address, as the card
    // loads only those.
    const QString image = n.value(QStringLiteral("image_url")).toString();
    // Only paths on this server start with a slash; full addresses and empty values stay
    // unchanged. The origin is written as a literal placeholder because this method sees only the
    // row, not the request.
    if (image.startsWith(QLatin1Char('/')))
        o.insert(QStringLiteral("image_url"), QStringLiteral("{origin}") + image);
    const qint64 actorId = n.value(QStringLiteral("actor_id")).toInteger();
    if (actorId > 0) {
        const QJsonObject u = m_db.row(QStringLiteral("SELECT * FROM users WHERE id = ?"), {actorId});
        // When the acting user no longer exists, or the notification had none, the record has no
        // actor key at all.
        if (!u.isEmpty()) {
            // The actor as the notification card reads it: "name", "initial", "verified" and
            // the picture as a full address, beside the public user's own keys.
            QJsonObject actor = publicUser(u);
            const QString display = actor.value(QStringLiteral("display_name")).toString();
            actor.insert(QStringLiteral("name"), display.isEmpty() ? actor.value(QStringLiteral("username")).toString() : display);
            actor.insert(QStringLiteral("verified"), actor.value(QStringLiteral("is_verified")));
            const QString avatar = actor.value(QStringLiteral("avatar")).toString();
            if (avatar.startsWith(QLatin1Char('/')))
                actor.insert(QStringLiteral("avatar"), QStringLiteral("{origin}") + avatar);
            o.insert(QStringLiteral("actor"), actor);
        }
    }
    return o;
}

// Walks the user's watch entries from newest to oldest and overlays the playback state on the
// stored title record. Entry fields such as progress and episode_id are written after the title's
// JSON is loaded, so they replace keys of the same name in it.
QJsonArray ApiHandler::continueWatching(qint64 userId, int limit)
{
    // The latest entry per title; finished titles (95 % or more) are left out.
    const QJsonArray rows = m_db.rows(QStringLiteral(
        "SELECT w.* FROM watch_status w WHERE w.user_id = ? AND w.updated_at = (SELECT MAX(updated_at) FROM watch_status x"
        " WHERE x.user_id = w.user_id AND x.title_id = w.title_id) ORDER BY w.updated_at DESC, w.title_id DESC"), {userId});
    QJsonArray out;
    QSet<qint64> seen;
    for (const QJsonValue &v : rows) {
        const QJsonObject w = v.toObject();
        const qint64 titleId = w.value(QStringLiteral("title_id")).toInteger();
        // Two episodes saved in the same second share the newest time, so the query can return
        // both. Only the first counts, and it is marked as seen before the progress test, so a
        // finished entry is not replaced by its twin.
        if (seen.contains(titleId))
            continue;
        seen.insert(titleId);
        const qint64 position = w.value(QStringLiteral("position")).toInteger();
        const qint64 duration = w.value(QStringLiteral("duration")).toInteger();
        // 2850 of 3000 seconds is exactly 95 and drops the title. An unknown duration of 0 gives
        // progress 0 and keeps it, and a position past the end is capped at 100.
        const double progress = duration > 0 ? qMin(100.0, position * 100.0 / duration) : 0.0;
        if (progress >= 95.0)
            continue;
        QJsonObject t = titleRecord(titleId);
        if (t.isEmpty())
            continue;
        const qint64 episodeId = w.value(QStringLiteral("episode_id")).toInteger();
        t.insert(QStringLiteral("movie_id"), titleId);
        t.insert(QStringLiteral("progress"), progress);
        t.insert(QStringLiteral("position"), position);
        t.insert(QStringLiteral("duration_seconds"), duration);
        t.insert(QStringLiteral("quality"), w.value(QStringLiteral("quality")).toString());
        // One form for every row's own time (the client compares some of these as text).
        t.insert(QStringLiteral("last_watched_at"), QDateTime::fromSecsSinceEpoch(w.value(QStringLiteral("updated_at")).toInteger(), Qt::UTC).toString(Qt::ISODate));
        // Decided by whether this entry names an episode, which overrides the value from the
        // title's JSON.
        t.insert(QStringLiteral("is_series"), episodeId > 0 ? 1 : 0);
        if (episodeId > 0) {
            const QJsonObject e = parseObject(m_db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ?"), {episodeId}).toString());
            t.insert(QStringLiteral("episode_id"), episodeId);
            // If the episode is not found, e is empty. Inserting an undefined value into a
            // QJsonObject removes the key, so season, number and title are then absent.
            t.insert(QStringLiteral("season_number"), e.value(QStringLiteral("season_number")));
            t.insert(QStringLiteral("episode_number"), e.value(QStringLiteral("episode_number")));
            t.insert(QStringLiteral("episode_title"), e.value(QStringLiteral("title")));
            // Every watched episode of the series, numbers written as text the way the
            // product's server writes them.
            QJsonArray episodes;
            // Includes finished episodes as well; the 95 percent rule above applies only to the
            // title's latest entry.
            const QJsonArray watched = m_db.rows(QStringLiteral("SELECT * FROM watch_status WHERE user_id = ? AND title_id = ? AND episode_id > 0"
                                                                " ORDER BY updated_at DESC"), {userId, titleId});
            for (const QJsonValue &wv : watched) {
                const QJsonObject we = wv.toObject();
                const qint64 epId = we.value(QStringLiteral("episode_id")).toInteger();
                const QJsonObject ej = parseObject(m_db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ?"), {epId}).toString());
                const qint64 pos = we.value(QStringLiteral("position")).toInteger();
                const qint64 dur = we.value(QStringLiteral("duration")).toInteger();
                // Position and progress are text while duration stays a number: 600 of 1500
                // seconds gives "600", 1500 and "40.0". The time is written with a space instead
                // of the T used in the outer record. Clients may depend on these differences.
                episodes.append(QJsonObject{
                    {QStringLiteral("episode_id"), epId},
                    {QStringLiteral("season_number"), ej.value(QStringLiteral("season_number"))},
                    {QStringLiteral("episode_number"), ej.value(QStringLiteral("episode_number"))},
                    {QStringLiteral("episode_title"), ej.value(QStringLiteral("title"))},
                    {QStringLiteral("position"), QString::number(pos)},
                    {QStringLiteral("duration"), dur},
                    {QStringLiteral("progress"), QString::number(dur > 0 ? qMin(100.0, pos * 100.0 / dur) : 0.0, 'f', 1)},
                    {QStringLiteral("quality"), we.value(QStringLiteral("quality")).toString()},
                    {QStringLiteral("last_watched_at"), QDateTime::fromSecsSinceEpoch(we.value(QStringLiteral("updated_at")).toInteger(), Qt::UTC)
                                                            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                });
            }
            t.insert(QStringLiteral("episodes"), episodes);
        } else {
            t.insert(QStringLiteral("episode_id"), QJsonValue::Null);
        }
        // The title's own JSON may bring an episodes list; it is dropped when the entry is not
        // about an episode, so that the key means watched episodes only.
        if (episodeId <= 0)
            t.remove(QStringLiteral("episodes"));
        out.append(t);
        // The limit counts entries that were kept. As a LIMIT in the query it would be used up by
        // finished or missing titles and return too few.
        if (out.size() >= limit)
            break;
    }
    return out;
}

QJsonArray ApiHandler::sliders()
{
    QJsonArray out;
    const QJsonArray rows = m_db.rows(QStringLiteral("SELECT * FROM sliders ORDER BY position, id"));
    for (const QJsonValue &v : rows) {
        const QJsonObject s = v.toObject();
        QJsonObject o{
            {QStringLiteral("id"), s.value(QStringLiteral("id"))},
            {QStringLiteral("movie_id"), s.value(QStringLiteral("title_id"))},
            {QStringLiteral("title"), s.value(QStringLiteral("title"))},
            {QStringLiteral("description"), s.value(QStringLiteral("description"))},
            {QStringLiteral("image_url"), s.value(QStringLiteral("image_url"))},
        };
        // The slide keeps its own title, text and picture, and the linked title only adds further
        // fields. A slide whose title is missing is still sent, without those fields.
        const QJsonObject t = titleRecord(s.value(QStringLiteral("title_id")).toInteger());
        if (!t.isEmpty()) {
            o.insert(QStringLiteral("backdrop_url"), t.value(QStringLiteral("backdrop_url")));
            o.insert(QStringLiteral("poster_url"), t.value(QStringLiteral("poster_url")));
            o.insert(QStringLiteral("movie_poster"), t.value(QStringLiteral("poster_url")));
            o.insert(QStringLiteral("original_title"), t.value(QStringLiteral("original_title")));
            o.insert(QStringLiteral("rating"), t.value(QStringLiteral("rating")));
            o.insert(QStringLiteral("imdb_score"), t.value(QStringLiteral("imdb_score")));
            o.insert(QStringLiteral("genre"), t.value(QStringLiteral("genre")));
            o.insert(QStringLiteral("year"), t.value(QStringLiteral("year")));
            o.insert(QStringLiteral("is_series"), t.value(QStringLiteral("is_series")));
        }
        out.append(o);
    }
    return out;
}

QJsonObject ApiHandler::paginated(const QString &category, int page, int limit)
{
    // Maps a category to its WHERE and ORDER BY fragments. The client's text only picks a key and
    // does not enter the SQL. Some names are aliases with equal entries and must be changed
    // together. With 2020 as the newest year, the "best-recent" filter keeps 2016 to 2020. The
    // final id in several orders breaks ties, so equal ratings do not shift between pages.
    static const QHash<QString, QPair<QString, QString>> kCategories = {
        {QStringLiteral("all"), {QString(), QStringLiteral("added_seq DESC")}},
        {QStringLiteral("movies"), {QStringLiteral("is_series = 0"), QStringLiteral("added_seq DESC")}},
        {QStringLiteral("latest-movies"), {QStringLiteral("is_series = 0"), QStringLiteral("added_seq DESC")}},
        {QStringLiteral("series"), {QStringLiteral("is_series = 1"), QStringLiteral("added_seq DESC")}},
        {QStringLiteral("latest-series"), {QStringLiteral("is_series = 1"), QStringLiteral("added_seq DESC")}},
        {QStringLiteral("updated"), {QStringLiteral("is_series = 1"), QStringLiteral("updated_seq DESC")}},
        {QStringLiteral("updated-series"), {QStringLiteral("is_series = 1"), QStringLiteral("updated_seq DESC")}},
        {QStringLiteral("new-releases"), {QString(), QStringLiteral("is_new DESC, year DESC, added_seq DESC")}},
        {QStringLiteral("best-recent-movies"), {QStringLiteral("is_series = 0 AND year >= (SELECT MAX(year) - 4 FROM titles)"), QStringLiteral("rating DESC, id")}},
        {QStringLiteral("best-recent-series"), {QStringLiteral("is_series = 1 AND year >= (SELECT MAX(year) - 4 FROM titles)"), QStringLiteral("rating DESC, id")}},
        {QStringLiteral("anime"), {QStringLiteral("is_anime = 1"), QStringLiteral("added_seq DESC")}},
        {QStringLiteral("trending"), {QString(), QStringLiteral("is_trending DESC, views DESC, id")}},
        {QStringLiteral("top-rated"), {QString(), QStringLiteral("rating DESC, id")}},
        {QStringLiteral("popular"), {QString(), QStringLiteral("views DESC, id")}},
    };
    const auto it = kCategories.constFind(category);
    if (it == kCategories.constEnd())
        fail(400, QStringLiteral("دسته‌بندی نامعتبر است: %1").arg(category));
    // Counts with the same condition as the page query, as otherwise the page count and has_more
    // would not fit the list.
    const qint64 total = m_db.count(QStringLiteral("SELECT COUNT(*) FROM titles") + (it->first.isEmpty() ? QString() : QStringLiteral(" WHERE ") + it->first));
    // Pages start at 1: page 3 with a limit of 20 skips 40 titles. The caller has to make sure
    // that page and limit are at least 1, as limit is also a divisor below.
    const QJsonArray movies = titlesWhere(it->first, {}, it->second, limit, (page - 1) * limit);
    // The page count rounds up: 41 titles at 20 per page give (41 + 19) / 20 = 3. has_more is true
    // on page 2, since 40 < 41, and false on page 3. The product is computed in 64 bits so that
    // large pages do not overflow it.
    return QJsonObject{
        {QStringLiteral("movies"), movies},
        {QStringLiteral("page"), page},
        {QStringLiteral("limit"), limit},
        {QStringLiteral("total"), total},
        {QStringLiteral("total_pages"), (total + limit - 1) / limit},
        {QStringLiteral("has_more"), qint64(page) * limit < total},
        {QStringLiteral("category"), category},
    };
}

// Bundles the sections of the home screen into one reply. The section names resemble the
// categories of paginated() but the rules differ: "trending" and "new_releases" hold only flagged
// titles here, while there the flag merely sorts all titles.
QJsonObject ApiHandler::homePreload(qint64 userId)
{
    auto rows = [&](const QString &where, const QString &order, int limit) { return titlesWhere(where, {}, order, limit); };
    QJsonObject out;
    out.insert(QStringLiteral("all"), rows({}, QStringLiteral("added_seq DESC"), 120));
    out.insert(QStringLiteral("trending"), rows(QStringLiteral("is_trending = 1"), QStringLiteral("views DESC, id"), 12));
    out.insert(QStringLiteral("movies"), rows(QStringLiteral("is_series = 0"), QStringLiteral("added_seq DESC"), 20));
    out.insert(QStringLiteral("series"), rows(QStringLiteral("is_series = 1"), QStringLiteral("added_seq DESC"), 20));
    out.insert(QStringLiteral("new_releases"), rows(QStringLiteral("is_new = 1"), QStringLiteral("year DESC, added_seq DESC"), 16));
    // Anonymous callers get an empty array, so the key is present either way.
    out.insert(QStringLiteral("continue_watching"), userId > 0 ? continueWatching(userId, 20) : QJsonArray());
    out.insert(QStringLiteral("updated_series"), rows(QStringLiteral("is_series = 1"), QStringLiteral("updated_seq DESC"), 16));
    out.insert(QStringLiteral("best_recent_movies"), rows(QStringLiteral("is_series = 0 AND year >= (SELECT MAX(year) - 4 FROM titles)"), QStringLiteral("rating DESC, id"), 24));
    out.insert(QStringLiteral("best_recent_series"), rows(QStringLiteral("is_series = 1 AND year >= (SELECT MAX(year) - 4 FROM titles)"), QStringLiteral("rating DESC, id"), 24));
    out.insert(QStringLiteral("anime"), rows(QStringLiteral("is_anime = 1"), QStringLiteral("added_seq DESC"), 24));
    out.insert(QStringLiteral("sliders"), sliders());
    QJsonArray playlists;
    // Playlists of private accounts are left out for everyone, including their owners and accepted
    // followers; the reels below follow the same rule.
    const QJsonArray prow = m_db.rows(QStringLiteral("SELECT p.*, u.username, u.display_name, u.avatar, u.is_verified FROM playlists p JOIN users u ON u.id = p.user_id"
                                                     " WHERE u.is_private = 0 ORDER BY p.created_at DESC LIMIT 12"));
    for (const QJsonValue &v : prow)
        playlists.append(playlistRecord(v.toObject(), userId, false));
    out.insert(QStringLiteral("playlists"), playlists);
    out.insert(QStringLiteral("reels"), reelsWhere(QStringLiteral("r.is_published = 1 AND u.is_private = 0"), {}, userId, {}, 12));
    return out;
}

QString ApiHandler::followStatus(qint64 viewer, qint64 target)
{
    // An anonymous viewer must not count as "self", so 0 is excluded before the comparison.
    if (viewer > 0 && viewer == target)
        return QStringLiteral("self");
    // The direction matters: the row says that the viewer follows the target. No row gives an
    // empty text, which falls through to "none".
    const QString status = m_db.value(QStringLiteral("SELECT status FROM follows WHERE follower_id = ? AND following_id = ?"), {viewer, target}).toString();
    if (status == QLatin1String("accepted"))
        return QStringLiteral("following");
    if (status == QLatin1String("pending"))
        return QStringLiteral("requested");
    return QStringLiteral("none");
}

// A public account is visible to anyone. A private one is visible to itself and to accepted
// followers; a pending request reads as "requested" and is not enough, and an anonymous viewer has
// no follow row.
bool ApiHandler::canSee(qint64 viewer, qint64 target)
{
    if (viewer == target)
        return true;
    if (m_db.count(QStringLiteral("SELECT is_private FROM users WHERE id = ?"), {target}) == 0)
        return true;
    return followStatus(viewer, target) == QLatin1String("following");
}

void ApiHandler::notify(qint64 userId, const QString &type, qint64 actorId, const QString &title, const QString &message,
                        const QString &deepLink, const QJsonObject &data, const QString &imageUrl)
{
    // Users are not notified of what they do themselves. Callers can therefore call this without
    // comparing the two ids.
    if (userId <= 0 || userId == actorId)
        return;
    // An actorId of 0 means there is no actor and is stored as NULL, which notificationRecord()
    // reads back as 0. When an action calls this, the row shares its transaction and vanishes if
    // the action fails later.
    m_db.insert(QStringLiteral("INSERT INTO notifications (user_id, type, title, message, actor_id, deep_link, data, image_url, is_read, created_at)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                {userId, type, title, message, actorId > 0 ? QVariant(actorId) : QVariant(), deepLink,
                 QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)), imageUrl, now()});
}

// Stores the part under a generated name and returns the path to save in a record. From the
// client's file name only the suffix is used, so two uploads with the same name do not overwrite
// each other.
QString ApiHandler::saveUpload(const MultipartPart &part, const QString &prefix)
{
    if (m_uploadsDir.isEmpty())
        fail(500, QStringLiteral("پوشه بارگذاری روی سرور تنظیم نشده است"));
    // The result is not checked here; if the directory cannot be made, opening the file below
    // fails and is reported.
    QDir().mkpath(m_uploadsDir);
    QString ext = QFileInfo(part.fileName).suffix().toLower();
    static const QRegularExpression safeExt(QStringLiteral("^[a-z0-9]{1,5}$"));
    // The last suffix counts, in lower case: photo.PNG gives png and a.tar.gz gives gz. A missing
    // suffix, one over five characters, or one with other characters becomes bin.
    if (!safeExt.match(ext).hasMatch())
        ext = QStringLiteral("bin");
    QByteArray rnd(8, Qt::Uninitialized);
    // Two 32-bit words fill the eight bytes, which become 16 hex characters in the name.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(rnd.data()), 2);
    const QString name = prefix + QLatin1Char('-') + QString::fromLatin1(rnd.toHex()) + QLatin1Char('.') + ext;
    QFile f(QDir(m_uploadsDir).filePath(name));
    // A partial write, such as on a full disk, counts as a failure just like a file that cannot be
    // opened.
    if (!f.open(QIODevice::WriteOnly) || f.write(part.data) != part.data.size())
        fail(500, QStringLiteral("ذخیره فایل روی سرور ناموفق بود"));
    // The path starts with a slash and has no host, the form that notificationRecord() recognizes
    // as a picture on this server.
    return QStringLiteral("/uploads/") + name;
}

} // namespace devserver
