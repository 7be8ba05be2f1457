#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The watch party's records: the room, its members, its chat messages, the titles offered for a
// new room, the user's own status and the host's playback command. Room, member and message read
// every key with a fixed JSON type, because the server and the views rely on those types: a key
// present with another type fails the whole record (and the operation that asked for it). An
// absent key or JSON null takes the default.

// A key of a room, member or message record held a value of another JSON type.
class WatchPartyTypeError : public std::runtime_error
{
public:
    explicit WatchPartyTypeError(const QString &what);
    [[nodiscard]] QString text() const { return QString::fromUtf8(what()); }
};

struct WatchPartyRoom
{
    QString id;
    qint64 movieId = 0;
    QString movieTitle;
    QString moviePoster;
    bool movieIsSeries = false;
    QString quality;
    QString videoUrl;
    QString subtitleUrl;
    qint64 creatorId = 0;
    QString creatorName;
    qint64 membersCount = 1;
    qint64 maxMembers = 6;
    QString status = QStringLiteral("active");
    double currentPosition = 0.0;
    bool isPlaying = false;
    QString deepLink;
    QString appLink;
    QString createdAt;

    // Fields a copy may change; what is left unset keeps its value. Nothing else of a room
    // changes after it is read.
    struct Changes
    {
        std::optional<qint64> creatorId = std::nullopt;
        std::optional<double> currentPosition = std::nullopt;
        std::optional<bool> isPlaying = std::nullopt;
        std::optional<qint64> membersCount = std::nullopt;
        std::optional<QString> quality = std::nullopt;
        std::optional<QString> subtitleUrl = std::nullopt;
        std::optional<QString> videoUrl = std::nullopt;
    };

    static WatchPartyRoom fromJson(const QJsonObject &json);
    [[nodiscard]] WatchPartyRoom copyWith(const Changes &changes) const;
};

struct WatchPartyMember
{
    qint64 userId = 0;
    QString username;
    QString avatar;
    QString status = QStringLiteral("buffering");
    bool isCreator = false;
    // The join time as the server wrote it; compared only as text.
    QString joinedAt;

    struct Changes
    {
        std::optional<bool> isCreator = std::nullopt;
        std::optional<QString> status = std::nullopt;
    };

    static WatchPartyMember fromJson(const QJsonObject &json);
    // Every element must be an object.
    static QList<WatchPartyMember> listFromJson(const QJsonArray &json);
    [[nodiscard]] WatchPartyMember copyWith(const Changes &changes) const;
    // A disconnected member stays listed but is not counted among the active ones.
    [[nodiscard]] bool isActive() const { return status != QLatin1String("disconnected"); }
};

struct WatchPartyMessage
{
    qint64 id = 0;
    qint64 userId = 0;
    QString username;
    QString message;
    QString createdAt;
    QString avatar;

    static WatchPartyMessage fromJson(const QJsonObject &json);
    static QList<WatchPartyMessage> listFromJson(const QJsonArray &json);
};

// A title offered for a new room. Its rating is read leniently.
struct WatchPartyMovie
{
    qint64 id = 0;
    QString title;
    QString posterUrl;
    bool isSeries = false;
    QStringList qualities;
    double rating = 0.0;

    static WatchPartyMovie fromJson(const QJsonObject &json);
    static QList<WatchPartyMovie> listFromJson(const QJsonArray &json);
};

// A rating as the catalogue writes it: a number, or the first run of digits and points of a
// text ("7.8/10"); 0.0 for anything else.
double parseRating(const QJsonValue &value);

// The user's own status in the room; the name is the text the server is sent.
enum class WatchPartyUserStatus { Watching, Paused, Buffering };
QString statusName(WatchPartyUserStatus status);

// A playback command of the host as the room player receives it.
struct SyncEvent
{
    QString type; // "sync_play", "sync_pause" or "sync_seek"
    double position = 0.0;

    friend bool operator==(const SyncEvent &, const SyncEvent &) = default;
};
