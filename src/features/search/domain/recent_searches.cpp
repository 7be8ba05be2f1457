/*
 * Keeps two newest-first lists in memory, search texts and titles, and mirrors them to the
 * preference store. A change edits its list, signals it and then writes that whole list back;
 * reload goes the other way, and the constructor runs it so that an instance starts filled. Titles
 * are stored as one JSON text per entry.
 */
#include "recent_searches.h"

#include "foundation/preferences.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>

RecentSearches::RecentSearches(Preferences *prefs, ServerConfig server, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_server(std::move(server))
{
    reload();
}

RecentSearches *RecentSearches::shared(Preferences *prefs, const ServerConfig &server)
{
    // The entries are QPointers: an instance deleted with its parent store reads as null here, so
    // a later store at the same address gets a new one. `server` counts only on the call that
    // creates the instance.
    static QHash<const Preferences *, QPointer<RecentSearches>> instances;
    QPointer<RecentSearches> &slot = instances[prefs];
    if (!slot)
        slot = new RecentSearches(prefs, server, prefs);
    return slot;
}

QString RecentSearches::encodeMap(const QJsonObject &map)
{
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> RecentSearches::decodeMap(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

void RecentSearches::reload()
{
    if (!m_prefs)
        return;
    QStringList queries = m_prefs->getStringList(kQueriesKey).value_or(QStringList());
    // This cuts the list in memory only; the store keeps the longer one until the next save.
    if (queries.size() > kLimit)
        queries = queries.mid(0, kLimit);
    QList<Movie> titles;
    const QStringList stored = m_prefs->getStringList(kTitlesKey).value_or(QStringList());
    for (const QString &entry : stored) {
        const auto map = decodeMap(entry);
        if (!map)
            continue;
        try {
            titles.append(Movie::fromJson(*map, m_server));
        } catch (const std::exception &) {
            // An entry the record cannot read is skipped; the next save drops it.
        }
    }
    if (titles.size() > kLimit)
        titles = titles.mid(0, kLimit);
    if (queries != m_queries) {
        m_queries = queries;
        Q_EMIT queriesChanged();
    }
    if (titles != m_titles) {
        m_titles = titles;
        Q_EMIT titlesChanged();
    }
}

void RecentSearches::addQuery(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    // Already in front, so there is nothing to signal or write. With [a, b], adding "b" goes on
    // and gives [b, a].
    if (!m_queries.isEmpty() && m_queries.first() == t)
        return;
    m_queries.removeAll(t);
    m_queries.prepend(t);
    while (m_queries.size() > kLimit)
        m_queries.removeLast();
    Q_EMIT queriesChanged();
    saveQueries();
}

void RecentSearches::removeQuery(const QString &text)
{
    // The text must equal the entry exactly; it is not trimmed here as in addQuery.
    if (m_queries.removeAll(text) == 0)
        return;
    Q_EMIT queriesChanged();
    saveQueries();
}

void RecentSearches::addTitle(const Movie &title)
{
    // A title already in front is still replaced and saved, since its other fields may have
    // changed.
    m_titles.removeIf([&](const Movie &m) { return m.id == title.id; });
    m_titles.prepend(title);
    while (m_titles.size() > kLimit)
        m_titles.removeLast();
    Q_EMIT titlesChanged();
    saveTitles();
}

void RecentSearches::removeTitle(qint64 id)
{
    if (m_titles.removeIf([&](const Movie &m) { return m.id == id; }) == 0)
        return;
    Q_EMIT titlesChanged();
    saveTitles();
}

void RecentSearches::clearAll()
{
    // Noted before clearing, so a list that was already empty sends no signal. Both lists are
    // empty before either signal goes out.
    const bool hadQueries = !m_queries.isEmpty();
    const bool hadTitles = !m_titles.isEmpty();
    m_queries.clear();
    m_titles.clear();
    if (hadQueries)
        Q_EMIT queriesChanged();
    if (hadTitles)
        Q_EMIT titlesChanged();
    saveQueries();
    saveTitles();
}

void RecentSearches::saveQueries()
{
    if (m_prefs)
        m_prefs->setStringList(kQueriesKey, m_queries);
}

void RecentSearches::saveTitles()
{
    if (!m_prefs)
        return;
    QStringList entries;
    entries.reserve(m_titles.size());
    for (const Movie &m : std::as_const(m_titles))
        entries.append(encodeMap(m.toJson()));
    m_prefs->setStringList(kTitlesKey, entries);
}
