#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The decisions every player shares, needing nothing but their inputs: how a stream is opened
// (the engine's properties, the request headers) and which engine errors are waited out, and
// where a retry starts. The playback session applies them; the title player adds its own
// rules (player_rules.h) for what it opens, resuming and saving.
namespace PlayerRules {

// Whole seconds, as every resume and save rule counts them.
constexpr qint64 wholeSeconds(qint64 ms) { return ms < 0 ? 0 : ms / 1000; }

// ---- Opening a stream ----
inline const QString kUserAgentProperty = QStringLiteral(
    "Mozilla/5.0 (Linux; Android 12; Nivra/1.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36");
inline const QString kUserAgentHeader = QStringLiteral("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)");

// True when `videoUrl` is an http or https URL (it is then opened with request headers).
bool isStreamUrl(const QString &videoUrl);
// True when `videoUrl` is a network source the engine may play online: http, https, rtmp, rtsp,
// tcp or udp (the network schemes of the engine's protocol whitelist). Local files are not.
bool isOnlineSource(const QString &videoUrl);
// The URL's scheme, "://", host and "/" (no port, no path); empty when it has no host.
QString referrerFor(const QString &videoUrl);
// Whether the open itself starts playback: autoPlay, unless a start point of 1 s or more
// is to be sought first.
bool playAtOpen(bool autoPlay, std::optional<qint64> startAtMs);
// libmpv property names and their text values set before every open, in the order they are
// to be set.
QList<QPair<QString, QString>> openProperties(const QString &videoUrl, bool playAtOpen);
// Request header fields of a stream, in their order.
QList<QPair<QString, QString>> streamHeaders();

// ---- Engine errors ----
// An engine error that libmpv usually gets over by itself (network, buffering, seeking).
bool isTransientError(const QString &message);
// Transient errors in a row, without playback advancing, that are still waited out.
constexpr int kMaxTransientErrors = 5;
// Where the error panel's retry reopens: 3 s before the last known position once that is
// 11 whole seconds or more, else the start.
qint64 retryStartMs(qint64 lastKnownPositionMs);

} // namespace PlayerRules
