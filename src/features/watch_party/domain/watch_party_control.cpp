/*
 * Names the room's channels and writes and reads the two control messages. The writers put a
 * prefix before the compact JSON that orderedJson builds. On the reading side, objectOf yields the
 * object behind a prefix, integer reads its numbers and isWebUrl judges its addresses. Nothing
 * here keeps state, and unusable input comes back as an empty optional or false.
 */
#include "watch_party_control.h"

#include "foundation/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

namespace {

// A compact JSON text of values in the given key order (QJsonObject would sort the keys).
QString orderedJson(const QList<QPair<QString, QJsonValue>> &entries)
{
    // One value as compact JSON: inside a one-element list, without the brackets.
    auto compact = [](const QJsonValue &v) {
        // The value is wrapped in a list so that Qt does the quoting and escaping: the text a"b is
        // written as ["a\"b"], and cutting the first and last byte leaves "a\"b".
        const QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(list.mid(1, list.size() - 2));
    };
    QStringList parts;
    for (const auto &[key, value] : entries)
        parts.append(compact(key) + QLatin1Char(':') + compact(value));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

namespace WatchPartyControl {

QString roomChannel(const QString &roomId)
{
    return QStringLiteral("watch_party_room:") + roomId;
}

QString chatChannel(const QString &roomId)
{
    return QStringLiteral("watch_party_chat:") + roomId;
}

QString personalChannel(qint64 userId)
{
    return QStringLiteral("watch_party_personal:") + QString::number(userId);
}

std::optional<QJsonObject> objectOf(const QString &text, const QString &prefix)
{
    QJsonParseError error{};
    // The prefix is cut off by length and not compared, so the caller must already know that the
    // text starts with it. A text no longer than the prefix leaves nothing to parse and gives
    // none.
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return 0;
    // Exactly, as the message was written: through a double an id above 2^53 came back as
    // another id.
    return JsonRead::exactInteger(value);
}

QString episodeText(qint64 episodeId, qint64 seasonNumber, qint64 episodeNumber, const QString &title, const QString &videoUrl,
                    const QString &subtitleUrl, const QString &quality)
{
    return kEpisodePrefix
           + orderedJson({{QStringLiteral("episode_id"), episodeId},
                          {QStringLiteral("season_number"), seasonNumber},
                          {QStringLiteral("episode_number"), episodeNumber},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("video_url"), videoUrl},
                          {QStringLiteral("subtitle_url"), subtitleUrl},
                          {QStringLiteral("quality"), quality}});
}

QString hostText(qint64 hostUserId)
{
    return kHostPrefix + orderedJson({{QStringLiteral("host_user_id"), hostUserId}});
}

bool isWebUrl(const QString &text)
{
    // Strict mode refuses a malformed address instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace WatchPartyControl
