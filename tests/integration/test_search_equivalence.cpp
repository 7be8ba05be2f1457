// The engine's fast paths against a plain reading of the ranking rules: over a generated
// catalogue of a few thousand titles and a few hundred queries, both give the same ordered ids.

#include "data/search/movie_search_engine.h"
#include "data/search/smart_search.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <array>

using namespace nivra::test;

namespace {

// The scoring ladder, rule by rule, with nothing precomputed beyond the document.
int plainScore(const MovieDoc &d, const RankedQuery &q)
{
    using namespace SmartSearch;
    const QString &c = q.compacted;
    const qsizetype L = c.size();
    int s = 0;
    auto up = [&s](int v) { s = std::max(s, v); };
    if (L >= 2) {
        if (d.originalCompact == c) up(1350);
        if (d.titleCompact == c) up(1330);
        if (d.persianCompact == c) up(1310);
    }
    for (const QString &syn : q.synonyms) {
        if (syn == d.originalCompact || syn == d.titleCompact || syn == d.persianCompact)
            up(1270);
    }
    if (L >= 2) {
        if (d.originalCompact.startsWith(c) || (!q.translit.isEmpty() && d.originalCompact.startsWith(q.translit))) up(1250);
        if (d.titleCompact.startsWith(c) || d.persianCompact.startsWith(c)) up(1230);
        if (d.originalNorm.startsWith(q.norm) || d.titleNorm.startsWith(q.norm) || d.persianNorm.startsWith(q.norm)) up(1190);
    }
    if (L >= 6 && s < 1150) {
        const int m = L < 10 ? 1 : 2;
        if (editDistanceWithin(d.originalCompact, c, m)) up(1150);
        else if (editDistanceWithin(d.titleCompact, c, m)) up(1130);
        else if (editDistanceWithin(d.persianCompact, c, m)) up(1120);
    }
    if (q.latinSkeleton && q.latinSkeleton->size() >= 5) {
        if (MovieSearchEngine::skeletonMatch(*q.latinSkeleton, d.originalSkeleton)) up(1080);
        else if (MovieSearchEngine::skeletonMatch(*q.latinSkeleton, d.titleSkeleton)) up(1060);
    }
    if (q.persianSkeleton && q.persianSkeleton->size() >= 5 && d.persianSkeleton == *q.persianSkeleton) up(1050);
    if (boundaryCheck(d.originalNorm, q.norm) || boundaryCheck(d.titleNorm, q.norm) || boundaryCheck(d.persianNorm, q.norm)) up(950);
    if (!q.words.isEmpty()) {
        qsizetype strong = 0, k = 0;
        for (const QString &w : q.words) {
            bool st = d.wordSet.contains(w);
            for (const QString &dw : d.words)
                st = st || dw.startsWith(w) || dw.endsWith(w);
            if (!st && w.size() >= 5) {
                for (const QString &dw : d.words)
                    st = st || (std::abs(dw.size() - w.size()) <= 1 && editDistanceWithin(dw, w, 1));
            }
            if (st) { ++strong; ++k; }
            else if (d.blob.contains(w)) ++k;
        }
        const qsizetype n = q.words.size();
        if (strong == n) up(800);
        else if (strong > 0 && k == n) up(600);
        else if (strong > 0 && k >= (n + 1) / 2) up(550);
        else if (strong > 0) up(300);
    }
    if (L >= 2 && s < 500) {
        if (d.castNorm.contains(c) || boundaryCheck(d.castNorm, q.norm)) up(500);
        else if (d.directorNorm.contains(c) || boundaryCheck(d.directorNorm, q.norm)) up(480);
        else if (d.genreNorm.contains(c) || boundaryCheck(d.genreNorm, q.norm)) up(450);
        else if (!d.year.isEmpty() && (d.year == c || d.year == q.norm || normalize(d.year) == c)) up(430);
        else if (d.countryNorm.contains(c) || boundaryCheck(d.countryNorm, q.norm)) up(420);
    }
    if (s == 0 && L >= 3) {
        if (d.originalCompact.contains(c) || d.titleCompact.contains(c) || d.persianCompact.contains(c)) s = 120;
        else if (q.words.isEmpty() && d.blob.contains(c)) s = 100;
    }
    return s;
}

struct Plain
{
    QList<MovieDoc> docs;
    QHash<quint32, QList<int>> index;
    QSet<qint64> warmed; // empty: every title

