#pragma once

#include "data/models/movie.h"
#include "foundation/load_generation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

class Clock;
class ClockTimer;
class MovieSearchEngine;

// The catalogue search of the playlist screens: 400 ms after the last change of the text it
// searches the whole catalogue, ranks the answer for the text and keeps the titles of the kind
// tab. Only the newest search's answer is applied; an older one that finishes later is dropped.
class PlaylistTitleSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDebounceMs = 400;

    // `clock` null: the system clock.
    PlaylistTitleSearch(MovieSearchEngine *engine, Clock *clock, QObject *parent = nullptr);

    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool hasQuery() const { return !m_query.trimmed().isEmpty(); }
    [[nodiscard]] const QList<Movie> &results() const { return m_results; }
    // From a change with text until its search ends.
    [[nodiscard]] bool searching() const { return m_searching; }
    // A search for the current text has ended.
    [[nodiscard]] bool searched() const { return m_searched; }
    [[nodiscard]] int kind() const { return m_kind; }

    // The text changed: a blank one empties the results at once, any other searches after the pause.
    void setQuery(const QString &text);
    // The kind tab for the next search (a running one is dropped).
    void setKind(int kind);
    // Forgets the text, the results and any search on its way.
    void reset();

Q_SIGNALS:
    void changed();
    // A search's answer was applied or dropped (tests wait on it).
    void searchEnded();

private:
    QCoro::Task<> run(QString text, int kind, LoadGeneration::Ticket ticket);

    QPointer<MovieSearchEngine> m_engine;
    ClockTimer *m_debounce = nullptr;
    LoadGeneration m_generation;
    QString m_query;
    QList<Movie> m_results;
    bool m_searching = false;
    bool m_searched = false;
    int m_kind = 0;
};
