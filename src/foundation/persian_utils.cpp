/*
 * Builds Persian display text from numbers, server names and time stamps, using free functions
 * that keep no state between calls. Number and date texts end in toFaDigits, which swaps digits
 * one for one. The direction helpers scan Unicode bidi classes, then add invisible marks to the
 * string, so the result can be longer than what is seen. sentence decides once for all its names
 * whether marks are needed, and nameLine is its one-name case. jalaliDateText cuts a stamp into
 * numbers, converts them through gregorianToJalali and passes on its refusal as an empty text.
 */
#include "persian_utils.h"

#include <QDateTime>

#include <algorithm>

namespace PersianUtils {

QString toFaDigits(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        // The Persian digits are consecutive from U+06F0, so '5' becomes U+06F5; signs and
        // separators fall outside the range test and stay.
        if (u >= '0' && u <= '9')
            c = QChar(ushort(0x06F0 + (u - '0')));
    }
    return out;
}

QString faNumber(qint64 n)
{
    return toFaDigits(QString::number(n));
}

QString formatRemaining(qint64 minutes)
{
    return toFaDigits(QString::number(minutes)) + QStringLiteral(" دقیقه باقی\u200Cمانده");
}

QString formatRuntime(qint64 minutes)
{
    // Catches negative values too, so the division and remainder below work on at least 1: 135
    // gives 2 hours and 15 minutes.
    if (minutes < 1)
        return QStringLiteral("۰ دقیقه");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return toFaDigits(QString::number(rest)) + QStringLiteral(" دقیقه");
    if (rest == 0)
        return toFaDigits(QString::number(hours)) + QStringLiteral(" ساعت");
    return toFaDigits(QString::number(hours)) + QStringLiteral(" ساعت و ") + toFaDigits(QString::number(rest))
        + QStringLiteral(" دقیقه");
}

} // namespace PersianUtils

namespace PersianUtils {

namespace {

bool isIsolateMark(char16_t u)
{
    return u >= 0x2066 && u <= 0x2069;
}

QString withoutIsolates(QString text)
{
    text.removeIf([](QChar c) { return isIsolateMark(c.unicode()); });
    return text;
}

bool hasArabicScriptLetter(QStringView text)
{
    for (QChar c : text) {
        const QChar::Direction d = c.direction();
        // The letter test matters because a right-to-left mark has direction R itself, and must
        // not count as script.
        if ((d == QChar::DirR || d == QChar::DirAL) && c.isLetter())
            return true;
    }
    return false;
}

} // namespace

bool hasLeftToRightLetter(QStringView text)
{
    for (QChar c : text) {
        if (c.direction() == QChar::DirL && c.isLetter())
            return true;
    }
    return false;
}

bool startsLeftToRight(QStringView text)
{
    // Depth of open isolates; strong characters count only at depth 0. A closing mark without an
    // opener is ignored, so the depth can't go negative and hide later letters.
    int isolates = 0;
    for (QChar c : text) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            break;
        // No letter test here, so a direction mark decides as well: a text that already starts
        // with RLM answers false, and persianParagraph doesn't add a second one.
        case QChar::DirL:
            if (isolates == 0)
                return true;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return false;
            break;
        default:
            break;
        }
    }
    return false;
}

QString sentence(const QString &pattern, const QStringList &names)
{
    // One left-to-right name is enough to isolate all of them, the Persian ones included.
    bool mark = false;
    for (const QString &name : names)
        mark = mark || hasLeftToRightLetter(name);
    // One pass over the pattern, so a name holding "%2" is never filled in itself.
    QString out;
    out.reserve(pattern.size() + 16 * int(names.size()));
    if (mark)
        out += kRightToLeftMark;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int n = pattern.at(i + 1).digitValue();
            // digitValue is -1 for a non-digit, so a lone percent sign, "%0" or a place beyond the
            // list is copied as it stands. Only one digit is read: "%12" is place 1 followed by
            // "2".
            if (n >= 1 && n <= names.size()) {
                const QString &name = names.at(n - 1);
                if (mark)
                    out += kFirstStrongIsolate + withoutIsolates(name) + kPopDirectionalIsolate;
                else
                    out += name;
                // Steps over the digit; the loop's own increment steps past the percent sign.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString nameLine(const QString &name)
{
    return sentence(QStringLiteral("%1"), {name});
}

QString persianParagraph(const QString &text)
{
    if (startsLeftToRight(text) && hasArabicScriptLetter(text))
        return kRightToLeftMark + text;
    return text;
}

QString withDirectionMark(const QString &line)
{
    return (startsLeftToRight(line) ? kLeftToRightMark : kRightToLeftMark) + line;
}

// Also drops such marks that the text carried before any helper here added its own.
QString withoutDirectionMarks(QString text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == kLeftToRightMark.unicode() || u == kRightToLeftMark.unicode() || isIsolateMark(u);
    });
    return text;
}

