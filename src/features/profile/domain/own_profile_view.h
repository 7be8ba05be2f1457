#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the own profile shows, worked out from the server's maps and the signed-in user, away
// from any view. Every key is optional; each value falls back as the screen's rules say, so
// the screen never fails on what the server sends.
namespace OwnProfileView {

// Turns an image path of the server into an address (the image-path rule).
using UrlMapper = std::function<QString(const QString &)>;

// A flag of an API map counts only when it is the boolean true or the number 1; the text "1"
// does not count.
bool strictFlag(const QJsonValue &value);

// The signed-in user as the session holds it.
struct SessionUser
{
    std::optional<QString> displayName;
    std::optional<QString> username;
    bool verified = false;
};

// The count fields of the screen; none where no count has been learnt yet.
struct Counts
{
    std::optional<qint64> followers;
    std::optional<qint64> following;
    std::optional<qint64> playlists;
    std::optional<qint64> reels;
};

struct Header
{
    QString displayName;
    QString username;
    QString bio;
    bool verified = false;
    // Shown as they are, in Persian digits.
    QString followers;
    QString following;
    QString playlists;
    QString reels;
};

Header header(const std::optional<QJsonObject> &profile, const SessionUser &user, const Counts &counts);

// The username box: "@" and the name, or "—" without one.
QString usernameBoxText(const QString &username);

// One tile of the continue-watching grid.
struct CwTile
{
    QString caption;
    QString imageUrl;
    // Whole minutes left; 0 shows no line.
    qint64 remainingMinutes = 0;
    // "ف 1 · ق 3"; empty for a film or an episode without numbers.
    QString episodeLabel;
    bool downloaded = false;
    // 0..1.
    double progress = 0.0;

    bool operator==(const CwTile &) const = default;
};

// Minutes left, rounded up, when both are known and the position is before the end.
qint64 remainingMinutes(qint64 positionSeconds, qint64 durationSeconds);
CwTile cwTile(const QJsonObject &item, const UrlMapper &absoluteUrl);

// One cell of the playlists block.
struct PlaylistCell
{
    QJsonValue id;
    QString name;
    QString coverUrl;
    qint64 titles = 0;
    qint64 likes = 0;

    bool operator==(const PlaylistCell &) const = default;
};

// At most the last ten, in list order.
QList<QJsonObject> shownPlaylists(const QList<QJsonObject> &playlists);
PlaylistCell playlistCell(const QJsonObject &playlist, const UrlMapper &absoluteUrl);

} // namespace OwnProfileView