    void add(const MovieDoc &d)
    {
        const int pos = int(docs.size());
        docs.append(d);
        for (const quint32 k : d.keys)
            index[k].append(pos);
    }

    QList<qint64> sorted(QList<std::pair<int, int>> kept, int limit) const
    {
        std::sort(kept.begin(), kept.end(), [this](const auto &a, const auto &b) {
            const double fa = MovieSearchEngine::finalScore(docs.at(a.first), a.second);
            const double fb = MovieSearchEngine::finalScore(docs.at(b.first), b.second);
            return fa != fb ? fa > fb : a.first < b.first;
        });
        QList<qint64> ids;
        for (int i = 0; i < std::min<qsizetype>(limit, kept.size()); ++i)
            ids.append(docs.at(kept.at(i).first).id);
        return ids;
    }

    QList<qint64> searchSync(const QString &query, int limit, SearchContentType type) const
    {
        const QString t = query.trimmed();
        if (t.isEmpty())
            return {};
        const RankedQuery q = RankedQuery::of(t);
        QSet<int> seen;
        QList<std::pair<int, int>> kept;
        auto consider = [&](int pos) {
            if (!docs.at(pos).passes(type))
                return;
            const int s = plainScore(docs.at(pos), q);
            if (s >= 1)
                kept.append({pos, s});
        };
        for (const quint32 k : q.keys) {
            for (const int pos : index.value(k)) {
                if (seen.contains(pos))
                    continue;
                seen.insert(pos);
                consider(pos);
            }
        }
        if (kept.size() < 5 && q.compacted.size() >= 3) {
            for (int pos = 0; pos < docs.size(); ++pos) {
                if (!seen.contains(pos))
                    consider(pos);
            }
        }
        return sorted(kept, limit);
    }

    QList<qint64> searchFast(const QString &query) const
    {
        const QString t = query.trimmed();
        if (t.size() < 2)
            return {};
        const RankedQuery q = RankedQuery::of(t);
        QList<std::pair<int, int>> kept;
        for (int pos = 0; pos < docs.size(); ++pos) {
            if (!warmed.isEmpty() && !warmed.contains(docs.at(pos).id))
                continue;
            const int s = plainScore(docs.at(pos), q);
            if (s >= 1)
                kept.append({pos, s});
        }
        return sorted(kept, 200);
    }
};

QList<qint64> idsOf(const QList<Movie> &titles)
{
    QList<qint64> ids;
    for (const Movie &m : titles)
        ids.append(m.id);
    return ids;
}

// Typing mistakes: a letter dropped, doubled or replaced.
QString typo(const QString &text, QRandomGenerator &rng)
{
    if (text.size() < 3)
        return text;
    QString t = text;
    const int at = int(rng.bounded(quint32(t.size() - 1))) + 1;
    switch (rng.bounded(3)) {
    case 0: t.remove(at, 1); break;
    case 1: t.insert(at, t.at(at)); break;
    default: t[at] = QChar(u'a' + char16_t(rng.bounded(26))); break;
    }
    return t;
}

QJsonObject titleJson(qint64 id, const QString &title, const QString &persian, double rating, const QStringList &cast = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("original_title"), title},
                  {QStringLiteral("persian_title"), persian},
                  {QStringLiteral("year"), 2020},
                  {QStringLiteral("rating"), rating},
                  {QStringLiteral("views_count"), int(id % 5000)}};
    if (!cast.isEmpty())
        o.insert(QStringLiteral("cast"), QJsonArray::fromStringList(cast));
    return o;
}

