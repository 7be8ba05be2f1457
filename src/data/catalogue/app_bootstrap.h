#pragma once

#include "data/api/server_config.h"
#include "foundation/off_thread.h"
#include "home_rows.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcBootstrap)

class ApiService;
class SliderPaletteCache;
class DailyPicks;
class Clock;
class HomeSearchCatalog;
class Preferences;

// The home feed's data: rows of titles, sliders, the random pool and continue watching, with
// its loading state and errors. One instance lives in the root view; the sign-in gate starts its
// loads. A returning installation sees the last answer (at most a day old) from the preference
// store at once, and the fresh answer replaces it.
//
// Loads never throw: a failure becomes `fatalError` (nothing to show) or `softError` (older data
// stays on screen). After each applied answer a second pass loads a few category pages and
// replaces the ranked rows with them.
class AppBootstrap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(bool wasEverLoaded READ wasEverLoaded NOTIFY changed)
    Q_PROPERTY(bool derivingInProgress READ derivingInProgress NOTIFY changed)
    Q_PROPERTY(QString fatalError READ fatalError NOTIFY changed)
    Q_PROPERTY(QString softError READ softError NOTIFY changed)

public:
    static inline const QString kCacheKey = QStringLiteral("nivra_home_cache");
    static inline const QString kCacheTimeKey = QStringLiteral("nivra_home_cache_ts");
    static inline const QString kEverLoadedKey = QStringLiteral("nivra_was_ever_loaded");
    // A cached answer older than this is not shown.
    static constexpr qint64 kCacheMaxAgeMs = 24LL * 60 * 60 * 1000;

    // The candidate pools of today's picks, taken from the "more" rows.
    struct DailyPickPools
    {
        QList<Movie> movies;
        QList<Movie> series;
        QList<Movie> anime;
    };

    // What the home data asks of the rest of the app. The instance the root view builds talks to
    // the API client and the stores; tests hand in their own.
    struct Sources
    {
        // The home-preload answer (one request, no retry). Throws on failure.
        std::function<QCoro::Task<QJsonObject>()> homePreload;
        // One page of a catalogue category. Throws on failure.
        std::function<QCoro::Task<QList<Movie>>(const QString &category, int limit, int page)> categoryPage;
        // Reads today's saved picks; its failure is ignored.
        std::function<QCoro::Task<>()> loadDailyPicks;
        // Hands today's picks their pools and lets them rotate. `final` is true for the pools
        // built after the category pages (the picks may then be fixed for the day).
        std::function<void(const DailyPickPools &pools, bool final)> handDailyPickPools;
        // Starts fetching the colours of the hero sliders' images; not awaited.
        std::function<void(const QStringList &imageUrls)> warmSliderPalette;
        // The search engine's catalogue. Null: StubSearchCatalog.
        HomeSearchCatalog *search = nullptr;
        // A page number drawn uniformly from [first, last]. Empty: a process-wide generator.
        std::function<int(int first, int last)> randomPage;
    };

    // The sources that talk to the product API (home preload and category pages). Today's picks
    // and the search catalogue are added by their owners.
    static Sources sourcesFrom(ApiService *api);
    // Adds today's picks to `sources`: their saved state is read at the start of each preload
    // and they receive their candidate pools after each answer and each derived pass.
    static void connectDailyPicks(Sources &sources, DailyPicks *picks);

    // Adds the slider colour cache: it is warmed with the slider posters of each answer.
    static void connectSliderPalette(Sources &sources, SliderPaletteCache *palette);

    AppBootstrap(Preferences *prefs, Clock *clock, ServerConfig server, Sources sources, QObject *parent = nullptr);
    ~AppBootstrap() override;

    // ---- loading ----
    // The full load: today's picks, the cached answer when allowed, then the server's answer.
    // A second call while one runs, or without `force` after a successful one, does nothing.
    QCoro::Task<> preload(bool force = false);
    // Pull-to-refresh: the server's answer only; on failure every row keeps its data.
    QCoro::Task<> refresh();
    // Leaves the fatal error state and loads again from the server.
    QCoro::Task<> retryFromError();
    // Sign-out: forgets every row and flag held in memory, so the next sign-in starts afresh.
    // A load still running for the previous user is abandoned: its answer is never applied.
    void reset();
    // Removes the cached answer and the ever-loaded flag from the preference store. The rows in
    // memory are left alone.
    QCoro::Task<> clearCache();
    // Starts the search catalogue's background download (the home tab does at its start).
    void ensureSearchCatalog();
    // Reads the ever-loaded flag from the preference store (false when absent). No notification.
    // Completes at once; a task so the gate can await it like the other steps.
    QCoro::Task<> initWasEverLoaded();

    // ---- state ----
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isLoaded() const { return m_isLoaded; }
    [[nodiscard]] bool hasData() const { return m_hasData; }
    [[nodiscard]] bool wasEverLoaded() const { return m_wasEverLoaded; }
    [[nodiscard]] bool derivingInProgress() const { return m_derivingInProgress; }
    // Empty when there is none.
    [[nodiscard]] QString fatalError() const { return m_fatalError; }
    [[nodiscard]] QString softError() const { return m_softError; }

    // ---- rows ----
    [[nodiscard]] const home_rows::HomeRows &rows() const { return m_rows; }
    [[nodiscard]] const QList<Movie> &allMovies() const { return m_rows.allMovies; }
    [[nodiscard]] const QList<Movie> &trending() const { return m_rows.trending; }
    [[nodiscard]] const QList<Movie> &movies() const { return m_rows.movies; }
    [[nodiscard]] const QList<Movie> &series() const { return m_rows.series; }
    [[nodiscard]] const QList<Movie> &newReleases() const { return m_rows.newReleases; }
    [[nodiscard]] const QList<Movie> &continueWatching() const { return m_rows.continueWatching; }
    [[nodiscard]] const QList<Movie> &updatedSeries() const { return m_rows.updatedSeries; }
    [[nodiscard]] const QList<Movie> &recentlyUpdated() const { return m_rows.recentlyUpdated; }
    [[nodiscard]] const QList<Movie> &bestRecentMovies() const { return m_rows.bestRecentMovies; }
    [[nodiscard]] const QList<Movie> &bestRecentMoviesMore() const { return m_rows.bestRecentMoviesMore; }
    [[nodiscard]] const QList<Movie> &bestRecentSeries() const { return m_rows.bestRecentSeries; }
    [[nodiscard]] const QList<Movie> &bestRecentSeriesMore() const { return m_rows.bestRecentSeriesMore; }
    [[nodiscard]] const QList<Movie> &animeRow() const { return m_rows.animeRow; }
    [[nodiscard]] const QList<Movie> &animeMore() const { return m_rows.animeMore; }
    [[nodiscard]] const QList<Movie> &randomPool() const { return m_rows.randomPool; }
    [[nodiscard]] const QList<QJsonObject> &sliders() const { return m_rows.sliders; }

    // The local calendar year of the injected clock (the ranking's year window).
    [[nodiscard]] int currentYear() const;

