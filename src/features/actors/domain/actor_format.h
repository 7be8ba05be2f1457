#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <optional>

// How the actor screens read the server's lenient actor records and turn them into the texts
// they show. Pure functions: the screens' states and tests share them.
namespace ActorFormat {

// Icon-font code points of the facts card and the gender column.
constexpr int kGlyphAge = 58124;
constexpr int kGlyphBirth = 59577;
constexpr int kGlyphWorks = 59347;
constexpr int kGlyphCountry = 59403;
constexpr int kGlyphFemale = 62499;
constexpr int kGlyphMale = 60374;

// A value as text: absent or null gives the empty text; whole numbers carried as doubles lose
// their ".0"; anything else its plain text form.
QString textOf(const QVariant &value);
// The first present, non-null value of the keys, or an invalid QVariant.
QVariant firstOf(const QVariantMap &record, std::initializer_list<const char *> keys);
// An id: an integer unchanged, a text parsed as a decimal integer, anything else 0.
qint64 idOf(const QVariant &value);

// The age handed to the facts card: the record's `age` as text, "-" when absent or null.
QString ageInput(const QVariantMap &record);
// The facts card's age: blank gives "—", an integer text its digits, all in Persian digits.
QString formatAge(const QString &age);
// The facts card's works: an integer as its digits, a blank text "۰", any text with Persian
// digits.
QString formatWorks(const QVariant &works);
bool isFemale(const QString &gender);

// The facts card's columns, first (rightmost) to last: maps of glyph, value and label. The
// country and gender columns only when given.
QVariantList statColumns(const QString &age, const QString &birthDate, const QVariant &works, const QString &country,
                         const QString &gender);

// The heart's pop: scale of the icon at controller value v in 0..1.
double easeOutBack(double t);
double heartScale(double v);

// Height of a title tile of the actor page's grid: a 2:3 poster on the column width.
double tileHeight(double windowWidth, double sidePadding, int columns);

// Directory tile: the display name (Persian, else Latin), the initial ("؟" when neither
// gives one) and the works count (0 unless a decimal integer).
QString latinName(const QVariantMap &record);
QString displayName(const QVariantMap &record);
QString directoryInitial(const QVariantMap &record);
int directoryWorks(const QVariantMap &record);
// Text the directory search ranks a record by.
QString searchText(const QVariantMap &record);

// Favourite card: the initial (a present `avatar_initial` even when empty, else the first
// letter of the name, else "?"), the role badge and the works line ("۱۲ اثر").
QString favouriteInitial(const QVariantMap &record);
QString roleBadge(const QVariantMap &record);
QString favouriteWorksLine(const QVariantMap &record);

// A failure's text without a leading "ApiException: ".
QString failureText(const QString &text);

} // namespace ActorFormat
