#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Persian digits and durations for display, and the reading direction of text that mixes Persian
// with names from the server.
namespace PersianUtils {

// Every digit 0-9 written as the Persian digit of the same value; all else unchanged.
QString toFaDigits(const QString &text);
// An integer in Persian digits.
QString faNumber(qint64 n);
// "<minutes> دقیقه باقی‌مانده" in Persian digits.
QString formatRemaining(qint64 minutes);
// A running time: "۴۵ دقیقه", "۲ ساعت", "۲ ساعت و ۱۵ دقیقه"; below 1 minute "۰ دقیقه".
QString formatRuntime(qint64 minutes);

// --- Jalali calendar ----------------------------------------------------------------------
struct JalaliDate
{
    int year = 0;
    int month = 0; // 1..12
    int day = 0;
    friend bool operator==(const JalaliDate &, const JalaliDate &) = default;
};
// The Jalali date of a Gregorian one, by whole-day arithmetic from 1600. Years outside
// 1900..2199 and a month outside 1..12 or a day outside 1..31 give nothing: the tables behind
// the arithmetic hold only for those.
std::optional<JalaliDate> gregorianToJalali(int year, int month, int day);
// A server time stamp ("2024-05-01 12:30:00", "2024-05-01T12:30:00Z", "2024-05-01") as
// "<day> <month name> <year>" in the Jalali calendar with Persian digits ("۱۲ اردیبهشت ۱۴۰۳");
// the empty text for anything that does not name a date in the supported years.
QString jalaliDateText(const QString &timestamp);

// --- Reading direction --------------------------------------------------------------------
// A text item lays its text out as one paragraph that reads in the direction of its first
// strong letter. Names from the server (titles, user, actor and episode names) come in any
// script: a Persian sentence that opens with a Latin name would read left to right, with the
// Persian words in the wrong order, and a name's own trailing punctuation would drift to the
// far side of the sentence. So a sentence holding a name with a left-to-right letter starts
// with a right-to-left mark (RLM), and each name sits in an isolate (FSI … PDI) that orders it
// by its own letters. Text whose names are all Persian reads the same without the marks and is
// left as it is.

inline constexpr QChar kLeftToRightMark = QChar(0x200E);
inline constexpr QChar kRightToLeftMark = QChar(0x200F);
inline constexpr QChar kFirstStrongIsolate = QChar(0x2068);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

// Some letter of `text` reads left to right (Latin, Cyrillic, ...; digits do not count).
bool hasLeftToRightLetter(QStringView text);
// The first strong letter, isolates skipped, reads left to right. False for text without
// strong letters.
bool startsLeftToRight(QStringView text);
// `pattern` (a Persian sentence with the places %1 to %9) with the names in their places. When
// a name holds a left-to-right letter, the sentence starts with RLM and every name is isolated;
// otherwise the names are put in as they are. A name's own isolate marks are dropped, so no
// name can close the isolate around it.
QString sentence(const QString &pattern, const QStringList &names);
// A name shown by itself in a right-to-left line: sentence("%1", {name}).
QString nameLine(const QString &name);
// A paragraph of server text that holds Persian letters (a biography) reads right to left even
// when it opens with a Latin name: RLM ahead in that case; other text is unchanged.
QString persianParagraph(const QString &text);
// One line with its own direction made explicit: LRM ahead of a line whose first strong letter
// reads left to right, RLM ahead of every other line (Persian, or no letters at all).
QString withDirectionMark(const QString &line);
// `text` without the marks and isolates above.
QString withoutDirectionMarks(QString text);

} // namespace PersianUtils
