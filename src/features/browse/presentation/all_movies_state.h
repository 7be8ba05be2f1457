#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/browse/domain/browse_rules.h"
#include "features/browse/domain/browse_titles_model.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

Q_DECLARE_LOGGING_CATEGORY(lcBrowse)

class ApiService;
class AppBootstrap;
class Clock;
class ClockTimer;
class MovieSearchEngine;
class NavigationProvider;
class ScreenCache;

// The all-titles screen "/all-movies": one category in a grid that grows page by page, shown
// at once from the screen cache and refreshed behind it, with a search over the whole category
// that merges the catalogue engine's ranking with the server's answer.
class AllMoviesState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString title READ title NOTIFY categoryChanged)
    // "loading", "error", "searchEmpty", "empty" or "grid".
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    // The grid's extra dots cell at the end.
    Q_PROPERTY(bool showMoreCell READ showMoreCell NOTIFY changed)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY searchChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *titles READ titlesModel CONSTANT)

public:
    static constexpr int kPageSize = 30;
    static constexpr int kDebounceMs = 160;
    static constexpr int kRegrowMs = 800;
    static constexpr double kNearTop = 200;
    static constexpr double kLoadAhead = 400;

    explicit AllMoviesState(QObject *parent = nullptr);
    explicit AllMoviesState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~AllMoviesState() override;

    [[nodiscard]] QString category() const { return m_key; }
    void setCategory(const QString &key);
    [[nodiscard]] QString title() const { return m_category.title; }
    [[nodiscard]] browse::Category categoryInfo() const { return m_category; }
    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool showMoreCell() const { return m_query.isEmpty() && m_hasMore; }
    [[nodiscard]] bool searchOpen() const { return m_searchOpen; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    [[nodiscard]] QString query() const { return m_query; }
    // The query that the server titles in the search list answer.
    [[nodiscard]] QString serverQuery() const { return m_serverQuery; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] const QList<Movie> &titles() const { return m_titles; }
    [[nodiscard]] BrowseTitlesModel *visible() const { return m_visible; }
    [[nodiscard]] QAbstractItemModel *titlesModel() const { return m_visible; }
    // How often the search list was computed (tests: once per change, not per repaint).
    [[nodiscard]] int searchComputations() const { return m_searchComputations; }

    // ---- actions ----
    Q_INVOKABLE void reload();
    // Scroll reports of the grid: its offset and the largest offset.
    Q_INVOKABLE void scrolled(double offset, double maxOffset);
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void openMovie(int index);
    Q_INVOKABLE void back();

    // Awaitable forms (tests).
    QCoro::Task<> loadFirstPage();
    QCoro::Task<> loadMore();

Q_SIGNALS:
    void categoryChanged();
    void changed();
    void searchChanged();
    // A server search answer came in: taken into the list, or dropped because the query has
    // changed since it was asked (or the request failed).
    void serverAnswered(const QString &query, bool taken);

protected:
    void started() override;

private:
    void attach();
    void showList();
    void recomputeSearch();
    void onCatalogGrew();
    void storeCache();
    QCoro::Task<> fetchServerResults(QString q);
    [[nodiscard]] Clock *clock() const;

    QPointer<ApiService> m_api;
    QPointer<AppBootstrap> m_bootstrap;
    QPointer<NavigationProvider> m_nav;
    QPointer<MovieSearchEngine> m_engine;
    ScreenCache *m_cache = nullptr;
    QPointer<Clock> m_clock;
    ServerConfig m_server = ServerConfig::fromEnvironment();
    ClockTimer *m_debounce = nullptr;
    BrowseTitlesModel *m_visible = new BrowseTitlesModel(this);

    QString m_key = QStringLiteral("latest-movies");
    browse::Category m_category = browse::categoryOf(QStringLiteral("latest-movies"));
    QList<Movie> m_titles;
    bool m_loading = true;
    bool m_loadingMore = false;
    QString m_error;
    int m_page = 0;
    qint64 m_total = 0;
    bool m_hasMore = true;
    double m_offset = 0;

    bool m_searchOpen = false;
    QString m_searchText;
    QString m_query;
    QList<Movie> m_serverResults;
    QString m_serverQuery;
    QList<Movie> m_filtered;
    qint64 m_lastRegrow = 0;
    int m_searchComputations = 0;
};
