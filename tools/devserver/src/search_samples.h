#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace devserver {

// The titles a catalogue search has to get right, spread through the generated catalogue: Latin
// franchises and their Persian names, roman numerals, Persian digits, zero-width non-joiners,
// Arabic kaf and yeh, anime and series. Only catalogues larger than the default get them, so
// the default sample data stays as it was.
namespace SearchSamples {

struct Names
{
    QString title;
    QString persianTitle;
    QString originalTitle;
};

// The names of generated title `id` when it is one of the matching cases. The first round of
// cases carries the bare names; later rounds add the id, as the other generated titles do.
std::optional<Names> namesFor(qint64 id);
// Number of distinct cases.
int caseCount();

// An API answer (the whole envelope) whose `data.movies` gets one entry that no client can read
// as a title (its id a text, its title a number); the rest stays. Unchanged when there is no list.
QByteArray withUnreadableTitle(const QByteArray &envelope);

} // namespace SearchSamples

} // namespace devserver
