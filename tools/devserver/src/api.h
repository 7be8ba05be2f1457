#pragma once

#include "http.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace devserver {

class Database;
class WatchParty;

// A refused request: its HTTP status and the Persian message of the error envelope.
struct ApiError
{
    int status = 400;
    QString message;
};

struct MultipartPart
{
    QString name;
    QString fileName;     // empty for a text field
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body; returns false when it is not well formed.
bool parseMultipart(const QByteArray &body, const QByteArray &contentType, QList<MultipartPart> &parts);

// The LIKE pattern (with ESCAPE '\') that finds `text`, lower-cased, anywhere in a column; none when
// no stored text can hold it. SQLite reads a pattern only up to a NUL, so "a\0b" would look for
// "a" and a lone NUL would match every row: a text with a NUL matches nothing instead.
std::optional<QString> containsPattern(const QString &text);

// One API call being answered.
struct ApiCall
{
    const HttpRequest *request = nullptr;
    QString action;
    ParamList params;               // the query for reads, the form fields for writes
    QList<MultipartPart> files;     // file parts of multipart bodies
    qint64 userId = 0;              // the signed-in user (0: none)
    QString origin;

    [[nodiscard]] bool has(const QString &name) const;
    // The raw value; absent -> empty text.
    [[nodiscard]] QString raw(const QString &name) const;
    // A required text (may be empty when `allowEmpty`).
    [[nodiscard]] QString text(const QString &name, bool allowEmpty = false) const;
    [[nodiscard]] QString optText(const QString &name, const QString &fallback = {}) const;
    // A required decimal integer.
    [[nodiscard]] qint64 integer(const QString &name) const;
    // An optional decimal integer: `fallback` when absent or empty; an error when not numeric.
    [[nodiscard]] qint64 optInteger(const QString &name, qint64 fallback) const;
    [[nodiscard]] double number(const QString &name, double fallback) const;
    // "1"/"0" (also "true"/"false").
    [[nodiscard]] bool flag(const QString &name, bool fallback) const;
    // The user named by `name` must be the signed-in user; absent means the signed-in user.
    [[nodiscard]] qint64 selfUser(const QString &name) const;
    [[nodiscard]] const MultipartPart *file(const QString &name) const;
};

// The API of api.php: every action, its parameters, the sign-in checks and the envelope.
class ApiHandler
{
public:
    struct Result
    {
        int status = 200;
        QJsonObject envelope;
    };

    ApiHandler(Database &db, QString uploadsDir);

    // Answers one request to api.php. Never throws.
    Result handle(const HttpRequest &request, const QString &origin, ParamList *formOut, QStringList *filesOut);

    // The signed-in user a request's token names; 0 without a token or for an unknown one.
    qint64 userOf(const HttpRequest &request);

    // Signs in without HTTP (tests); the token, or "" when refused.
    QString signIn(const QString &identifier, const QString &password);
    static QByteArray hashPassword(const QString &password, const QByteArray &salt);
    // Number of actions the handler knows.
    [[nodiscard]] QStringList actions() const { return m_actions.keys(); }
    [[nodiscard]] bool isKnownAction(const QString &action) const { return m_actions.contains(action); }
    // The rooms behind the wp_* actions (owned by the server).
    void setWatchParty(WatchParty *watchParty) { m_watchParty = watchParty; }

private:
    enum class Kind { Read, Write, Multipart, Upload };
    struct Action
    {
        Kind kind = Kind::Read;
        bool needsUser = true;
        std::function<QJsonValue(ApiCall &)> run;
        QString successMessage;
    };

    void add(const QString &name, Kind kind, bool needsUser, std::function<QJsonValue(ApiCall &)> run,
             const QString &message = {});
    void registerActions();
    void registerWatchPartyActions();
    void registerActorActions(); // api_actors.cpp
    void registerBrowseActions();
    void registerSocialListActions(); // api_social_lists.cpp
    qint64 userForToken(const QByteArray &token);
    QString createSession(qint64 userId);

    // Records.
    QJsonObject userRecord(qint64 id, bool withToken = false);
    QJsonObject publicUser(const QJsonObject &row);
    QJsonObject titleRecord(qint64 id);
    QJsonArray titlesWhere(const QString &where, const QVariantList &values, const QString &order, int limit, int offset = 0);
    QJsonArray titleList(const QJsonArray &rows);
    QJsonArray commentsFor(qint64 titleId, qint64 viewer);
    QJsonObject commentRecord(const QJsonObject &row, qint64 viewer);
    QJsonObject reelRecord(const QJsonObject &row, qint64 viewer);
    QJsonArray reelsWhere(const QString &where, const QVariantList &values, qint64 viewer, const QString &order = {}, int limit = 100);
    QJsonObject reelCommentRecord(const QJsonObject &row, qint64 viewer);
    QJsonObject playlistRecord(const QJsonObject &row, qint64 viewer, bool withItems);
    QJsonObject actorRecord(const QJsonObject &row, qint64 viewer);
    QJsonObject notificationRecord(const QJsonObject &row);
    // A sample row's record as the product's server sends that row: the shape stored for it in
    // `sample_shapes` (keys left out, numbers sent as text, values replaced), if any.
    QJsonObject shaped(const QString &kind, qint64 rowId, QJsonObject record);
    QJsonArray continueWatching(qint64 userId, int limit);
    QJsonArray sliders();
    QJsonObject paginated(const QString &category, int page, int limit);
    QJsonObject homePreload(qint64 userId);
    QJsonObject profileCounts(qint64 userId);
    QString followStatus(qint64 viewer, qint64 target);
    bool canSee(qint64 viewer, qint64 target);
    void notify(qint64 userId, const QString &type, qint64 actorId, const QString &title, const QString &message,
                const QString &deepLink, const QJsonObject &data, const QString &imageUrl = {});
    QString saveUpload(const MultipartPart &part, const QString &prefix);
    static QString timeAgo(qint64 secondsSinceEpoch);
    static qint64 now();

    Database &m_db;
    QString m_uploadsDir;
    QHash<QString, Action> m_actions;
    WatchParty *m_watchParty = nullptr;
};

} // namespace devserver