Q_SIGNALS:
    // Any field changed: the start of a load, a cached answer shown, the end of a load, the end
    // of the derived rows, a reset.
    void changed();
    // The derived rows' pass ended (also when it failed); not emitted for an abandoned pass.
    void derivedRowsFinished();

private:
    [[nodiscard]] std::optional<QJsonObject> loadFromCache();
    // Stores the answer's text (written out off the UI thread) and the time.
    void saveToCache(OffThread::Result<QString> text);
    void clearCacheOnly();
    void persistWasEverLoaded();
    // Builds every row from the answer and only then replaces the rows, so a failure leaves the
    // previous rows whole. Returns false when the answer could not be applied.
    // Swaps in the rows built from an answer, all at once; false when they could not be built.
    bool applyRows(OffThread::Result<home_rows::HomeRows> built);
    QCoro::Task<bool> loadFreshAnswer(quint64 generation, quint64 cacheEpoch);
    QCoro::Task<> loadDerivedSections();
    void warmSearch(std::initializer_list<const QList<Movie> *> rows, bool thenDownload);
    [[nodiscard]] HomeSearchCatalog *search() const;
    int drawRandomPage(int first, int last);

    Preferences *m_prefs;
    Clock *m_clock;
    ServerConfig m_server;
    Sources m_sources;

    home_rows::HomeRows m_rows;
    bool m_isLoading = false;
    bool m_isLoaded = false;
    bool m_hasData = false;
    bool m_wasEverLoaded = false;
    bool m_derivingInProgress = false;
    QString m_fatalError;
    QString m_softError;

    // Raised by reset(): a load or a derived pass that started under an older value belongs to
    // the previous user and stops touching anything.
    quint64 m_generation = 0;
    // Raised by clearCache(): an answer that arrives for a load started before it is not cached.
    quint64 m_cacheEpoch = 0;
};
