/*
 * Finds the next broadcast instant from weekday names and a clock time, and splits the time left
 * into display units. nextAiring() maps the names to weekday numbers and tries the calendar days
 * in order; timeUntilNextAiring() turns its result into a span that unitsOf() can format. The
 * functions keep no state apart from a constant name table, and the current time is passed in by
 * the caller.
 */
#include "airing_countdown.h"

#include "foundation/persian_utils.h"

#include <QHash>
#include <QSet>

namespace AiringCountdown {

std::optional<int> parseDayOfWeek(const QString &name)
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        const auto add = [&t](int day, std::initializer_list<const char *> names) {
            for (const char *n : names)
                t.insert(QString::fromUtf8(n), day);
        };
        add(1, {"MON", "Monday", "دوشنبه"});
        // Persian compound names are written with a zero-width non-joiner or a plain space, and
        // lookup is exact, so each spelling needs its own entry.
        add(2, {"TUE", "Tuesday", "سه\u200cشنبه", "سه شنبه"});
        add(3, {"WED", "Wednesday", "چهارشنبه", "چهار شنبه"});
        add(4, {"THU", "Thursday", "پنجشنبه", "پنج شنبه"});
        add(5, {"FRI", "Friday", "جمعه"});
        add(6, {"SAT", "Saturday", "شنبه"});
        add(7, {"SUN", "Sunday", "یکشنبه"});
        return t;
    }();
    const auto it = table.constFind(name.trimmed());
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QDateTime> nextAiring(const QStringList &days, const QString &time, const QDateTime &now)
{
    if (days.isEmpty() || time.isEmpty())
        return std::nullopt;
    // Only the first two parts are read, so "20:30:15" counts as 20:30, while "20" alone is
    // rejected.
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    // A part that is not a number counts as 0.
    const int hour = parts.at(0).trimmed().toInt();
    const int minute = parts.at(1).trimmed().toInt();
    QSet<int> weekdays;
    // Unknown names are skipped rather than failing the whole schedule, and duplicates collapse in
    // the set.
    for (const QString &d : days) {
        if (const auto n = parseDayOfWeek(d))
            weekdays.insert(*n);
    }
    if (weekdays.isEmpty())
        return std::nullopt;
    const QDateTime localNow = now.toLocalTime();
    // Day 7 is included because today's airing may be over: with only Monday 20:30 and now Monday
    // 21:00, day 0 is past and day 7 gives next Monday.
    for (int i = 0; i <= 7; ++i) {
        const QDate date = localNow.addMSecs(qint64(i) * 24 * 3600 * 1000).date();
        if (!weekdays.contains(date.dayOfWeek()))
            continue;
        // Out-of-range hours and minutes roll over into the following units.
        const QDateTime candidate = QDateTime(date, QTime(0, 0), Qt::LocalTime)
                                        .addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
        if (candidate > localNow)
            return candidate;
    }
    return std::nullopt;
}

std::optional<qint64> timeUntilNextAiring(const QStringList &days, const QString &time, const QDateTime &now)
{
    const auto next = nextAiring(days, time, now);
    if (!next)
        return std::nullopt;
    return now.msecsTo(*next);
}

Units unitsOf(qint64 remainingMs)
{
    // Part seconds are dropped, so 999 ms shows as zero. For example, 93784000 ms is 93784 s,
    // giving 1 day, 02 hours, 03 minutes and 04 seconds.
    const qint64 total = remainingMs > 0 ? remainingMs / 1000 : 0;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return Units{PersianUtils::toFaDigits(QString::number(total / 86400)),
                 PersianUtils::toFaDigits(two((total / 3600) % 24)),
                 PersianUtils::toFaDigits(two((total / 60) % 60)),
                 PersianUtils::toFaDigits(two(total % 60))};
}

QString scheduleKey(const QStringList &days, const QString &time)
{
    // The order of the days matters: MON, FRI at 20:30 gives "MON,FRI|20:30", and the same days
    // reversed give a different key.
    return days.join(QLatin1Char(',')) + QLatin1Char('|') + time;
}

} // namespace AiringCountdown
