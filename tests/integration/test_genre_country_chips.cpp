// The genre and country chips against the dev server: the genre load's three pages, the
// country scans that append new countries after the fixed ones, and the end of the scans.
#include "data/api/api_service.h"
#include "features/home/domain/genre_country_chips.h"
#include "test_support.h"

#include <QTest>

using nivra::test::DevServerFixture;

namespace {

// Drives the chips over HTTP and then reads the dev server's request log to see which catalogue
// pages were fetched. init() gives each test, and each data row, its own server with an empty log,
// and options() points an ApiService at it. The two helpers reduce the log and the chip lists to
// plain lists that can be compared. A scan continues from the page where the genre load stopped,
// so loadGenres() runs before loadMoreCountries() here.
QList<int> pagesAsked(const devserver::DevServer &server)
{
    QList<int> pages;
    for (const devserver::LoggedRequest &request : server.requestLog()) {
        if (request.action != QLatin1String("get_movies_paginated"))
            continue;
        for (const auto &[name, value] : request.query) {
            if (name == QLatin1String("page"))
                pages.append(value.toInt());
        }
    }
    // Sorting makes the comparison independent of the order in which the requests reached the
    // server.
    std::sort(pages.begin(), pages.end());
    return pages;
}

QStringList labels(const QList<ChipItem> &chips)
{
    QStringList out;
    for (const ChipItem &chip : chips)
        out.append(chip.label);
    return out;
}

} // namespace

class TestGenreCountryChips : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DevServerFixture> m_fx;

    // Needs the fixture that init() creates, because the origin is read from it.
    ApiService::Options options() const
    {
        return ApiService::Options{ServerConfig(m_fx->origin(), QStringLiteral("nivra")), nullptr, {}};
    }

private Q_SLOTS:
    void init()
    {
        devserver::DevServer::Options o;
        // 400 titles fill 13 pages of 30 (390) and leave 10 for page 14. That splits into pages 1
        // to 3 for the genres, 4 to 13 for the first scan and 14 for the second.
        o.titles = 400; // fourteen pages of 30
        m_fx = std::make_unique<DevServerFixture>(o);
        QVERIFY(m_fx->isListening());
    }
    void cleanup() { m_fx.reset(); }

    void genresFromTheFirstThreePages()
    {
        ApiService api(options());
        GenreCountryChips chips(&api);
        QCOMPARE(chips.countries(), GenreCountryChips::fixedCountries());
        nivra::test::await(chips.loadGenres());
        QVERIFY(chips.loaded());
        QVERIFY(!chips.loading());
        QCOMPARE(chips.lastPage(), 3);
        QCOMPARE(pagesAsked(m_fx->server()), (QList<int>{1, 2, 3}));
        QVERIFY(!chips.genres().isEmpty());
        // Persian names, each once.
        const QStringList names = labels(chips.genres());
        // A set drops duplicates, so equal sizes mean that no name came twice.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // Looks at the first character: U+0600 starts the Arabic block, which holds the Persian
        // letters, so a Latin name fails.
        for (const QString &name : names)
            QVERIFY2(name.front().unicode() >= 0x0600, qPrintable(name));
        // Loaded once: a second load asks nothing.
        nivra::test::await(chips.loadGenres());
        QCOMPARE(pagesAsked(m_fx->server()).size(), 3);
    }

    // The first scan reads pages 4 to 13 and appends the countries the fixed 18 lack; the second
    // finds one page only and ends the scans. Titles whose details were already held count too.
    void moreCountries_data()
    {
        QTest::addColumn<bool>("detailsHeld");
        QTest::newRow("fetched by the scan") << false;
        QTest::newRow("already held") << true;
    }
    void moreCountries()
    {
        QFETCH(bool, detailsHeld);
        ApiService api(options());
        GenreCountryChips chips(&api);
        nivra::test::await(chips.loadGenres());
        // Fetches the scan's ten pages and their details beforehand through the same ApiService,
        // so the scan meets titles whose details that service already has. The countries must come
        // out under the same checks as in the other row.
        if (detailsHeld) {
            QList<qint64> ids;
            for (int page = 4; page <= 13; ++page) {
                for (const Movie &m : nivra::test::await(api.getMoviesPaginated(QStringLiteral("all"), 30, page)).movies)
                    ids.append(m.id);
            }
            nivra::test::await(api.getMovieDetailsBatch(ids, 24));
        }
        nivra::test::await(chips.loadMoreCountries());
        QVERIFY(!chips.loadingMore());
        // The genre load ended at page 3, and ten more pages give 13.
        QCOMPARE(chips.lastPage(), 13);
        QVERIFY(!chips.exhausted());
        const QStringList after = labels(chips.countries());
        // New countries go after the fixed ones, whose order must not change.
        QCOMPARE(after.mid(0, 18), labels(GenreCountryChips::fixedCountries()));
        QVERIFY2(after.size() > 18, qPrintable(after.join(QLatin1Char(' '))));
        // Which of the three turn up is left open; a label outside this list fails.
        for (const QString &newOne : after.mid(18))
            QVERIFY2((QStringList{QStringLiteral("برزیل"), QStringLiteral("دانمارک"), QStringLiteral("نروژ")}.contains(newOne)),
                     qPrintable(newOne));
        QCOMPARE(QSet<QString>(after.begin(), after.end()).size(), after.size());

        nivra::test::await(chips.loadMoreCountries());
        QCOMPARE(chips.lastPage(), 14);
        QVERIFY(chips.exhausted());
        // The log also holds the pages this test fetched itself in the second row, so the count is
        // compared before and after instead of with a fixed number.
        const int asked = int(pagesAsked(m_fx->server()).size());
        nivra::test::await(chips.loadMoreCountries());
        QCOMPARE(int(pagesAsked(m_fx->server()).size()), asked);
    }

    // The function is static, so no load is needed. The three keys are what the receiver of the
    // argument looks up, and renaming one fails here.
    void filterArgument()
    {
        const ChipItem chip{QStringLiteral("ژاپن"), QStringLiteral("ژاپن")};
        const QVariantMap argument = GenreCountryChips::filterArgument(QStringLiteral("country"), chip);
        QCOMPARE(argument.value(QStringLiteral("filterType")).toString(), QStringLiteral("country"));
        QCOMPARE(argument.value(QStringLiteral("filterValue")).toString(), QStringLiteral("ژاپن"));
        QCOMPARE(argument.value(QStringLiteral("persianLabel")).toString(), QStringLiteral("ژاپن"));
    }
};

QTEST_GUILESS_MAIN(TestGenreCountryChips)
#include "test_genre_country_chips.moc"
