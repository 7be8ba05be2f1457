/*
 * Stateless helpers that format a length, read an id, sum counts and pick which titles to show.
 */
#include "own_reel_rules.h"

#include "features/reels/domain/reel_record.h"
#include "foundation/json_read.h"

#include <algorithm>

namespace OwnReelRules {

QString durationText(qint64 durationMs)
{
    // Part seconds are dropped: 75999 ms gives 75 seconds, shown as "1:15".
    const qint64 seconds = std::max<qint64>(0, durationMs) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qint64 editId(const QJsonObject &reel)
{
    // 0 means "no id", so negative ids fold into it.
    return std::max<qint64>(0, ReelRecord::idOf(reel));
}

Totals totals(const QList<QJsonObject> &reels)
{
    Totals t;
    for (const QJsonObject &r : reels) {
        ++t.reels;
        // Each count is the server's: two near the top must not wrap the sum.
        t.likes = JsonRead::saturatingAdd(t.likes, ReelRecord::manageLikes(r));
        t.views = JsonRead::saturatingAdd(t.views, ReelRecord::views(r));
    }
    return t;
}

QList<Movie> ofTab(const QList<Movie> &titles, int tab)
{
    QList<Movie> out;
    const bool series = tab == 1;
    for (const Movie &m : titles) {
        if (m.isSeries == series)
            out.append(m);
    }
    return out;
}

int visibleCount(int total, int page)
{
    // Page 0 shows up to 20; 45 titles at page 2 give min(45, 60) = 45. A negative page counts as
    // 0.
    return std::min(total, (std::max(0, page) + 1) * kTitlesPerPage);
}

} // namespace OwnReelRules
