#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The next airing of a series on air, from its weekday names and its time of day ("20:30"),
// both read as the machine's local time.
namespace AiringCountdown {

// Weekday number of a day name (Monday 1 .. Sunday 7): English short and long names and the
// Persian names, exact and case-sensitive after trimming; nothing for any other text.
std::optional<int> parseDayOfWeek(const QString &name);

// The instant of the next airing strictly after `now`, scanning today and the next seven
// days; nothing when the days or the time cannot be read.
std::optional<QDateTime> nextAiring(const QStringList &days, const QString &time, const QDateTime &now);

// Milliseconds from `now` to the next airing, or nothing.
std::optional<qint64> timeUntilNextAiring(const QStringList &days, const QString &time, const QDateTime &now);

// The four units shown by the card, already in Persian digits: whole days without leading
// zeros, hours, minutes and seconds with two digits. A negative span shows zeros.
struct Units
{
    QString days;
    QString hours;
    QString minutes;
    QString seconds;

    friend bool operator==(const Units &, const Units &) = default;
};
Units unitsOf(qint64 remainingMs);

// The text that tells whether a title's airing data changed: the days joined by ",", then
// "|", then the time.
QString scheduleKey(const QStringList &days, const QString &time);

} // namespace AiringCountdown
