#pragma once

// The engine's pure rules: file names built from server data, the checks on what a server
// answers to a resume, the Persian failure texts and the progress arithmetic. Kept apart
// from the transfer so each can be tested on its own.

#include "download_database.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <optional>

namespace downloadrules {

// Longest quality text kept in a file name.
constexpr int kMaxQualityLength = 40;
// A finished file smaller than this is a web page or an error answer, not a video.
constexpr qint64 kMinValidFileBytes = 524288;
// Progress rows and events are written at most this often per transfer.
constexpr qint64 kTickMs = 250;

// The quality label reduced to letters, digits, "-" and "_" (every other run of characters
// becomes one "_"), without leading or trailing "_", at most kMaxQualityLength characters.
// "1080p/x265" -> "1080p_x265", "../../x" -> "x", "4K: HDR" -> "4K_HDR".
QString safeQuality(const QString &quality);

// The extension of the URL's file: the last non-empty segment of its path (query and
// fragment are not part of it), from its last dot (not the segment's first character), in
// lower case, when it names a video or audio container (mp4, mkv, webm, mov, m4v, avi, ts,
// m2ts, flv, wmv, mpg, mpeg, 3gp, ogv, mp3, m4a, aac, ogg, opus, flac, wav, mka); otherwise
// ".mp4".
QString extensionFromUrl(const QUrl &url);

// "nivra_" + id + "_" + quality + extension for a title; episodes carry "ep" before the id,
// so a title and an episode with the same id never share a file.
QString fileNameFor(const DownloadKey &key, const QString &quality, const QUrl &url);

// `name` joined to `folder`, or nothing when the result would not lie directly inside the
// folder (a name with separators, "..", or an absolute path).
std::optional<QString> pathInsideFolder(const QString &folder, const QString &name);

// A download URL the engine accepts: absolute http or https with a host.
bool isDownloadableUrl(const QUrl &url);

// The referrer sent with every request: scheme + "://" + host + "/", or empty.
QString refererFor(const QUrl &url);

// The form of a URL that log lines show: no query, no credentials, no fragment (a signed
// link carries its token in the query).
QString loggableUrl(const QUrl &url);

// "bytes START-END/TOTAL" of a 206 answer. TOTAL is -1 when the server gives "*".
struct ContentRange
{
    qint64 start = -1;
    qint64 end = -1;
    qint64 total = -1;
};
std::optional<ContentRange> parseContentRange(const QByteArray &header);
// The total size a Content-Range names ("/(\d+)"), or 0.
qint64 totalFromContentRange(const QByteArray &header);

// What a resumed transfer does with the server's answer to "Range: bytes=offset-".
enum class ResumeVerdict {
    Append,     // 206 starting at the offset, with a total that agrees: append
    StartOver,  // 200: the whole file comes in this answer; write it from the start
    Discard,    // 206 at another offset or of another total: drop the file and ask again
};
// `expectedTotal`: the size known before the answer (probe or stored row), 0 when unknown.
ResumeVerdict judgeResumeAnswer(int status, const QByteArray &contentRange, qint64 offset, qint64 expectedTotal);

// One progress tick: speed in bytes per second, remaining seconds, fraction done.
struct Tick
{
    qint64 speedBps = 0;
    qint64 etaSeconds = 0;
    double progress = 0.0;
};
Tick computeTick(qint64 received, qint64 lastReceived, qint64 elapsedMs, qint64 total);

// The failure kinds of a transfer, and the Persian text each stores in the row's `error`.
enum class FailureKind { Timeout, Certificate, BadStatus, Connection, Other };
FailureKind classify(QNetworkReply::NetworkError error, bool timedOut);
QString persianHttpError(FailureKind kind, int status);

// Texts of failures that are not HTTP failures.
QString gateErrorText();
QString smallFileErrorText();
QString shortTransferErrorText();
// The server's answer announced a smaller file than its probe named.
QString announcedShortErrorText();
QString fileOpenErrorText(const QString &reason);
QString fileWriteErrorText(const QString &reason);

} // namespace downloadrules
