#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Lenient readers for maps that come from the server: numbers may arrive as text, flags as 1
// or true, texts may be missing. Records that must be strict (the title record) do their own
// checks; everything else reads through these.
namespace JsonRead {

// The text form of a value: a string as it is, a number in its shortest decimal form
// (integers without a point), true/false, and `fallback` for null, absent, lists and maps.
QString text(const QJsonValue &v, const QString &fallback = {});
// The text form of any value, as server messages are read: like text(), but lists and maps
// come as compact JSON and null or absent as the empty text.
QString textOrJson(const QJsonValue &v);
// An integer from a number (truncated; a whole number exactly) or from a text that parses as a
// number; else `fallback`. A number beyond the 64-bit range is no integer and reads as
// `fallback` too.
qint64 integer(const QJsonValue &v, qint64 fallback = 0);
// A number from a number or a numeric text; else `fallback`.
double number(const QJsonValue &v, double fallback = 0.0);

// Whether a number with a fraction is cut toward zero or is no integer at all.
enum class Fraction { Truncate, Refuse };

// The 64-bit integer a JSON number stands for, the one way every reader turns a double into
// an integer: casting NaN, an infinity or a value outside [-2^63, 2^63) is undefined
// behaviour, so those are absent, and so is a number with a fraction unless `fraction` says
// to cut it. -0.0 reads as 0.
std::optional<qint64> integerFrom(double d, Fraction fraction = Fraction::Refuse);

// The integer a value stands for, exactly: a whole number, or a text of a whole number
// (" 12 ", "-3"); absent for anything else (a fraction, 1e300, "12abc", null). A number the
// JSON text wrote as an integer is read as QJsonValue keeps it, all 64 bits, so an id above
// 2^53 is not rounded through a double. The reader of ids and counts from outside.
std::optional<qint64> exactInteger(const QJsonValue &v);

// `value` moved by `delta`, held at the ends of qint64 instead of wrapping: the one way to step
// a count or id that came from outside (a tap on like when the server said INT64_MAX).
qint64 saturatingAdd(qint64 value, qint64 delta);
// `value` - `delta`, held at the ends of qint64 the same way.
qint64 saturatingSub(qint64 value, qint64 delta);

// True for the JSON value true, for a non-zero number, and for the texts "1" and "true".
bool flag(const QJsonValue &v);
// The value under `key` when it is an object / array; empty otherwise.
QJsonObject object(const QJsonValue &v);
QJsonArray array(const QJsonValue &v);

// Parses any JSON text, including a top-level scalar ("12", "\"x\"", "null").
// Absent when the text is not JSON.
std::optional<QJsonValue> parse(const QByteArray &text);

// Writes a number in its shortest decimal form ("3", "3.5", "0.1").
QString numberText(double v);

} // namespace JsonRead