std::optional<JalaliDate> gregorianToJalali(int year, int month, int day)
{
    if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    static constexpr int kGregorianMonths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr int kJalaliMonths[12] = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 29};
    const int y = year - 1600;
    const int m = month - 1;
    const int d = day - 1;
    // Every operand is positive in the supported years, so C++'s truncating division and
    // remainder are the floor division and modulo the arithmetic needs.
    int days = 365 * y + (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
    for (int i = 0; i < m; ++i)
        days += kGregorianMonths[i];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The year's own leap day counts only from March on; the sum above covers just the leap days
    // of earlier years.
    if (m > 1 && leap)
        ++days;
    days += d;
    // Day 79 after 1 January 1600 is 20 March 1600, the first day of Jalali 979. For 1 May 2024,
    // days is 154984 and j 154905: 12 cycles of 33 years (12053 days each) leave 10269, seven
    // blocks of 1461 days leave 42, so the year is 979 + 396 + 28 = 1403.
    int j = days - 79;
    const int n = j / 12053;
    j %= 12053;
    int jy = 979 + 33 * n + 4 * (j / 1461);
    j %= 1461;
    // The first year of a four-year block has 366 days and the others 365; taking off that extra
    // day first keeps day index 365 in the leap year.
    if (j >= 366) {
        jy += (j - 1) / 365;
        j = (j - 1) % 365;
    }
    int i = 0;
    // Stopping at index 11 leaves the rest to the last month, so a leap year's index 365 comes out
    // as day 30 although the table says 29. In the example, 42 - 31 = 11 gives month 2, day 12.
    while (i < 11 && j >= kJalaliMonths[i]) {
        j -= kJalaliMonths[i];
        ++i;
    }
    return JalaliDate{jy, i + 1, j + 1};
}

QString jalaliDateText(const QString &timestamp)
{
    if (timestamp.isEmpty())
        return {};
    // Without a separator the whole text is the date; otherwise the time is cut off and the date
    // is taken as written, with no zone conversion.
    qsizetype cut = timestamp.size();
    for (qsizetype i = 0; i < timestamp.size(); ++i) {
        if (timestamp.at(i) == QLatin1Char(' ') || timestamp.at(i) == QLatin1Char('T')) {
            cut = i;
            break;
        }
    }
    const QStringList parts = timestamp.left(cut).split(QLatin1Char('-'));
    if (parts.size() < 3)
        return {};
    int year = parts.at(0).toInt();
    int month = parts.at(1).toInt();
    int day = parts.at(2).toInt();
    // toInt gives 0 for text that is not a number, and 0 is no valid part of a date either.
    if (year == 0 || month == 0 || day == 0) {
        // A date part that does not read plainly may still be a full ISO time stamp.
        QDateTime at = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(timestamp, Qt::ISODate);
        if (!at.isValid())
            return {};
        // A stamp with a zone or offset is read as its UTC day, so the result does not depend on
        // the machine's time zone.
        if (at.timeSpec() != Qt::LocalTime)
            at = at.toUTC();
        year = at.date().year();
        month = at.date().month();
        day = at.date().day();
    }
    const std::optional<JalaliDate> jalali = gregorianToJalali(year, month, day);
    if (!jalali)
        return {};
    static const char *const kMonths[12] = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                                            "مهر", "آبان", "آذر", "دی", "بهمن", "اسفند"};
    const int monthIndex = std::clamp(jalali->month, 1, 12) - 1;
    return toFaDigits(QString::number(jalali->day)) + QLatin1Char(' ') + QString::fromUtf8(kMonths[monthIndex])
        + QLatin1Char(' ') + toFaDigits(QString::number(jalali->year));
}

} // namespace PersianUtils
