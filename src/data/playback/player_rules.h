#pragma once

#include "data/playback/playback_rules.h"

#include <QList>
#include <QPair>

#include <QString>
#include <QVariant>

#include <optional>

// The title player's decisions that need nothing but their inputs: which source may be opened,
// whether to offer resuming, and which position a save writes; with the rules every player
// shares (playback_rules.h). The player's state object applies them.
namespace PlayerRules {

// ---- Opening a stream ----
// Whether a source may be handed to the engine at all. Online playback opens only http and
// https URLs (libmpv would also open its own special protocols, playlists and local files);
// offline playback opens only an existing local file that is the file of a completed row of
// the downloads database (`downloadRows`: its row maps), compared after resolving links and
// "..". The folder the file lies in does not matter: rows keep their paths when the user
// picks another download folder.
bool mayOpen(const QString &videoUrl, bool offline, const QVariantList &downloadRows);

// ---- Resume ----
constexpr qint64 kMinResumeSeconds = 6;

// A watch-status value read as an integer: an integer as is, a text that parses, else 0.
qint64 statusInt(const QVariant &value);

// Online playback before the server is asked: the resume point from the route's start
// position (already 0 below 1 s) and the local position record of this title and episode.
// Returns the resume point in ms when it is 6 s or more (the server is then not asked).
std::optional<qint64> resumeBeforeServer(qint64 routeResumeMs, std::optional<qint64> localPositionSeconds);
// Online playback after the server answered (`status` none when there is no history or the
// request failed): the resume point in ms to offer, or none to play from the start.
std::optional<qint64> resumeAfterServer(const std::optional<QVariantMap> &status, std::optional<int> episodeId,
                                        std::optional<qint64> localPositionSeconds);
// The route's start position as a resume point in ms: under 1 s it is 0.
qint64 routeResumeMs(std::optional<qint64> startPositionMs);

// Where online playback resumes, decided in two steps around opening the stream: first from
// the resume point handed over and the local position record of the title and episode; when
// those offer nothing, from the server's watch status, which is asked only for a signed-in user.
class OnlineResume
{
public:
    OnlineResume(qint64 resumeMs, std::optional<qint64> localPositionSeconds, std::optional<qint64> episodeId);

    // The point offered before the server is asked (it is then not asked).
    [[nodiscard]] std::optional<qint64> beforeServer() const { return m_early; }
    [[nodiscard]] bool asksServer(bool signedIn) const { return !m_early && signedIn; }
    // The point offered after the server answered (`status` none when it knows no history or
    // the request failed), or none to play from the start.
    [[nodiscard]] std::optional<qint64> afterServer(const std::optional<QVariantMap> &status) const;

private:
    std::optional<qint64> m_local;
    std::optional<qint64> m_episodeId;
    std::optional<qint64> m_early;
};

// Offline playback: the resume point in ms to offer, or none. `recordPos`/`recordDur` are
// the offline record's seconds (none without a record).
std::optional<qint64> offlineResume(qint64 routeResumeMs, bool askResume, std::optional<qint64> recordPos,
                                    std::optional<qint64> recordDur);
// The resume dialog's time: m:ss padded to "mm:ss" under an hour, else "h:mm:ss", in
// Persian digits.
QString resumeTimeText(qint64 ms);

// ---- Saving ----
// The position a save writes, in whole seconds: the position, or the last known position
// when the position is under 1 s (right after a failed reopen).
qint64 savedPositionSeconds(qint64 positionMs, qint64 lastKnownPositionMs);
// Whether an offline save of `pos` seconds may be written over a stored record: a position
// under 5 s never replaces a stored one of 5 s or more.
bool offlineSaveWrites(qint64 pos, std::optional<qint64> storedPos);

} // namespace PlayerRules
