// Journey: search. Signed in through the forms, the search tab takes a Persian spelling of a
// Latin title ("بتمن" for "The Batman") key by key; the title is among the first results, and
// a click on it opens its page.
#include "journey_support.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneySearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        devserver::DevServer::Options options;
        // Catalogues above 120 titles carry the titles a search has to get right.
        options.titles = 200;
        m_fx = std::make_unique<DevServerFixture>(options);
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void typeAPersianSpellingAndOpenTheTitle()
    {
        Shots shots(QStringLiteral("4-search"));
        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));

        // The search tab, from the top bar (the floating button on a narrow window).
        QQuickItem *tab = nullptr;
        QTRY_VERIFY((tab = shown(w->contentItem(), QStringLiteral("topNavItem4")))
                    || (tab = shown(w->contentItem(), QStringLiteral("searchFab"))));
        click(w, tab);
        QQuickItem *field = waitShown(w, QStringLiteral("searchField"));
        QVERIFY(field);
        shots.take(w, QStringLiteral("search-tab"));

        // Key by key, each key seen in the field before the next: the first results come in
        // while the word is still being typed, and the field keeps the keyboard.
        const QString query = QStringLiteral("بتمن");
        QVERIFY(typeInto(w, field, query.left(1)));
        for (int i = 1; i <= query.size(); ++i) {
            QTRY_COMPARE(textOf(field), query.left(i));
            QVERIFY(field->hasActiveFocus());
            if (i < query.size())
                type(w, query.mid(i, 1));
        }

        // "The Batman" among the first four results.
        QQuickItem *batman = nullptr;
        const auto findIt = [&] {
            for (int i = 0; i < 4; ++i) {
                QQuickItem *card = shown(w->contentItem(), QStringLiteral("searchResult%1").arg(i));
                if (card && card->property("title").toString() == QLatin1String("The Batman")) {
                    batman = card;
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(findIt(), kStepTimeoutMs);
        shots.take(w, QStringLiteral("results"));

        click(w, batman);
        QQuickItem *name = waitShown(w, QStringLiteral("titleName"));
        QVERIFY(name);
        QTRY_VERIFY(textOf(name).contains(QLatin1String("Batman")) || textOf(name) == QStringLiteral("بتمن"));
        QVERIFY(waitShown(w, QStringLiteral("watchButton")));
        shots.take(w, QStringLiteral("title-page"));
    }
};

QTEST_MAIN(TestJourneySearch)
#include "test_journey_search.moc"
