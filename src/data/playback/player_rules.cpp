/*
 * Decides whether a title may be opened and where it resumes. Online, OnlineResume forms an early
 * answer from the route and the local position, and afterServer() gives another once a status is
 * there; offline, offlineResume() weighs the route against a stored record. Local, server and
 * record positions are in seconds, while resume points are in milliseconds, and an empty result
 * means no resume.
 */
#include "player_rules.h"

#include "foundation/json_read.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace PlayerRules {

bool mayOpen(const QString &videoUrl, bool offline, const QVariantList &downloadRows)
{
    if (!offline)
        return isOnlineSource(videoUrl);
    // Offline only a plain path will do; anything with a scheme and "://" is refused.
    if (videoUrl.isEmpty() || videoUrl.contains(QLatin1String("://")))
        return false;
    // The canonical path resolves links and "..", so different spellings of one file compare
    // equal. It is empty when the file does not exist.
    const QString file = QFileInfo(videoUrl).canonicalFilePath();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    for (const QVariant &v : downloadRows) {
        const QVariantMap row = v.toMap();
        if (row.value(QStringLiteral("status")).toString() != QLatin1String("completed"))
            continue;
        const QString rowFile = row.value(QStringLiteral("file_path")).toString();
        if (!rowFile.isEmpty() && QFileInfo(rowFile).canonicalFilePath() == file)
            return true;
    }
    return false;
}

qint64 statusInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        // JSON numbers arrive as doubles; only whole ones are integers.
        return JsonRead::integerFrom(value.toDouble()).value_or(0);
    }
    case QMetaType::QString: {
        bool ok = false;
        // " 42 " gives 42, while "42.5" is no integer and gives 0.
        const qint64 v = value.toString().trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    default:
        return 0;
    }
}

std::optional<qint64> resumeBeforeServer(qint64 routeResumeMs, std::optional<qint64> localPositionSeconds)
{
    qint64 resume = routeResumeMs;
    // The later point wins: a route at 40000 ms and a local 55 s give 55000, if 55 reaches the
    // minimum.
    if (localPositionSeconds && *localPositionSeconds >= kMinResumeSeconds && *localPositionSeconds * 1000 > resume)
        resume = *localPositionSeconds * 1000;
    if (wholeSeconds(resume) >= kMinResumeSeconds)
        return resume;
    return std::nullopt;
}

std::optional<qint64> resumeAfterServer(const std::optional<QVariantMap> &status, std::optional<int> episodeId,
                                        std::optional<qint64> localPositionSeconds)
{
    const bool localOffers = localPositionSeconds && *localPositionSeconds >= kMinResumeSeconds;
    if (!status)
        return localOffers ? std::optional<qint64>(*localPositionSeconds * 1000) : std::nullopt;
    // A status for another episode says nothing about this one, so the local position then decides
    // alone.
    const bool fits = !episodeId || statusInt(status->value(QStringLiteral("episode_id"))) == *episodeId;
    if (!fits)
        return localOffers ? std::optional<qint64>(*localPositionSeconds * 1000) : std::nullopt;
    qint64 pos = statusInt(status->value(QStringLiteral("position")));
    // The server may lag behind this computer.
    if (localPositionSeconds && *localPositionSeconds > pos)
        pos = *localPositionSeconds;
    const bool finished = statusInt(status->value(QStringLiteral("is_completed"))) != 0;
    // A finished title is not resumed, even if the local position is later than the server's.
    if (pos < kMinResumeSeconds || finished)
        return std::nullopt;
    return pos * 1000;
}

qint64 routeResumeMs(std::optional<qint64> startPositionMs)
{
    return startPositionMs && *startPositionMs >= 1000 ? *startPositionMs : 0;
}

OnlineResume::OnlineResume(qint64 resumeMs, std::optional<qint64> localPositionSeconds, std::optional<qint64> episodeId)
    : m_local(localPositionSeconds)
    , m_episodeId(episodeId)
    , m_early(resumeBeforeServer(resumeMs, localPositionSeconds))
{
}

std::optional<qint64> OnlineResume::afterServer(const std::optional<QVariantMap> &status) const
{
    std::optional<int> episode;
    if (m_episodeId)
        episode = static_cast<int>(*m_episodeId);
    return resumeAfterServer(status, episode, m_local);
}

std::optional<qint64> offlineResume(qint64 routeResumeMs, bool askResume, std::optional<qint64> recordPos,
                                    std::optional<qint64> recordDur)
{
    qint64 resume = routeResumeMs;
    bool fromRecord = false;
    // The last minute counts as watched: with a duration of 3600 s, 3539 still qualifies and 3540
    // does not.
    if (recordPos && recordDur && *recordDur >= 1 && *recordPos >= kMinResumeSeconds && *recordPos < *recordDur - 60) {
        fromRecord = true;
        resume = std::max(resume, *recordPos * 1000);
    }
    // Unless askResume is set, a route position alone is not offered; a usable record is needed.
    if ((askResume || fromRecord) && wholeSeconds(resume) >= kMinResumeSeconds)
        return resume;
    return std::nullopt;
}

QString resumeTimeText(qint64 ms)
{
    const qint64 total = wholeSeconds(ms);
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3725 s gives 1:02:05 and 125 s gives 02:05; the hours are not padded.
    const QString latin = h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s)) : QStringLiteral("%1:%2").arg(two(m), two(s));
    QString fa;
    fa.reserve(latin.size());
    // Only the digits are moved to the Persian block, which starts at U+06F0; the colons stay.
    for (const QChar c : latin)
        fa.append(c.isDigit() ? QChar(0x06F0 + c.digitValue()) : c);
    return fa;
}

qint64 savedPositionSeconds(qint64 positionMs, qint64 lastKnownPositionMs)
{
    // At 300 ms with a last known 95000 the result is 95, so a barely started playback does not
    // count as 0.
    return positionMs < 1000 ? wholeSeconds(lastKnownPositionMs) : wholeSeconds(positionMs);
}

bool offlineSaveWrites(qint64 pos, std::optional<qint64> storedPos)
{
    // A small position must not replace a useful one: 3 is not written over 120, but is written
    // over 4 or when nothing is stored.
    return pos >= 5 || !storedPos || *storedPos < 5;
}

} // namespace PlayerRules
