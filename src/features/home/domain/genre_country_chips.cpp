/*
 * Builds two lists of filter chips, countries and genres, from catalogue pages fetched through
 * ApiService. loadGenres reads pages 1 to 3 once and records the last page read; loadMoreCountries
 * goes on from the page after it, and scanCountryPages merges the countries named in the titles'
 * details. Both lists drop duplicates by a normalized key of the Persian name. The loading
 * coroutines hold a QPointer to the object, because it may be destroyed while they are suspended,
 * and changed() announces each step of their state.
 */
#include "genre_country_chips.h"

#include "data/api/api_service.h"
#include "data/models/genre_country_translations.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVariantMap>

#include <vector>

Q_LOGGING_CATEGORY(lcChips, "nivra.home")

namespace {

// Splits at the Latin comma, the Arabic comma (U+060C) and the slash, and drops blank parts:
// "Drama, , Action/ Crime" gives Drama, Action, Crime. Repeats are kept, so the callers filter
// them.
QStringList splitNames(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\u060C/]"));
    QStringList out;
    for (const QString &part : text.split(separators)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

} // namespace

GenreCountryChips::GenreCountryChips(ApiService *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_countries(fixedCountries())
{
}

QList<ChipItem> GenreCountryChips::fixedCountries()
{
    static const QStringList names{
        QStringLiteral("آمریکا"), QStringLiteral("انگلستان"), QStringLiteral("ژاپن"),   QStringLiteral("کره جنوبی"),
        QStringLiteral("فرانسه"), QStringLiteral("ایران"),    QStringLiteral("چین"),    QStringLiteral("آلمان"),
        QStringLiteral("کانادا"), QStringLiteral("ایتالیا"),  QStringLiteral("اسپانیا"), QStringLiteral("روسیه"),
        QStringLiteral("هند"),    QStringLiteral("ترکیه"),    QStringLiteral("استرالیا"), QStringLiteral("مکزیک"),
        QStringLiteral("هنگ\u200Cکنگ"), QStringLiteral("سوئد"),
    };
    QList<ChipItem> out;
    for (const QString &name : names)
        out.append({name, name});
    return out;
}

QList<ChipItem> GenreCountryChips::extractGenres(const QList<Movie> &titles)
{
    QList<ChipItem> out;
    QSet<QString> keys;
    for (const Movie &title : titles) {
        QStringList names;
        // The genre list wins over the genre text. The text is split only when the list is absent
        // or empty.
        if (title.genres && !title.genres->isEmpty()) {
            for (const QString &g : *title.genres) {
                const QString trimmed = g.trimmed();
                if (!trimmed.isEmpty() && !names.contains(trimmed))
                    names.append(trimmed);
            }
        } else {
            for (const QString &g : splitNames(title.genre)) {
                if (!names.contains(g))
                    names.append(g);
            }
        }
        for (const QString &name : std::as_const(names)) {
            const QString persian = GenreCountryTranslations::genreToPersian(name);
            if (persian.isEmpty())
                continue;
            // Chips are compared by this key and not by the shown text, so spellings that
            // normalize alike give one chip, written as it was first met.
            const QString key = GenreCountryTranslations::normalizeKey(persian);
            if (key.isEmpty() || keys.contains(key))
                continue;
            keys.insert(key);
            out.append({persian, persian});
        }
    }
    return out;
}

// `known` must already hold the keys of the chips in `countries`; both grow together here. The
// returned count lets the callers publish and signal only when something was added.
int GenreCountryChips::mergeCountries(const Movie &title, QList<ChipItem> &countries, QSet<QString> &known)
{
    const QString text = title.country.value_or(QString()).trimmed();
    if (text.isEmpty())
        return 0;
    int added = 0;
    for (const QString &part : splitNames(text)) {
        if (!GenreCountryTranslations::isKnownCountry(part))
            continue;
        const QString persian = GenreCountryTranslations::countryToPersian(part);
        if (persian.isEmpty())
            continue;
        const QString key = GenreCountryTranslations::normalizeKey(persian);
        if (key.isEmpty() || known.contains(key))
            continue;
        known.insert(key);
        countries.append({persian, persian});
        ++added;
    }
    return added;
}

QVariantMap GenreCountryChips::filterArgument(const QString &type, const ChipItem &chip)
{
    return {{QStringLiteral("filterType"), type},
            {QStringLiteral("filterValue"), chip.value},
            {QStringLiteral("persianLabel"), chip.label}};
}

// A QCoro task starts running when it is called, so the request is on its way before the caller
// awaits the result.
QCoro::Task<QList<Movie>> GenreCountryChips::fetchPage(int page)
{
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return {};
    try {
        const ApiService::MoviesPage answer = co_await api->getMoviesPaginated(QStringLiteral("all"), kPageSize, page);
        co_return answer.movies;
    } catch (const std::exception &) {
        // A page that fails counts as an empty page.
        co_return {};
    }
}

QCoro::Task<> GenreCountryChips::loadGenres()
{
    // m_loaded is set even if all three pages came back empty, so the genres are read once per
    // object.
    if (m_loading || m_loaded)
        co_return;
    QPointer<GenreCountryChips> self(this);
    m_loading = true;
    Q_EMIT changed();
    // The three pages are asked for at once.
    std::vector<QCoro::Task<QList<Movie>>> pages;
    for (int page = 1; page <= 3; ++page)
        pages.push_back(fetchPage(page));
    QList<Movie> titles;
    // Awaiting in page order keeps the titles in catalogue order, whichever reply arrives first,
    // and so the order of the genre chips is stable.
    for (auto &page : pages)
        titles.append(co_await std::move(page));
    if (!self)
        co_return;
    m_lastPage = 3;
    m_genres = extractGenres(titles);
    m_loading = false;
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<> GenreCountryChips::loadMoreCountries()
{
    if (m_loadingMore || m_exhausted)
        co_return;
    QPointer<GenreCountryChips> self(this);
    m_loadingMore = true;
    Q_EMIT changed();
    // With the genres loaded m_lastPage is 3, so the scans cover pages 4 to 13, 14 to 23, 24 to 33
    // and 34 to 43. The last one ends at 43, beyond kLastScanPage (39), and sets m_exhausted.
    co_await scanCountryPages(m_lastPage + 1);
    if (!self)
        co_return;
    m_loadingMore = false;
    Q_EMIT changed();
}

QCoro::Task<> GenreCountryChips::scanCountryPages(int first)
{
    if (m_exhausted)
        co_return;
    QPointer<GenreCountryChips> self(this);
    std::vector<QCoro::Task<QList<Movie>>> running;
    for (int page = first; page < first + kScanPages; ++page)
        running.push_back(fetchPage(page));
    QList<QList<Movie>> pages;
    for (auto &page : running)
        pages.append(co_await std::move(page));
    if (!self)
        co_return;
    int usable = 0;
    // Counts the filled pages before the first empty one; later pages are ignored. If pages 4 to 7
    // are filled and 8 is empty, usable is 4, m_lastPage becomes 4 + 4 - 1 = 7 and the scan is
    // exhausted.
    while (usable < pages.size() && !pages[usable].isEmpty())
        ++usable;
    if (usable == 0) {
        m_exhausted = true;
        Q_EMIT changed();
        co_return;
    }
    m_lastPage = first + usable - 1;
    if (usable < kScanPages || m_lastPage > kLastScanPage) {
        m_exhausted = true;
        Q_EMIT changed();
    }
    // The keys are rebuilt from the current chips, so `known` and `working` start in step.
    QSet<QString> known;
    for (const ChipItem &chip : std::as_const(m_countries))
        known.insert(GenreCountryTranslations::normalizeKey(chip.label));
    QList<ChipItem> working = m_countries;
    QList<qint64> ids;
    for (int i = 0; i < usable; ++i) {
        for (const Movie &title : std::as_const(pages[i])) {
            if (title.id > 0)
                ids.append(title.id);
        }
    }
    if (ids.isEmpty() || !m_api)
        co_return;
    // Titles whose details this process already holds are merged first: the batch below only
    // reports the titles it had to fetch.
    int added = 0;
    for (qint64 id : std::as_const(ids)) {
        if (const auto cached = m_api->cachedDetails(id))
            added += mergeCountries(*cached, working, known);
    }
    if (added > 0) {
        m_countries = working;
        Q_EMIT changed();
    }
    try {
        // The callback and the task are made before the co_await: a temporary lambda inside a
        // co_await expression is destroyed twice by this compiler.
        ApiService::BatchCallback onBatch = [self, &working, &known](const QList<Movie> &batch) {
            // The callback may run after the object is gone. `working` and `known` are locals of
            // this coroutine, kept alive while it is suspended at the co_await below.
            if (!self)
                return;
            int grown = 0;
            for (const Movie &title : batch)
                grown += mergeCountries(title, working, known);
            // The whole list is published after each batch that adds something, so chips appear
            // while the scan is still running.
            if (grown > 0) {
                self->m_countries = working;
                Q_EMIT self->changed();
            }
        };
        QCoro::Task<QList<Movie>> details = m_api->getMovieDetailsBatch(ids, kBatch, std::move(onBatch));
        co_await std::move(details);
    } catch (const std::exception &error) {
        // Chips merged before the error stay. Stopping it here also lets loadMoreCountries go on
        // to clear m_loadingMore, which would otherwise block every later call.
        qCDebug(lcChips) << "GenreCountryChips: scan failed:" << error.what();
    }
}
