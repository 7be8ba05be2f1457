#pragma once

#include "presentation/shell/screen_state.h"
#include "data/models/movie.h"
#include "data/search/search_documents.h"
#include "search_titles_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <QCoroTask>

class ApiService;
class AppBootstrap;
class Clock;
class ClockTimer;
class MovieSearchEngine;
class NavigationProvider;
class RecentSearches;

// The search screen (tab 4, and the route "/search"): every keystroke answers at once from the
// warmed titles of the local engine; once the text rests 200 ms the server is asked (with
// shorter queries when it finds nothing), and both are merged and ranked by the engine's score.
// A full first page brings pages 2 to 4 by themselves, scrolling to the end appends further
// pages, and the results re-rank (at most every 800 ms, first page only) while the catalogue
// download grows. Before anything is typed it shows trending titles and the recent lists.
//
// Every answer carries the number of the search it belongs to and is dropped when the user
// has typed on since (load-more included: its page would land in another query's list).
class SearchScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // True as tab 4 (no back button; Escape first clears the search).
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // "idle", "loading", "error", "empty" or "results".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool showChips READ showChips NOTIFY queryChanged)
    // 0 all, 1 movies, 2 series, 3 anime.
    Q_PROPERTY(int typeFilter READ typeFilter WRITE setTypeFilter NOTIFY typeFilterChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY viewChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY viewChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY viewChanged)
    Q_PROPERTY(int page READ page NOTIFY viewChanged)
    // The footer rows under the grid.
    Q_PROPERTY(bool showLoadingRow READ showLoadingRow NOTIFY viewChanged)
    Q_PROPERTY(bool showEndNote READ showEndNote NOTIFY viewChanged)
    // The titles shown (after the type filter).
    Q_PROPERTY(SearchTitlesModel *results READ results CONSTANT)
    Q_PROPERTY(SearchTitlesModel *trending READ trending CONSTANT)
    Q_PROPERTY(bool trendingLoading READ trendingLoading NOTIFY trendingLoadingChanged)
    Q_PROPERTY(SearchTitlesModel *recentTitles READ recentTitles CONSTANT)
    Q_PROPERTY(QStringList recentQueries READ recentQueries NOTIFY recentQueriesChanged)
    Q_PROPERTY(int recentQueryCount READ recentQueryCount NOTIFY recentQueriesChanged)
    Q_PROPERTY(bool hasRecents READ hasRecents NOTIFY recentsChanged)
    // The confirmation dialog: "" (none), "clear" or "remove".
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogConfirm READ dialogConfirm NOTIFY dialogChanged)

public:
    static constexpr int kSearchTab = 4;
    static constexpr int kPageSize = 50;
    static constexpr qint64 kDebounceMs = 200;
    static constexpr qint64 kRecentCommitMs = 3000;
    static constexpr qint64 kRerankGapMs = 800;
    static constexpr qint64 kFastWindowMs = 1500;
    static constexpr int kSyncLimit = 200;
    static constexpr int kLastDeepPage = 4;

    struct Dependencies
    {
        MovieSearchEngine *engine = nullptr;
        ApiService *api = nullptr;
        AppBootstrap *bootstrap = nullptr;
        NavigationProvider *navigation = nullptr;
        RecentSearches *recents = nullptr;
        Clock *clock = nullptr;
    };

    explicit SearchScreenState(QObject *parent = nullptr);
    // Tests and benchmarks hand in the collaborators; QML takes the running app's. Starts at once.
    SearchScreenState(const Dependencies &deps, bool embedded, QObject *parent = nullptr);
    ~SearchScreenState() override;

    void componentComplete() override;

    [[nodiscard]] bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] QString view() const;
    [[nodiscard]] QString errorText() const { return m_error; }
    [[nodiscard]] bool showChips() const { return !m_query.trimmed().isEmpty(); }
    [[nodiscard]] int typeFilter() const { return int(m_typeFilter); }
    void setTypeFilter(int filter);
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isLoadingMore() const { return m_isLoadingMore; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] bool showLoadingRow() const { return (m_isLoading && !m_results.isEmpty()) || m_isLoadingMore; }
    [[nodiscard]] bool showEndNote() const { return !m_hasMore && !m_results.isEmpty(); }
    [[nodiscard]] SearchTitlesModel *results() const { return m_shown; }
    [[nodiscard]] SearchTitlesModel *trending() const { return m_trending; }
    [[nodiscard]] bool trendingLoading() const { return m_trendingLoading; }
    [[nodiscard]] SearchTitlesModel *recentTitles() const { return m_recentTitles; }
    [[nodiscard]] QStringList recentQueries() const;
    [[nodiscard]] int recentQueryCount() const { return int(recentQueries().size()); }
    [[nodiscard]] bool hasRecents() const;
    [[nodiscard]] QString dialog() const { return m_dialog; }
    [[nodiscard]] QString dialogTitle() const;
    [[nodiscard]] QString dialogMessage() const { return m_dialogMessage; }
    [[nodiscard]] QString dialogConfirm() const;

    // The merged and ranked titles before the type filter.
    [[nodiscard]] const QList<Movie> &allResults() const { return m_results; }
    [[nodiscard]] int searchNumber() const { return m_seq; }
    // Server answers dropped because the query changed while they ran (tests).
    [[nodiscard]] int droppedAnswers() const { return m_dropped; }

    // The field's text changed (also "" from the clear glyph).
    Q_INVOKABLE void runSearch(const QString &text);
    // Enter in the field.
    Q_INVOKABLE void commitRecent();
    // The page scrolled: `distanceToEnd` pixels are left below the view.
    Q_INVOKABLE void scrolled(qreal distanceToEnd);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void openResult(int row);
    Q_INVOKABLE void openTrending(int row);
    Q_INVOKABLE void openRecentTitle(int row);
    Q_INVOKABLE void tapRecentQuery(const QString &query);
    Q_INVOKABLE void removeRecentQuery(const QString &query);
    Q_INVOKABLE void askRemoveRecentTitle(int row);
    Q_INVOKABLE void askClearAll();
    Q_INVOKABLE void confirmDialog();
    Q_INVOKABLE void declineDialog();
    // The app bar's back button (the route's).
    Q_INVOKABLE void back();
    // Escape or mouse back: true when it cleared a search on tab 4.
    Q_INVOKABLE bool softBack();

    void openMovie(const Movie &title);
    // The first server search of the query `t`, numbered `seq` (the debounce runs it).
    QCoro::Task<> serverSearch(QString t, int seq);
    QCoro::Task<> loadTrending();

