/*
 * Turns loosely typed record maps into display texts, ids and a few layout numbers. The private
 * helpers sort out what a QVariant holds; textOf and firstOf build on them, and the name, works,
 * initial and badge functions build on those two. Nothing here keeps state between calls. Unusable
 * input ends in a fallback value instead of an error, and the fallbacks differ between the facts
 * card, the directory and the favourites.
 */
#include "actor_format.h"

#include "foundation/persian_utils.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace ActorFormat {

namespace {

bool present(const QVariant &v)
{
    return v.isValid() && !v.isNull();
}

// Gives nullopt for text that is not a whole base-10 number or does not fit in 64 bits, so callers
// can tell a real 0 from a failed parse.
std::optional<qint64> decimal(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole doubles count as integers only below 9e15, where a double still holds each integer
        // exactly and the cast to qint64 is in range. 12.0 passes; 12.5, NaN and infinity do not.
        return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9e15;
    }
    default:
        return false;
    }
}

} // namespace

QString textOf(const QVariant &value)
{
    if (!present(value))
        return QString();
    if (value.typeId() == QMetaType::Double && isIntegerType(value))
        return QString::number(qint64(value.toDouble()));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// Only absent and null values are skipped. A present empty text stops the search, so {"nameEn":
// "", "name_en": "Sara"} yields the empty text.
QVariant firstOf(const QVariantMap &record, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QVariant v = record.value(QLatin1String(k));
        if (present(v))
            return v;
    }
    return QVariant();
}

qint64 idOf(const QVariant &value)
{
    // A double gets here only when whole, so the cast drops nothing; 12.5 falls through to 0.
    // Callers treat 0 and below as no usable id.
    if (isIntegerType(value))
        return value.typeId() == QMetaType::Double ? qint64(value.toDouble()) : value.toLongLong();
    if (value.typeId() == QMetaType::QString)
        return decimal(value.toString().trimmed()).value_or(0);
    return 0;
}

QString ageInput(const QVariantMap &record)
{
    const QVariant age = record.value(QStringLiteral("age"));
    // The "-" is not blank, so it passes through formatAge as text; the "—" there is reached by an
    // age that is present but blank.
    return present(age) ? textOf(age) : QStringLiteral("-");
}

QString formatAge(const QString &age)
{
    const QString t = age.trimmed();
    if (t.isEmpty())
        return QStringLiteral("—");
    // Parsing first normalises the number: "012" becomes 12 before its digits are converted. Text
    // that does not parse, such as "about 40", keeps its words.
    if (const auto n = decimal(t))
        return PersianUtils::toFaDigits(QString::number(*n));
    return PersianUtils::toFaDigits(t);
}

QString formatWorks(const QVariant &works)
{
    if (isIntegerType(works))
        return PersianUtils::toFaDigits(textOf(works));
    const QString t = textOf(works).trimmed();
    if (t.isEmpty())
        return QStringLiteral("۰");
    if (const auto n = decimal(t))
        return PersianUtils::toFaDigits(QString::number(*n));
    return PersianUtils::toFaDigits(t);
}

bool isFemale(const QString &gender)
{
    // The match is exact and case-sensitive; in statColumns any other non-empty text takes the
    // second branch.
    return gender == QLatin1String("female");
}

QVariantList statColumns(const QString &age, const QString &birthDate, const QVariant &works, const QString &country,
                         const QString &gender)
{
    auto column = [](int glyph, const QString &value, const QString &label) {
        return QVariantMap{{QStringLiteral("glyph"), glyph}, {QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    };
    QVariantList out;
    out << column(kGlyphAge, formatAge(age), QStringLiteral("سن"));
    out << column(kGlyphBirth, birthDate.isEmpty() ? QStringLiteral("—") : birthDate, QStringLiteral("تاریخ تولد"));
    out << column(kGlyphWorks, formatWorks(works), QStringLiteral("اثر در اپ"));
    if (!country.isEmpty())
        out << column(kGlyphCountry, country, QStringLiteral("ملیت"));
    if (!gender.isEmpty()) {
        const bool female = isFemale(gender);
        out << column(female ? kGlyphFemale : kGlyphMale, female ? QStringLiteral("خانم") : QStringLiteral("آقا"),
                      QStringLiteral("جنسیت"));
    }
    return out;
}

double easeOutBack(double t)
{
    // With x = t - 1 the curve starts at 0 (1 - 2.70158 + 1.70158), overshoots to about 1.1 near t
    // = 0.58 and ends at 1.
    const double x = t - 1.0;
    return std::clamp(1.0 + 2.70158 * x * x * x + 1.70158 * x * x, 0.0, 1.25);
}

double heartScale(double v)
{
    // The icon first shrinks linearly from 1.0 to 0.7, then springs up along easeOutBack. Both
    // branches meet at 0.7 when v = 0.28, so there is no jump; v = 1 gives 0.7 + 0.48 = 1.18.
    if (v < 0.28)
        return 1.0 - (v / 0.28) * 0.3;
    return 0.7 + 0.48 * easeOutBack((v - 0.28) / 0.72);
}

double tileHeight(double windowWidth, double sidePadding, int columns)
{
    const int c = std::max(1, columns);
    // Columns are separated by 12 pixel gaps. A width of 400 with padding 16 and 3 columns gives
    // (400 - 32 - 24) / 3 * 1.5 = 172.
    return (windowWidth - 2 * sidePadding - (c - 1) * 12.0) / c * 1.5;
}

QString latinName(const QVariantMap &record)
{
    return textOf(firstOf(record, {"nameEn", "name_en"}));
}

QString displayName(const QVariantMap &record)
{
    const QString name = textOf(record.value(QStringLiteral("name")));
    return name.isEmpty() ? latinName(record) : name;
}

QString directoryInitial(const QVariantMap &record)
{
    const QString given = textOf(record.value(QStringLiteral("avatar_initial")));
    if (!given.isEmpty())
        return given;
    const QString name = displayName(record);
    if (!name.isEmpty())
        return name.left(1);
    return QStringLiteral("؟");
}

int directoryWorks(const QVariantMap &record)
{
    return int(decimal(textOf(record.value(QStringLiteral("worksCount"))).trimmed()).value_or(0));
}

QString searchText(const QVariantMap &record)
{
    // Trimming removes the joining space when one of the names is missing.
    return (textOf(record.value(QStringLiteral("name"))) + QLatin1Char(' ') + latinName(record)).trimmed();
}

QString favouriteInitial(const QVariantMap &record)
{
    const QVariant given = record.value(QStringLiteral("avatar_initial"));
    if (present(given))
        return textOf(given);
    const QString name = textOf(record.value(QStringLiteral("name")));
    if (name.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme boundary, so a letter with combining marks or a surrogate pair stays
    // whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

QString roleBadge(const QVariantMap &record)
{
    const QString role = textOf(record.value(QStringLiteral("role")));
    return role.isEmpty() ? QStringLiteral("بازیگر") : role;
}

QString favouriteWorksLine(const QVariantMap &record)
{
    const QVariant works = firstOf(record, {"worksCount", "works_count"});
    const QString text = present(works) ? textOf(works) : QStringLiteral("0");
    return PersianUtils::toFaDigits(text) + QStringLiteral(" اثر");
}

QString failureText(const QString &text)
{
    static const QString prefix = QStringLiteral("ApiException: ");
    // Removes the prefix once and only at the very start; the same words later in the text stay.
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

} // namespace ActorFormat
