// The search box: whatever the user types (or pastes) folded, split and scored against a small
// fixed catalogue of Persian, Latin and mixed titles, through the catalogue engine and through
// the text matching it is built on.
//
// Input: a query text (UTF-8). Up to its first line feed it is also a title, scored against
// the rest as the query. Every score stays in its range (and is the same one-off and prepared),
// an edit distance reads the same both ways, and the engine returns only titles that score,
// best first.

#include "fuzz_support.h"

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "data/search/movie_search_engine.h"
#include "data/search/search_documents.h"
#include "data/search/smart_search.h"
#include "foundation/clock.h"

#include <QSet>

#include <memory>
#include <vector>

namespace {

// A fixed day, so that the recency of a title's year never changes between runs.
class FixedClock final : public Clock
{
public:
    [[nodiscard]] qint64 nowMs() const override { return 1717200000000; } // 2024-06-01
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override { return Clock::system()->createTimer(parent); }
};

Movie title(qint64 id, const QString &name, const QString &original, const QString &persian, const QString &year,
            const QString &genre, bool series = false)
{
    Movie m;
    m.id = id;
    m.title = name;
    if (!original.isEmpty())
        m.originalTitle = original;
    if (!persian.isEmpty())
        m.persianTitle = persian;
    if (!year.isEmpty())
        m.year = year;
    m.genre = genre;
    m.isSeries = series;
    m.rating = double(id % 10);
    m.viewsCount = id * 137;
    m.cast = {QStringLiteral("Keanu Reeves"), QStringLiteral("علی نصیریان")};
    m.director = QStringLiteral("Asghar Farhadi");
    m.description = QStringLiteral("داستانی درباره‌ی خانواده و سفر over the hills");
    return m;
}

QList<Movie> catalogue()
{
    return {
        title(1, QStringLiteral("Batman"), QStringLiteral("Batman"), QStringLiteral("بتمن"), QStringLiteral("1989"), QStringLiteral("Action")),
        title(2, QStringLiteral("The Batman"), QStringLiteral("The Batman"), QStringLiteral("بتمن"), QStringLiteral("2022"), QStringLiteral("Crime")),
        title(3, QStringLiteral("Rocky II"), QStringLiteral("Rocky II"), {}, QStringLiteral("1979"), QStringLiteral("Drama")),
        title(4, QStringLiteral("جدایی نادر از سیمین"), QStringLiteral("A Separation"), QStringLiteral("جدایی نادر از سیمین"), QStringLiteral("۱۳۸۹"), QStringLiteral("درام")),
        title(5, QStringLiteral("Interstellar"), {}, QStringLiteral("میان‌ستاره‌ای"), QStringLiteral("2014"), QStringLiteral("Sci-Fi")),
        title(6, QStringLiteral("Spider-Man 2"), QStringLiteral("Spider-Man 2"), QStringLiteral("مرد عنکبوتی ۲"), QStringLiteral("2004"), QStringLiteral("Action")),
        title(7, QStringLiteral("Saw X"), {}, {}, QStringLiteral("2023"), QStringLiteral("Horror")),
        title(8, QStringLiteral("X-Men"), {}, QStringLiteral("مردان ایکس"), QStringLiteral("2000"), QStringLiteral("Action")),
        title(9, QStringLiteral("Mission: Impossible"), {}, QStringLiteral("ماموریت غیرممکن"), QStringLiteral("1996"), QStringLiteral("Action")),
        title(10, QStringLiteral("شهرزاد"), QStringLiteral("Shahrzad"), QStringLiteral("شهرزاد"), QStringLiteral("2015"), QStringLiteral("درام"), true),
        title(11, QStringLiteral("Attack on Titan"), QStringLiteral("Shingeki no Kyojin"), QStringLiteral("حمله به تایتان"), QStringLiteral("2013"), QStringLiteral("Anime"), true),
        title(12, QStringLiteral("كتاب علي"), {}, {}, {}, {}),
        title(13, QStringLiteral("یخ‌زده ۲"), QStringLiteral("Frozen II"), QStringLiteral("یخ‌زده ۲"), QStringLiteral("2019"), QStringLiteral("Animation")),
        title(14, QStringLiteral("Harry Potter and the Chamber of Secrets"), {}, QStringLiteral("هری پاتر و حفره اسرارآمیز"), QStringLiteral("2002"), QStringLiteral("Fantasy")),
    };
}

constexpr int kMaxScore = 1350;

void checkScore(int score, const QString &text, const QString &query)
{
    if (score < 0 || score > kMaxScore)
        Fuzz::fail("a score outside 0..1350", text + QLatin1Char('\n') + query);
}

// What is made of one text alone: its foldings, words and transliterations.
void foldText(const QString &text)
{
    Q_UNUSED(SmartSearch::normalize(text));
    Q_UNUSED(SmartSearch::compact(text));
    Q_UNUSED(SmartSearch::words(text.toLower()));
    Q_UNUSED(SmartSearch::tieBreak(text));
    Q_UNUSED(FaEnTransliterator::transliterate(text));
    Q_UNUSED(FaEnTransliterator::skeleton(text));
    Q_UNUSED(FaEnTransliterator::faSkeleton(text));
}

// One text against the query, with the query prepared once for every text as the lists that
// score on each keystroke do.
void matchText(const SmartSearch::PreparedText &text, const SmartSearch::PreparedQuery &prepared, const QString &query)
{
    Q_UNUSED(SmartSearch::boundaryCheck(text.text, query));
    checkScore(prepared.lower.isEmpty() ? 0 : SmartSearch::scorePrepared(text, prepared), text.text, query);
    for (int edits = 0; edits <= 3; ++edits) {
        if (SmartSearch::editDistanceWithin(text.text, query, edits) != SmartSearch::editDistanceWithin(query, text.text, edits))
            Fuzz::fail("an edit distance that depends on the order of its texts", text.text + QLatin1Char('\n') + query);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FixedClock clock;
    static const QList<Movie> titles = catalogue();
    static MovieSearchEngine *engine = [] {
        auto *e = new MovieSearchEngine(&clock, ServerConfig(QStringLiteral("http://127.0.0.1:8787"), QStringLiteral("nivra")), {});
        e->setScoringThreads(1);
        e->warm(titles);
        return e;
    }();

    // The catalogue's titles never change: they are folded once, not for every input.
    static const std::vector<SmartSearch::PreparedText> preparedTitles = [] {
        std::vector<SmartSearch::PreparedText> out;
        for (const Movie &m : titles) {
            foldText(m.title);
            out.push_back(SmartSearch::prepareText(m.title));
        }
        return out;
    }();

    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString query = newline < 0 ? input : input.mid(newline + 1);
    foldText(query);
    const SmartSearch::PreparedQuery prepared = SmartSearch::prepareQuery(query);
    if (newline >= 0) {
        const QString text = input.left(newline);
        foldText(text);
        const SmartSearch::PreparedText preparedText = SmartSearch::prepareText(text);
        matchText(preparedText, prepared, query);
        // The one-off score and the prepared one are the same score.
        const int once = SmartSearch::scoreText(text, query);
        checkScore(once, text, query);
        if (once != (prepared.lower.isEmpty() ? 0 : SmartSearch::scorePrepared(preparedText, prepared)))
            Fuzz::fail("a prepared score that differs from the one-off score", text + QLatin1Char('\n') + query);
    }
    for (const SmartSearch::PreparedText &title : preparedTitles)
        matchText(title, prepared, query);

    const QList<Movie> found = engine->searchSync(query, int(titles.size()));
    if (found.size() > titles.size())
        Fuzz::fail("more results than titles", query);
    QSet<qint64> seen;
    double previous = std::numeric_limits<double>::infinity();
    for (const Movie &m : found) {
        if (seen.contains(m.id))
            Fuzz::fail("a title found twice", query);
        seen.insert(m.id);
        const int score = engine->scoreMovie(m, query);
        checkScore(score, m.title, query);
        if (score <= 0)
            Fuzz::fail("a title found that does not score", m.title + QLatin1Char('\n') + query);
        const double final = MovieSearchEngine::finalScore(*engine->documentOf(m), score);
        if (final > previous)
            Fuzz::fail("results out of order", m.title + QLatin1Char('\n') + query);
        previous = final;
    }
    Q_UNUSED(engine->searchSync(query, 3, SearchContentType::Series));
    Q_UNUSED(engine->searchFast(query));
    Q_UNUSED(engine->rankAll(titles, query, SearchContentType::Movies));
    for (const Movie &m : titles)
        checkScore(engine->scoreMovie(m, query), m.title, query);
    return 0;
}
