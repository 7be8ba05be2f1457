#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class Preferences;

// The search screen's two recent lists: the queries and the titles opened from a search, newest
// first, at most ten each. They belong to the installation (signing out keeps them).
//
// Every search screen alive at once (tab 4 and a pushed "/search") shares one instance per
// preference store: each save writes the whole list, so two private copies would drop each
// other's entries.
class RecentSearches : public QObject
{
    Q_OBJECT

public:
    static inline const QString kQueriesKey = QStringLiteral("nivra_recent_searches");
    static inline const QString kTitlesKey = QStringLiteral("nivra_recent_search_movies");
    static constexpr int kLimit = 10;

    RecentSearches(Preferences *prefs, ServerConfig server, QObject *parent = nullptr);

    // The one instance of `prefs` (created on first use, owned by the store).
    static RecentSearches *shared(Preferences *prefs, const ServerConfig &server);

    [[nodiscard]] const QStringList &queries() const { return m_queries; }
    [[nodiscard]] const QList<Movie> &titles() const { return m_titles; }

    // Trimmed; a blank text does nothing. An equal entry moves to the front.
    void addQuery(const QString &text);
    void removeQuery(const QString &text);
    // Replaces any title with the same id and puts it in front.
    void addTitle(const Movie &title);
    void removeTitle(qint64 id);
    void clearAll();
    // Reads both lists from the store again (a missing key gives an empty list).
    void reload();

    // The JSON text of a map, and back: none unless the text is a JSON object.
    static QString encodeMap(const QJsonObject &map);
    static std::optional<QJsonObject> decodeMap(const QString &text);

Q_SIGNALS:
    void queriesChanged();
    void titlesChanged();

private:
    void saveQueries();
    void saveTitles();

    QPointer<Preferences> m_prefs;
    ServerConfig m_server;
    QStringList m_queries;
    QList<Movie> m_titles;
};