// Two-unit starts, Persian titles typed part-way, typos and one-letter-off starts that find no
// prefix key (the whole catalogue is read).
QStringList typedForms(const Movie &m, QRandomGenerator &rng)
{
    QStringList out;
    const QString latin = m.originalTitle.value_or(m.title);
    const QString persian = m.persianTitle.value_or(QString());
    out << latin.left(2) << persian.left(2) << persian.left(int(rng.bounded(quint32(std::max<qsizetype>(1, persian.size())))) + 1);
    if (latin.size() >= 4)
        out << QStringLiteral("q") + latin.mid(1).toLower();
    if (persian.size() >= 4) {
        QString t = persian;
        t.remove(int(rng.bounded(quint32(t.size() - 1))) + 1, 1);
        out << t;
    }
    return out;
}

} // namespace

class TestSearchEquivalence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engineMatchesPlainRules()
    {
        devserver::DevServer::Options o;
        o.titles = 3000;
        o.seed = 11;
        DevServerFixture fx(o);
        QVERIFY(fx.isListening());
        const ServerConfig server = ServerConfig::fromEnvironment();
        QList<Movie> titles;
        for (const QJsonObject &json : fx.server().seed().titleRecords(devserver::DevSeed::Order::ById))
            titles.append(Movie::fromJson(json, server));
        QCOMPARE(titles.size(), 3000);

        FakeClock clock;
        clock.setNowUtc(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC));
        MovieSearchEngine engine(&clock, server, {});
        engine.warm(titles);
        Plain plain;
        for (const Movie &m : titles)
            plain.add(MovieDoc::build(m, engine.currentYear()));

        // A few hundred queries: title prefixes as they are typed, Persian titles, typos, cast,
        // years, words, synonyms and nonsense.
        QRandomGenerator rng(7);
        QStringList queries{"b", "ba", "bat", "batman", "بتمن", "spider man", "the", "rocky 2", "saw x", "x-men", "ii",
                            "interstelar", "اینترستلار", "1999", "2021", "qqqq", "zzz", "مرد عنکبوتی", "یخ زده", "كتاب",
                            "anime", "انیمه", "action", "آمریکا", "usa", "مسافران 1400", "هزار و یک شب 3", "a", "ا"};
        for (int i = 0; i < 90; ++i) {
            const Movie &m = titles.at(int(rng.bounded(quint32(titles.size()))));
            const QString t = m.originalTitle.value_or(m.title);
            queries << t.left(int(rng.bounded(quint32(std::max<qsizetype>(1, t.size())))) + 1) << m.persianTitle.value_or(QString())
                    << typo(t.toLower(), rng);
            if (!m.cast.isEmpty())
                queries << m.cast.first().section(' ', -1);
        }
        for (int i = 0; i < 60; ++i)
            queries << typedForms(titles.at(int(rng.bounded(quint32(titles.size())))), rng);
        queries << "the" << "of the" << "اینترستلر" << "گلادیاتر" << "ژژژژ" << "zzzzzzzz" << "جدایی نادر از سیمین";
        // Starts of the fields many titles share (the rule each field gives is read from its own
        // index), folded queries with characters that are no word characters, and more words than
        // the index tells apart one by one.
        for (int i = 0; i < 25; ++i) {
            const Movie &m = titles.at(int(rng.bounded(quint32(titles.size()))));
            queries << m.genre.left(2) << m.genre.left(3) << m.director.left(2) << m.director.section(' ', -1)
                    << m.country.value_or(QString()).left(2) << m.country.value_or(QString());
            if (!m.cast.isEmpty())
                queries << m.cast.first().left(2) << m.cast.first();
        }
        queries << "x-men" << "spider-man" << "mission: impossible" << "o'brien" << "رود-خاموش" << "in" << "us" << "ایر";
        QStringList many;
        for (int i = 0; i < 34; ++i)
            many << titles.at(i).title.section(' ', 0, 0);
        queries << many.join(' ');
        QCOMPARE_GE(queries.size(), 500);
        const QList<SearchContentType> types{SearchContentType::All, SearchContentType::Movies, SearchContentType::Series,
                                             SearchContentType::Anime};
        for (const QString &q : std::as_const(queries)) {
            const SearchContentType type = types.at(int(qHash(q) % 4));
            QCOMPARE(idsOf(engine.searchSync(q, 200, type)), plain.searchSync(q, 200, type));
            // Small limits stop reading once enough titles outrank every one not read yet.
            const int limit = std::array{1, 3, 10}[qHash(q) % 3];
            QCOMPARE(idsOf(engine.searchSync(q, limit)), plain.searchSync(q, limit, SearchContentType::All));
            QCOMPARE(idsOf(engine.searchFast(q)), plain.searchFast(q));
            const RankedQuery rq = RankedQuery::of(q.trimmed().isEmpty() ? QStringLiteral("x") : q.trimmed());
            for (int i = 0; i < 40; ++i) {
                const Movie &m = titles.at(int(rng.bounded(quint32(titles.size()))));
                if (!q.trimmed().isEmpty())
                    QCOMPARE(engine.scoreMovie(m, q), plainScore(*engine.documentOf(m), rq));
            }
        }
    }

    // Titles warmed, downloaded, and warmed thin then replaced by the download; many titles that
    // share a start (the best 200 are found before the rest is read), and one found only by its
    // cast whose outlandish rating still ranks it first.
    void mixedSourcesMatchPlainRules()
    {
        const ServerConfig server = ServerConfig::fromEnvironment();
        QJsonArray downloaded;
        QList<Movie> warmedTitles;
        QList<Movie> thin;
        QRandomGenerator rng(3);
        const QStringList words{"Zorvan", "Quest", "River", "Night", "Harbor", "Silent", "Golden", "Ember"};
        const QStringList faWords{"زوروان", "سفر", "رود", "شب", "بندر", "خاموش", "طلایی", "اخگر"};
        for (qint64 id = 1; id <= 1200; ++id) {
            const int a = int(rng.bounded(quint32(words.size())));
            const int b = int(rng.bounded(quint32(words.size())));
            const QString title = words.at(a) + QLatin1Char(' ') + words.at(b) + QLatin1Char(' ') + QString::number(id);
            const QString persian = faWords.at(a) + QLatin1Char(' ') + faWords.at(b) + QLatin1Char(' ') + QString::number(id);
            QStringList cast;
            if (id == 777)
                cast << QStringLiteral("Zorvan Hale");
            const QJsonObject json = titleJson(id, id == 777 ? QStringLiteral("Plain Title") : title,
                                               id == 777 ? QStringLiteral("عنوان ساده") : persian, id == 777 ? 5000.0 : double(id % 10), cast);
            if (id % 3 == 0) {
                warmedTitles.append(Movie::fromJson(json, server));
            } else {
                downloaded.append(json);
                if (id % 7 == 0) {
                    Movie m;
                    m.id = id;
                    // Some thin copies carry an older title: its words must stop leading to the title.
                    m.title = id % 2 == 0 ? json.value(QStringLiteral("title")).toString() : QStringLiteral("Vesper Dune %1").arg(id);
                    thin.append(m);
                }
            }
        }
        MovieSearchEngine::Sources sources;
        sources.catalogPage = [downloaded](int page, int limit) -> QCoro::Task<QJsonValue> {
            QJsonArray movies;
            for (qsizetype i = qsizetype(page - 1) * limit; i < std::min<qsizetype>(downloaded.size(), qsizetype(page) * limit); ++i)
                movies.append(downloaded.at(i));
            co_return QJsonObject{{QStringLiteral("movies"), movies}, {QStringLiteral("has_more"), qsizetype(page) * limit < downloaded.size()}};
        };
        MovieSearchEngine::Timing timing;
        timing.pageGapMs = 0;
        timing.pageSize = 100;
        // The system clock: the pages follow each other without a test moving time.
        MovieSearchEngine engine(nullptr, server, sources, timing);
        engine.warm(thin);
        engine.warm(warmedTitles);
        engine.ensureCatalog();
        QTRY_VERIFY(engine.state() == MovieSearchEngine::CatalogState::Ready);

        Plain plain;
        for (const Movie &m : engine.allMovies())
            plain.add(MovieDoc::build(m, engine.currentYear()));
        for (const QList<Movie> *list : {&thin, &warmedTitles}) {
            for (const Movie &m : *list)
                plain.warmed.insert(m.id);
        }
        QCOMPARE(plain.docs.size(), 1200);
        QVERIFY(!plain.docs.at(0).fromThinRecord);

        const QStringList queries{"zorvan", "zo", "zorvan quest", "zorvan q", "quest", "زوروان", "زو", "زوروان سفر", "zorvn",
                                  "zorvan hale", "hale", "river night", "ember 12", "golden harbor 3", "رود شب", "2020", "q",
                                  "silent", "sil", "silnet", "nigth harbor", "vesper", "dune", "vesper dune", "vesprr"};
        for (const QString &q : queries) {
            for (const int limit : {200, 10, 1}) {
                QCOMPARE(idsOf(engine.searchSync(q, limit)), plain.searchSync(q, limit, SearchContentType::All));
            }
            QCOMPARE(idsOf(engine.searchFast(q)), plain.searchFast(q));
        }
        // The cast-only match outranks every title match by its rating.
        QCOMPARE(engine.searchSync(QStringLiteral("zorvan"), 1).value(0).id, 777);
    }

    // Titles that may score alike are read best bonus first, and reading stops once enough
    // outrank the rest: with more of them than one slice of reading, a title that can only
    // score lower but carries a bonus larger than every gap between rules must still be read,
    // and so must the titles whose bonus ties with the last one kept.
    void orderedReadingStopsOnlyWhenNothingLeftCanRankHigher_data()
    {
        QTest::addColumn<double>("outlandishRating");
        QTest::newRow("plain ratings") << 7.0;
        QTest::newRow("cast match with an outlandish rating") << 5000.0;
    }
    void orderedReadingStopsOnlyWhenNothingLeftCanRankHigher()
    {
        QFETCH(double, outlandishRating);
        const ServerConfig server = ServerConfig::fromEnvironment();
        QList<Movie> titles;
        // 1,500 titles that all start with "Ember", in runs of equal ratings (ties on the final
        // score), and one found by its cast alone.
        for (qint64 id = 1; id <= 1500; ++id) {
            const QString title = QStringLiteral("Ember %1 Quest").arg(id);
            titles.append(Movie::fromJson(titleJson(id, title, QStringLiteral("اخگر %1").arg(id), double((id / 50) % 10), {}), server));
        }
        titles.append(Movie::fromJson(titleJson(1501, QStringLiteral("Plain Title"), QStringLiteral("عنوان ساده"), outlandishRating,
                                                {QStringLiteral("Ember Hale")}),
                                      server));
        MovieSearchEngine engine(nullptr, server, {});
        engine.warm(titles);
        Plain plain;
        for (const Movie &m : titles)
            plain.add(MovieDoc::build(m, engine.currentYear()));
        for (const QString &q : {QStringLiteral("ember"), QStringLiteral("em"), QStringLiteral("ember quest"),
                                 QStringLiteral("ember hale"), QStringLiteral("quest"), QStringLiteral("اخگر")}) {
            for (const int limit : {200, 10, 1}) {
                QCOMPARE(idsOf(engine.searchSync(q, limit)), plain.searchSync(q, limit, SearchContentType::All));
            }
            QCOMPARE(idsOf(engine.searchFast(q)), plain.searchFast(q));
        }
    }

    // A title found by one field outranks every title found by a field of a lower rule, however
    // many of those there are and whatever their ratings: each field's rule is read from its own
    // index, so a field mistaken for another would let a small limit stop before the better one.
    void fieldRulesRankAcrossFields()
    {
        const ServerConfig server = ServerConfig::fromEnvironment();
        QList<Movie> titles;
        const auto add = [&](qint64 id, double rating, const char *field, const QString &text) {
            QJsonObject o = titleJson(id, QStringLiteral("Plain %1").arg(id), QStringLiteral("ساده %1").arg(id), rating);
            o.insert(QString::fromLatin1(field), field == QByteArrayView("cast") ? QJsonValue(QJsonArray{text}) : QJsonValue(text));
            titles.append(Movie::fromJson(o, server));
        };
        for (qint64 id = 1; id <= 400; ++id)
            add(id, 9.0, "country", QStringLiteral("Zephyria"));
        for (qint64 id = 401; id <= 800; ++id)
            add(id, 9.0, "genre", QStringLiteral("Zephyr"));
        add(801, 0.0, "director", QStringLiteral("Zephyrine Cole"));
        add(802, 0.0, "cast", QStringLiteral("Zephyra Lane"));
        add(803, 0.0, "genre", QStringLiteral("Zephyr"));
        MovieSearchEngine engine(nullptr, server, {});
        engine.warm(titles);
        Plain plain;
        for (const Movie &m : titles)
            plain.add(MovieDoc::build(m, engine.currentYear()));
        for (const QString &q : {QStringLiteral("ze"), QStringLiteral("zeph"), QStringLiteral("zephyr"), QStringLiteral("zephyri")}) {
            for (const int limit : {1, 2, 3, 10, 200}) {
                QCOMPARE(idsOf(engine.searchSync(q, limit)), plain.searchSync(q, limit, SearchContentType::All));
            }
            QCOMPARE(idsOf(engine.searchFast(q)), plain.searchFast(q));
        }
        QCOMPARE(idsOf(engine.searchSync(QStringLiteral("zeph"), 2)), (QList<qint64>{802, 801}));
    }

    // A query word that is no title word counts where the description holds it. Descriptions
    // hold every common pair of letters, so the engine tells by runs of three: a description
    // with all the pairs of the word but not the word must not count, and the one title whose
    // description holds it must still rank first however low its rating.
    void wordsHeldOnlyByTheDescription()
    {
        const ServerConfig server = ServerConfig::fromEnvironment();
        QList<Movie> titles;
        const auto add = [&](qint64 id, double rating, const QString &description) {
            QJsonObject o = titleJson(id, QStringLiteral("Raz %1").arg(id), QStringLiteral("راز %1").arg(id), rating);
            o.insert(QStringLiteral("description"), description);
            titles.append(Movie::fromJson(o, server));
        };
        for (qint64 id = 1; id <= 600; ++id)
            add(id, 9.0, QStringLiteral("نازنین مرادی درباره سفری پر از خطر"));
        add(601, 0.0, QStringLiteral("داستانی نادر درباره سفری پر از خطر"));
        MovieSearchEngine engine(nullptr, server, {});
        engine.warm(titles);
        Plain plain;
        for (const Movie &m : titles)
            plain.add(MovieDoc::build(m, engine.currentYear()));
        for (const QString &q : {QStringLiteral("راز نادر"), QStringLiteral("راز ناد"), QStringLiteral("راز نادر خطر"),
                                 QStringLiteral("راز مرادی"), QStringLiteral("raz نادر")}) {
            for (const int limit : {1, 3, 200}) {
                QCOMPARE(idsOf(engine.searchSync(q, limit)), plain.searchSync(q, limit, SearchContentType::All));
            }
            QCOMPARE(idsOf(engine.searchFast(q)), plain.searchFast(q));
        }
        QCOMPARE(engine.searchSync(QStringLiteral("راز نادر"), 1).value(0).id, 601);
    }
};

QTEST_GUILESS_MAIN(TestSearchEquivalence)
#include "test_search_equivalence.moc"
