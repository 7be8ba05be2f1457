// The two ten-second jumps of the player's centre row drawn as one pair: the same circular arrow
// (mirrored for the jump back) with the same "۱۰" inside, each button holding its own label.
// Writes the centre row's picture to shots/newcomer/.
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "presentation/theme/app_theme.h"
#include "fake_media_engine.h"
#include "services_rig.h"
#include "ui_test_support.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

using namespace nivra::test;

namespace {

class Rig : public ServicesRig
{
public:
    Rig()
        : ServicesRig(QStringLiteral("http://127.0.0.1:9"), std::nullopt)
    {
    }

    ScreenContext context()
    {
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.navigationObject = &nav;
        ctx.keepAwake = &lock;
        ctx.currentUserId = [] { return std::optional<qint64>(); };
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 600000;
            engine = e;
            return e;
        };
        return ctx;
    }

    // Runs the clock until `cond` holds (the player opens on its timers).
    template<typename F>
    bool until(F cond)
    {
        for (int i = 0; i < 200 && !cond(); ++i) {
            clock.advance(50);
            QCoreApplication::processEvents();
        }
        return cond();
    }

    NavigationProvider nav;
    NullKeepAwake lock;
    QPointer<FakeMediaEngine> engine;
};

// The visible text items below `item` that are not icon glyphs, by their text.
QStringList labelsIn(QQuickItem *item)
{
    QStringList out;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible())
            continue;
        const QString family = child->property("font").value<QFont>().family();
        const bool glyph = family == AppTheme::iconsRegularFamily() || family == AppTheme::iconsSolidFamily();
        if (child->inherits("QQuickText") && !glyph)
            out << child->property("text").toString();
        out << labelsIn(child);
    }
    return out;
}

} // namespace

class TestPlayerSeekButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
    }

    void bothJumpsShowTheirTenSeconds()
    {
        Rig rig;
        ScreenContextScope scope(rig.context());
        Movie movie;
        movie.id = 40;
        movie.title = QStringLiteral("عنوان");
        movie.videoUrl = QStringLiteral("https://cdn.example.com/v/title.mp4");
        const QVariantMap argument{{QStringLiteral("movie"), QVariant::fromValue(movie)}, {QStringLiteral("user_selected_link"), true}};
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), argument}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        QVERIFY(rig.until([&] { return rig.engine && rig.engine->isPlaying(); }));

        QQuickItem *rewind = screen.find(QStringLiteral("playerRewind10"));
        QQuickItem *forward = screen.find(QStringLiteral("playerForward10"));
        QVERIFY(rewind && forward);
        QTRY_VERIFY(rewind->isVisible() && forward->isVisible());
        const QStringList rewindLabels = labelsIn(rewind);
        const QStringList forwardLabels = labelsIn(forward);
        QCOMPARE(rewindLabels, QStringList{QStringLiteral("۱۰")});
        QCOMPARE(forwardLabels, rewindLabels);

        // One arrow, the jump back's mirrored; the two buttons the same size.
        QCOMPARE(rewind->property("glyphName").toString(), forward->property("glyphName").toString());
        QVERIFY(rewind->property("glyphMirrored").toBool());
        QVERIFY(!forward->property("glyphMirrored").toBool());
        QCOMPARE(rewind->size(), forward->size());

        // The jump back sits on the left of play, the jump forward on its right.
        QQuickItem *play = screen.find(QStringLiteral("playerPlayButton"));
        QVERIFY(play);
        QVERIFY(rewind->mapToScene(QPointF()).x() < play->mapToScene(QPointF()).x());
        QVERIFY(forward->mapToScene(QPointF()).x() > play->mapToScene(QPointF()).x());

        QQuickItem *row = screen.find(QStringLiteral("playerCentreRow"));
        QVERIFY(row);
        const QImage frame = screen.grab();
        const QRectF area = row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).adjusted(-20, -20, 20, 20);
        QVERIFY(frame.copy(area.toRect()).save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/newcomer"), QStringLiteral("player-seek-buttons"))));
    }
};

QTEST_MAIN(TestPlayerSeekButtons)
#include "test_player_seek_buttons.moc"