Q_SIGNALS:
    void embeddedChanged();
    void queryChanged();
    void viewChanged();
    void typeFilterChanged();
    void trendingLoadingChanged();
    void recentQueriesChanged();
    void recentsChanged();
    void dialogChanged();
    // The field must show `text` (a recent query was tapped, the search was cleared).
    void fieldTextRequested(const QString &text);
    // The keyboard focus must leave the field.
    void unfocusRequested();
    // The results model changed (benchmarks time a keystroke up to here).
    void resultsUpdated();

private:
    void attach(const Dependencies &deps);
    void started() override;
    void setResults(QList<Movie> results);
    void refreshShown();
    void refreshCache();
    void warmEngine(const QList<Movie> &titles);
    void onCatalogGrew();
    void onRecentTitlesChanged();
    QCoro::Task<QList<Movie>> backendSearchWithFallback(QString query);
    QCoro::Task<> deepen(QString q, int seq);
    // Lets the event loop turn between the steps of taking in a server answer; false when the
    // state is gone or the user typed on meanwhile (the answer is then dropped).
    QCoro::Task<bool> nextTurnStillFor(int seq);
    // A server answer's titles into the engine, searchable from now on.
    void takeInAnswer(const QList<Movie> &titles);
    QCoro::Task<> loadMoreTask();
    void onRecentCommitTimer();

    QPointer<MovieSearchEngine> m_engine;
    QPointer<ApiService> m_api;
    QPointer<AppBootstrap> m_bootstrap;
    QPointer<NavigationProvider> m_nav;
    QPointer<RecentSearches> m_recents;
    Clock *m_clock = nullptr;
    ClockTimer *m_debounce = nullptr;
    ClockTimer *m_recentCommitTimer = nullptr;
    bool m_embedded = false;

    SearchTitlesModel *m_shown = nullptr;
    SearchTitlesModel *m_trending = nullptr;
    SearchTitlesModel *m_recentTitles = nullptr;

    QString m_query;
    QList<Movie> m_results;
    SearchContentType m_typeFilter = SearchContentType::All;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    bool m_hasMore = true;
    int m_page = 1;
    QString m_error;
    int m_seq = 0;
    int m_dropped = 0;
    QString m_pendingServerQuery;
    QString m_recentCommitQuery;
    QList<Movie> m_serverResults;
    QString m_serverQuery;
    qint64 m_searchStartedAt = 0;
    qint64 m_lastRerankAt = 0;
    // While a server answer's titles join the engine: the growth they make is merged by the
    // answer itself, a moment later, so it does not re-rank on its own as well.
    bool m_takingInAnswer = false;
    bool m_trendingLoading = true;
    bool m_trendingStarted = false;

    QString m_dialog;
    QString m_dialogMessage;
    qint64 m_dialogTitleId = 0;
};
