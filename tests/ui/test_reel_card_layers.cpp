// What a reel card draws under its video: a window without a GPU shades every layer of the card
// at each video frame, hidden or not, so a layer the video covers whole must not be drawn.
// The reels feed against the dev server, signed in as the demo user, players over fake engines.
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/presentation/reels_screen_state.h"
#include "presentation/shell/screen_context.h"
#include "fake_media_engine.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace nivra::test;

class TestReelCardLayers : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<ScreenContextScope> scope;
    QList<QPointer<FakeMediaEngine>> m_engines;
    bool m_holdOpens = false;

    static ReelsScreenState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("reelsState").value<ReelsScreenState *>();
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        ScreenContext ctx = ScreenContext::of(app->state());
        m_engines.clear();
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 12000;
            e->holdOpens = m_holdOpens;
            m_engines.append(e);
            return e;
        };
        scope = std::make_unique<ScreenContextScope>(ctx);
    }
    void cleanup()
    {
        scope.reset();
        app.reset();
    }

    // The cover shows until the card's player can show the reel; then the video covers the
    // card whole and the cover is not drawn: the playing reel, and the next one opened ahead
    // (paused on its first frame). A reel whose player is still opening keeps its cover.
    void coverOnlyWithoutVideo_data()
    {
        QTest::addColumn<bool>("holdOpens");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("coverShown");
        QTest::newRow("playing") << false << 0 << false;
        QTest::newRow("opened ahead") << false << 1 << false;
        QTest::newRow("still opening") << true << 0 << true;
    }
    void coverOnlyWithoutVideo()
    {
        QFETCH(bool, holdOpens);
        QFETCH(int, page);
        QFETCH(bool, coverShown);
        m_holdOpens = holdOpens;
        QmlScreen screen(QStringLiteral("ReelsScreen"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        ReelsScreenState *s = stateOf(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading() && s->count() > 1, 20000);
        auto *card = find<QQuickItem>(screen.root(), QStringLiteral("reelCard%1").arg(page));
        QVERIFY(card);
        auto *cover = find<QQuickItem>(card, QStringLiteral("reelCover"));
        auto *video = find<QQuickItem>(card, QStringLiteral("reelVideo"));
        QVERIFY(cover && video);
        if (holdOpens) {
            // The player is made and opening, its engine given to the card's video.
            QTRY_VERIFY_WITH_TIMEOUT(s->controllerAt(page) && !m_engines.isEmpty() && m_engines.constFirst() && !m_engines.constFirst()->calls().filter(QStringLiteral("open ")).isEmpty(), 20000);
            QVERIFY(!s->controllerAt(page)->isUsable());
            QVERIFY(cover->isVisible());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(s->controllerAt(page) && s->controllerAt(page)->isUsable(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(video->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cover->isVisible(), coverShown, 10000);
        // The video lies above the cover's place: nothing the user sees changed.
        QVERIFY(video->z() > cover->z());
    }

    // The field of pictograms behind the feed has a hole where the playing card's video covers
    // it (under OpenGL the pictograms there are then left out, or cut at its side); none while
    // the reel still opens and its cover's rounded corners let the field show.
    void fieldHoleUnderThePlayingCard_data()
    {
        QTest::addColumn<bool>("holdOpens");
        QTest::newRow("playing") << false;
        QTest::newRow("still opening") << true;
    }
    void fieldHoleUnderThePlayingCard()
    {
        QFETCH(bool, holdOpens);
        m_holdOpens = holdOpens;
        QmlScreen screen(QStringLiteral("ReelsScreen"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        ReelsScreenState *s = stateOf(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading() && s->count() > 1, 20000);
        auto *card = find<QQuickItem>(screen.root(), QStringLiteral("reelCard0"));
        auto *field = find<QQuickItem>(screen.root(), QStringLiteral("reelsAmbient"));
        QVERIFY(card && field);
        const auto hole = [field] { return field->property("hole").toRectF(); };
        if (holdOpens) {
            QTRY_VERIFY_WITH_TIMEOUT(s->controllerAt(0) && !m_engines.isEmpty() && m_engines.constFirst() && !m_engines.constFirst()->calls().filter(QStringLiteral("open ")).isEmpty(), 20000);
            QVERIFY(!s->controllerAt(0)->isUsable());
            QVERIFY(hole().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(s->controllerAt(0) && s->controllerAt(0)->isUsable(), 20000);
        const QRectF cardArea = card->mapRectToItem(field, QRectF(0, 0, card->width(), card->height()));
        QVERIFY(cardArea.width() > 300 && cardArea.height() > 600);
        QTRY_COMPARE_WITH_TIMEOUT(hole(), cardArea, 10000);
    }
};

QTEST_MAIN(TestReelCardLayers)
#include "test_reel_card_layers.moc"
