#pragma once

#include "data/models/movie.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class ApiService;

// One chip: the filter value and its Persian label (the same Persian name in both here).
struct ChipItem
{
    QString value;
    QString label;
    bool operator==(const ChipItem &) const = default;
};

// The two chip rows near the end of the home feed. Countries start as 18 fixed ones and grow
// when the user asks for more: further catalogue pages are scanned and every new country their
// titles name is added at the end. Genres come from the titles of the first three pages.
class GenreCountryChips : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 30;
    static constexpr int kScanPages = 10;
    static constexpr int kLastScanPage = 39;
    static constexpr int kBatch = 24;

    explicit GenreCountryChips(ApiService *api, QObject *parent = nullptr);

    static QList<ChipItem> fixedCountries();
    // Genres of the titles in the order first met, keyed by their Persian names.
    static QList<ChipItem> extractGenres(const QList<Movie> &titles);
    // Adds the countries the title names that are not known yet; returns how many.
    static int mergeCountries(const Movie &title, QList<ChipItem> &countries, QSet<QString> &known);

    QCoro::Task<> loadGenres();
    QCoro::Task<> loadMoreCountries();

    [[nodiscard]] const QList<ChipItem> &countries() const { return m_countries; }
    [[nodiscard]] const QList<ChipItem> &genres() const { return m_genres; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool exhausted() const { return m_exhausted; }
    [[nodiscard]] int lastPage() const { return m_lastPage; }

    // The argument map of "/filtered-movies" for a chip.
    static QVariantMap filterArgument(const QString &type, const ChipItem &chip);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<QList<Movie>> fetchPage(int page);
    QCoro::Task<> scanCountryPages(int first);

    QPointer<ApiService> m_api;
    QList<ChipItem> m_countries;
    QList<ChipItem> m_genres;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_loadingMore = false;
    bool m_exhausted = false;
    int m_lastPage = 0;
};
