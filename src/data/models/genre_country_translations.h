#pragma once

#include <QString>

// Persian names for the genres and countries the catalogue sends (mostly English names, single
// or several in one text, sometimes already Persian), and the comparison keys used to match
// country and genre names typed in different scripts. Pure functions over two constant tables.
namespace GenreCountryTranslations
{

// A country name or a list of names ("usa / france") in Persian, joined by the Persian comma.
QString countryToPersian(const QString &name);
// The same with the genre table.
QString genreToPersian(const QString &name);
// A comparison key: Arabic yeh/kaf folded to Persian letters, ZWNJ and hyphens as spaces,
// spaces collapsed, lower case.
QString normalizeKey(const QString &name);
// True when the name (in any case, or by its normalised key) is a country of the table.
bool isKnownCountry(const QString &name);

// True when the text holds an Arabic-script character.
bool containsPersian(const QString &text);

// Table sizes (for tests): number of keys.
int countryTableSize();
int genreTableSize();

} // namespace GenreCountryTranslations
