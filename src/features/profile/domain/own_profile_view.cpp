/*
 * Turns the profile's JSON, the signed-in user and loosely typed list rows into plain values the
 * profile page can show. header() takes each field from the profile first and falls back to the
 * session user or a fixed text, while cwTile() and playlistCell() read one row each and pass image
 * addresses through the caller's mapper. The functions keep no state, and the small readers at the
 * top decide what counts as missing or as a number.
 */
#include "own_profile_view.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <algorithm>
#include <cmath>

namespace OwnProfileView {

namespace {

bool present(const QJsonObject &map, const QString &key)
{
    // JSON null counts as missing, so fallbacks apply to it. An empty text counts as present and
    // stops them.
    const QJsonValue v = map.value(key);
    return !v.isUndefined() && !v.isNull();
}

// The first of `keys` that is present and not null.
QJsonValue firstPresent(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    // The order of the keys is their priority: a later spelling is read only when the earlier ones
    // are missing or null.
    for (const char *key : keys) {
        const QString k = QString::fromLatin1(key);
        if (present(map, k))
            return map.value(k);
    }
    return {};
}

// A count shown as it comes: the known field, else the profile's key in any type, else 0.
QString countText(const std::optional<qint64> &field, const std::optional<QJsonObject> &profile, const char *key)
{
    QString text;
    if (field)
        text = QString::number(*field);
    else if (profile && present(*profile, QString::fromLatin1(key)))
        text = JsonRead::textOrJson(profile->value(QString::fromLatin1(key)));
    else
        text = QStringLiteral("0");
    return PersianUtils::toFaDigits(text);
}

// A number of the map truncated to an integer; anything else (a text included) is 0.
qint64 wholeNumber(const QJsonValue &v)
{
    // 90.9 becomes 90, while the text "90" becomes 0.
    if (!v.isDouble())
        return 0;
    return JsonRead::integerFrom(v.toDouble(), JsonRead::Fraction::Truncate).value_or(0);
}

QString nonEmptyText(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString();
}

} // namespace

bool strictFlag(const QJsonValue &value)
{
    // Only true and the number 1 count as set; 2, the text "1" and null do not.
    if (value.isBool())
        return value.toBool();
    return value.isDouble() && value.toDouble() == 1.0;
}

Header header(const std::optional<QJsonObject> &profile, const SessionUser &user, const Counts &counts)
{
    Header h;
    const QJsonObject map = profile.value_or(QJsonObject());
    // A display name that is present but empty is taken as it is; the session user's name steps in
    // only when the key is missing or null.
    if (present(map, QStringLiteral("display_name")))
        h.displayName = JsonRead::text(map.value(QStringLiteral("display_name")));
    else if (user.displayName)
        h.displayName = *user.displayName;
    else
        h.displayName = QStringLiteral("کاربر");

    if (present(map, QStringLiteral("username")))
        h.username = JsonRead::text(map.value(QStringLiteral("username")));
    else
        h.username = user.username.value_or(QString());

    if (present(map, QStringLiteral("bio")))
        h.bio = JsonRead::textOrJson(map.value(QStringLiteral("bio")));

    const QJsonValue verified = map.value(QStringLiteral("is_verified"));
    // Either source is enough, so a profile that has not loaded yet does not take the mark from a
    // verified user.
    h.verified = strictFlag(verified) || user.verified;

    h.followers = countText(counts.followers, profile, "followers");
    h.following = countText(counts.following, profile, "following");
    h.playlists = countText(counts.playlists, profile, "playlists");
    h.reels = countText(counts.reels, profile, "reels_count");
    return h;
}

QString usernameBoxText(const QString &username)
{
    return username.isEmpty() ? QStringLiteral("—") : QStringLiteral("@") + username;
}

qint64 remainingMinutes(qint64 positionSeconds, qint64 durationSeconds)
{
    // An unknown length, or a position at or past the end, leaves nothing to watch. It also keeps
    // the subtraction below above zero.
    if (durationSeconds <= 0 || positionSeconds >= durationSeconds)
        return 0;
    // A position before the start counts from the start; the minutes are rounded up without
    // adding to a value that may sit at the top of the range.
    const qint64 left = durationSeconds - std::max<qint64>(0, positionSeconds);
    // 125 seconds left give 2 + 1 = 3 minutes, 120 give exactly 2, and a single second still gives
    // 1.
    return left / 60 + (left % 60 != 0 ? 1 : 0);
}

CwTile cwTile(const QJsonObject &item, const UrlMapper &absoluteUrl)
{
    CwTile tile;
    // Only a real text is taken as the original title; a number or null there falls through to the
    // title.
    const QString originalTitle = nonEmptyText(item.value(QStringLiteral("original_title")));
    tile.caption = originalTitle.isEmpty() ? JsonRead::text(item.value(QStringLiteral("title"))) : originalTitle;

    const QString poster = JsonRead::text(firstPresent(item, {"poster_url", "posterUrl"}));
    tile.imageUrl = absoluteUrl(poster);
    // The test is on the mapped address, not the raw text, so a poster for which the mapper gives
    // nothing also falls back to the backdrop.
    if (tile.imageUrl.isEmpty())
        tile.imageUrl = absoluteUrl(JsonRead::text(firstPresent(item, {"backdrop_url", "backdropUrl"})));

    tile.remainingMinutes = remainingMinutes(wholeNumber(item.value(QStringLiteral("position"))),
                                             wholeNumber(item.value(QStringLiteral("duration_seconds"))));

    const QJsonValue isSeries = item.value(QStringLiteral("is_series"));
    // Only the number 1 marks a series here; a JSON true does not, unlike in strictFlag().
    if (isSeries.isDouble() && isSeries.toDouble() == 1.0) {
        const QJsonValue season = item.value(QStringLiteral("season_number"));
        const QJsonValue episode = item.value(QStringLiteral("episode_number"));
        const QString seasonText = present(item, QStringLiteral("season_number")) ? JsonRead::text(season) : QStringLiteral("0");
        const QString episodeText = present(item, QStringLiteral("episode_number")) ? JsonRead::text(episode) : QStringLiteral("0");
        // One number above 0 is enough for a label. With no season and episode 4 it reads season
        // 0, episode 4; with both at 0 or missing there is no label.
        if (JsonRead::integer(season) > 0 || JsonRead::integer(episode) > 0)
            tile.episodeLabel = QStringLiteral("ف ") + seasonText + QStringLiteral(" · ق ") + episodeText;
    }

    const QJsonValue downloaded = item.value(QStringLiteral("from_downloads"));
    // Stricter than strictFlag(): the number 1 does not count as downloaded.
    tile.downloaded = downloaded.isBool() && downloaded.toBool();

    const QJsonValue progress = item.value(QStringLiteral("progress"));
    // The row holds a percentage: 45 becomes 0.45 and 130 is held at 1.0. NaN is kept out because
    // clamping would let it through; without a usable number the tile keeps its default progress.
    if (progress.isDouble() && std::isfinite(progress.toDouble()))
        tile.progress = std::clamp(progress.toDouble() / 100.0, 0.0, 1.0);
    return tile;
}

QList<QJsonObject> shownPlaylists(const QList<QJsonObject> &playlists)
{
    constexpr qsizetype kShown = 10;
    if (playlists.size() <= kShown)
        return playlists;
    // Keeps the end of the list in its order: of 14 playlists the first 4 are skipped and the last
    // 10 stay.
    return playlists.mid(playlists.size() - kShown);
}

PlaylistCell playlistCell(const QJsonObject &playlist, const UrlMapper &absoluteUrl)
{
    PlaylistCell cell;
    // The id stays a raw JSON value, so its type is not narrowed here.
    cell.id = playlist.value(QStringLiteral("id"));
    cell.name = JsonRead::text(playlist.value(QStringLiteral("name")));
    cell.coverUrl = absoluteUrl(JsonRead::text(playlist.value(QStringLiteral("cover"))));
    // The short keys win when both spellings are present, even if the short one holds 0.
    cell.titles = JsonRead::integer(firstPresent(playlist, {"count", "movies_count"}));
    cell.likes = JsonRead::integer(firstPresent(playlist, {"likes", "likes_count"}));
    return cell;
}

} // namespace OwnProfileView
