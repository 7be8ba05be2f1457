/*
 * Turns loosely typed JSON values into text, numbers, flags and containers, with a fallback, an
 * empty or an absent result where a value does not fit. integer() tries exactInteger() first and
 * uses integerFrom() only when the value has to go through a double. The saturating helpers are
 * plain 64-bit arithmetic, apart from the readers. No state is kept, so calls may come in any
 * order.
 */
#include "json_read.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace JsonRead {

QString numberText(double v)
{
    // Below 2^53 a whole double converts to an integer without loss, so 3.0 gives "3". Larger
    // values, fractions and non-finite ones take the general form below.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.007199254740992e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString text(const QJsonValue &v, const QString &fallback)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return numberText(v.toDouble());
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return fallback;
    }
}

QString textOrJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return text(v);
    }
}

std::optional<qint64> integerFrom(double d, Fraction fraction)
{
    // 2^63 is exact as a double; (double)INT64_MAX rounds up to it, so the top stays exclusive.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    const double whole = std::trunc(d);
    // With Refuse 3.7 is absent; with Truncate it gives 3, and -3.7 gives -3. An infinity equals
    // its own truncation and passes here, so the range check has to stop it.
    if (fraction == Fraction::Refuse && whole != d)
        return std::nullopt;
    // Written so that NaN fails it as well.
    if (!(whole >= -kTwoTo63 && whole < kTwoTo63))
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> exactInteger(const QJsonValue &v)
{
    if (v.isDouble()) {
        // Qt 6.4 answers NaN as the lowest integer; no integer is stored as NaN or an infinity.
        if (!std::isfinite(v.toDouble()))
            return std::nullopt;
        // toInteger answers a stored integer as it is and a double only when it is whole and in
        // range (else the default): two defaults tell "absent" from a value equal to one.
        const qint64 a = v.toInteger(0);
        // For 2.5 the two calls give 0 and 1, so the value is absent; for a stored 0 both give 0,
        // and 0 is returned.
        if (a != 0 || v.toInteger(1) == 0)
            return a;
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

qint64 saturatingAdd(qint64 value, qint64 delta)
{
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    constexpr qint64 kLeast = std::numeric_limits<qint64>::min();
    // The limit is moved by `delta` instead of adding first, since signed overflow is undefined.
    // With `value` at the maximum and `delta` 1, the maximum is greater than the maximum less 1,
    // so the result is held.
    if (delta > 0 && value > kMost - delta)
        return kMost;
    if (delta < 0 && value < kLeast - delta)
        return kLeast;
    return value + delta;
}

qint64 saturatingSub(qint64 value, qint64 delta)
{
    // The lowest qint64 has no positive counterpart, so it cannot be negated for saturatingAdd().
    // A negative `value` still fits when subtracted directly: -1 gives exactly the maximum.
    if (delta == std::numeric_limits<qint64>::min())
        return value >= 0 ? std::numeric_limits<qint64>::max() : value - delta;
    return saturatingAdd(value, -delta);
}

qint64 integer(const QJsonValue &v, qint64 fallback)
{
    if (v.isDouble()) {
        // Keeps all 64 bits of a stored integer. Only fractions, non-finite and out-of-range
        // numbers go on to the double: 2.9 gives 2, 1e300 gives `fallback`.
        if (const std::optional<qint64> exact = exactInteger(v))
            return *exact;
        return integerFrom(v.toDouble(), Fraction::Truncate).value_or(fallback);
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        // Reached by texts such as "12.7", which gives 12, and "1e3", which gives 1000.
        // "9223372036854775808" is one too large for qint64, reads as 2^63 here and ends as
        // `fallback`.
        const double d = s.toDouble(&ok);
        if (ok)
            return integerFrom(d, Fraction::Truncate).value_or(fallback);
    }
    return fallback;
}

double number(const QJsonValue &v, double fallback)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return fallback;
}

bool flag(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        // Texts follow a narrower rule than numbers: "2" is false, although the number 2 is true.
        return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

QJsonObject object(const QJsonValue &v)
{
    return v.isObject() ? v.toObject() : QJsonObject();
}

QJsonArray array(const QJsonValue &v)
{
    return v.isArray() ? v.toArray() : QJsonArray();
}

std::optional<QJsonValue> parse(const QByteArray &text)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    // QJsonDocument holds only objects and arrays: wrap the text to read a scalar.
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    doc = QJsonDocument::fromJson(wrapped, &err);
    // The size check rejects text that is valid only inside the added brackets: "1,2" would give
    // two elements, and empty text gives none.
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace JsonRead
