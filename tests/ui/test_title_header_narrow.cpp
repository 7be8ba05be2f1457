// The stacked header of the title page (below the desktop form's 800 px): at every narrow width
// the header is as tall as what it stacks, so the summary's last line stays above the watch
// and download buttons, and the summary item is as tall as the lines it draws (their line
// height included). Writes the page at 420 px to shots/newcomer/.
#include "presentation/kit/shadow_text.h"
#include "title_rig.h"
#include "ui_test_support.h"

#include "features/title/presentation/title_page_state.h"

#include <QQuickItem>
#include <QTest>

using namespace nivra::test;

class TestTitleHeaderNarrow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DefaultTitleRig> titles;
    qint64 m_longSummary = 0;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        titles = std::make_unique<DefaultTitleRig>();
        QVERIFY(titles->ready());
        devserver::DevSeed::Title t;
        t.title = QStringLiteral("The Long Evening");
        t.year = 2021;
        t.genres = {QStringLiteral("Drama"), QStringLiteral("Adventure"), QStringLiteral("Mystery")};
        t.record = QJsonObject{
            {QStringLiteral("description"),
             QStringLiteral("شبی طولانی در شهری کوچک، جایی که هر خانه رازی دارد و هر راز آدم‌ها را به هم نزدیک‌تر "
                            "یا از هم دورتر می‌کند؛ داستانی درباره دوستی، ترس و امید که تا سپیده‌دم ادامه پیدا می‌کند "
                            "و هیچ‌کس همان آدم اول شب باقی نمی‌ماند.")},
            {QStringLiteral("poster_url"), QStringLiteral("/images/poster/3.jpg")},
            {QStringLiteral("backdrop_url"), QStringLiteral("/images/backdrop/3.jpg")},
            {QStringLiteral("duration"), 104}};
        m_longSummary = titles->fx.server().seed().addTitle(t);
        QVERIFY(m_longSummary > 0);
    }
    void cleanupTestCase()
    {
        titles.reset();
    }

    void summaryStaysAboveTheButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("longSummary");
        for (const int w : {360, 390, 420, 480, 560, 640, 720, 799}) {
            QTest::addRow("%d px, short summary", w) << w << false;
            QTest::addRow("%d px, long summary", w) << w << true;
        }
    }
    void summaryStaysAboveTheButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, longSummary);
        const qint64 id = longSummary ? m_longSummary : qint64(devserver::DevSeed::LatinMovie);
        QmlScreen screen(QStringLiteral("MovieDetailsPage"), {{QStringLiteral("movie"), QVariant::fromValue(titles->details(id))}},
                         QSize(width, 900));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *state = screen.root()->property("pageState").value<TitlePageState *>();
        QVERIFY(state);
        QTRY_VERIFY(!state->loadingDetails());

        auto *summary = screen.find<ShadowText>(QStringLiteral("titleStackedSummary"));
        QQuickItem *header = screen.find(QStringLiteral("titleHeader"));
        QQuickItem *watch = screen.find(QStringLiteral("watchButton"));
        QQuickItem *download = screen.find(QStringLiteral("downloadButton"));
        QVERIFY(summary && header && watch && download);
        QTRY_VERIFY(summary->isVisible() && summary->lineCount() >= 1);
        // Narrow, the long summary fills the four lines the header gives it.
        if (longSummary && width <= 420)
            QTRY_COMPARE(summary->lineCount(), 4);

        const auto bottomOf = [](QQuickItem *item) { return item->mapToScene(QPointF(0, item->height())).y(); };
        const auto topOf = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); };
        // The item holds every line it draws (the glyph box reaches 3 px past the lines).
        QTRY_VERIFY2(summary->textRect().bottom() - 3 <= summary->height() + 0.5,
                     qPrintable(QStringLiteral("drawn to %1, item %2").arg(summary->textRect().bottom()).arg(summary->height())));
        QTRY_VERIFY2(bottomOf(summary) <= std::min(topOf(watch), topOf(download)),
                     qPrintable(QStringLiteral("summary to %1, buttons from %2").arg(bottomOf(summary)).arg(topOf(watch))));
        QVERIFY(bottomOf(summary) <= bottomOf(header) + 0.5);
        // The header never gets shorter than its design height.
        QVERIFY(header->height() >= width * 1.3 - 0.5);

        if (width == 420 && !longSummary) {
            QTRY_VERIFY(imagesSettled(screen.root()));
            QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/newcomer"), QStringLiteral("title-header-420"))));
        }
    }
};

QTEST_MAIN(TestTitleHeaderNarrow)
#include "test_title_header_narrow.moc"
