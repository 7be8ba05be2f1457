#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The room's channels and the two chat control messages, through which an episode change and a
// host hand-over reach every member, live and from the chat history. A control message is an
// ordinary chat text: a prefix, then a compact JSON object. Any member can type one, so the
// reader takes nothing on trust (the room state decides whose signal counts).
namespace WatchPartyControl {

inline const QString kEpisodePrefix = QStringLiteral("__WP_EPISODE__");
inline const QString kHostPrefix = QStringLiteral("__WP_HOST__");

QString roomChannel(const QString &roomId);
QString chatChannel(const QString &roomId);
QString personalChannel(qint64 userId);

// The JSON object behind `prefix`; none when the rest of the text is no JSON object.
std::optional<QJsonObject> objectOf(const QString &text, const QString &prefix);
// A number of a control message: a whole number or its text, read exactly; a missing value is
// 0, anything else (a fraction, a flag, a number beyond 64 bits) none.
std::optional<qint64> integer(const QJsonValue &value);

// "__WP_EPISODE__" with its keys in their fixed order.
QString episodeText(qint64 episodeId, qint64 seasonNumber, qint64 episodeNumber, const QString &title, const QString &videoUrl,
                    const QString &subtitleUrl, const QString &quality);
// "__WP_HOST__" naming the new host.
QString hostText(qint64 hostUserId);

// Only web addresses go to the player: a local file or another scheme named in a chat text
// must not be opened on everybody's machine.
bool isWebUrl(const QString &text);

} // namespace WatchPartyControl
