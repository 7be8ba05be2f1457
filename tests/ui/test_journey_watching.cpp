// Journey: watching. Signed in through the forms, the home tab leads to a series' page, its
// episode list, the first episode's link picker and the player over real libmpv: the picture
// shows, the right arrow seeks ten seconds on, the subtitles are turned on in their sheet and
// show a cue, Escape leaves the player, and back on the home tab the continue-watching row
// holds the episode at the position it was left at.
#include "journey_support.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneyWatching : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QString why;
        m_fx = journeyServer(&why);
        if (!m_fx)
            QSKIP(qPrintable(why));
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void watchAnEpisodeAndFindItInContinueWatching()
    {
        Shots shots(QStringLiteral("2-watching"));
        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        shots.take(w, QStringLiteral("home"));

        const QString seriesName = openBestSeriesEpisodes(w, shots);
        QVERIFY(!seriesName.isEmpty());
        QVERIFY(pickFirstLink(w, shots, 0, false));

        // The player draws the episode: a picture that is not black. The demo account may
        // have watched it before: the player then asks first, and the journey starts it over.
        QObject *state = waitPlaying(w, shots);
        QVERIFY(state);
        shots.take(w, QStringLiteral("player-plays"));

        // The right arrow seeks ten seconds on.
        const qint64 before = playerSession(state)->property("position").toLongLong();
        QTest::keyClick(w, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(playerSession(state)->property("position").toLongLong() >= before + 9000, 10000);
        // The key showed the controls, but on a slow machine the seek can outlast them: shown
        // again, as a tap on the picture would.
        QMetaObject::invokeMethod(playerControls(state), "showControls");
        QQuickItem *positionText = waitShown(w, QStringLiteral("playerPositionText"));
        QVERIFY(positionText);
        shots.take(w, QStringLiteral("player-after-seek"));

        // Subtitles on, from the sheet behind the subtitle button.
        QQuickItem *video = waitShown(w, QStringLiteral("playerVideoGestures"));
        QVERIFY(video);
        hover(w, video);
        QQuickItem *subtitleButton = waitShown(w, QStringLiteral("playerSubtitleButton"));
        QVERIFY(subtitleButton);
        click(w, subtitleButton);
        QQuickItem *toggle = waitShown(w, QStringLiteral("subtitleEnabledToggle"));
        QVERIFY(toggle);
        // Whatever it stood at: off, then on; the sheet stays open for both taps.
        if (toggle->property("checked").toBool()) {
            click(w, toggle);
            QTRY_VERIFY(!toggle->property("checked").toBool());
            QVERIFY(shown(w->contentItem(), QStringLiteral("subtitleSheetPanel")));
        }
        click(w, toggle);
        QTRY_VERIFY(toggle->property("checked").toBool());
        QVERIFY(shown(w->contentItem(), QStringLiteral("subtitleSheetPanel")));
        shots.take(w, QStringLiteral("subtitle-sheet"));
        QTest::keyClick(w, Qt::Key_Escape); // closes the sheet, not the player
        QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("subtitleSheetPanel")));
        QVERIFY(shown(w->contentItem(), QStringLiteral("playerScreen")));
        QQuickItem *cue = waitShown(w, QStringLiteral("subtitleLine"), 30000);
        QVERIFY(cue);
        QVERIFY(!textOf(cue).isEmpty());
        // The file's cues are in italics: the tags are not shown as text.
        QVERIFY2(!textOf(cue).contains(QLatin1String("<i>")) && !textOf(cue).contains(QLatin1String("</i>")), qPrintable(textOf(cue)));
        shots.take(w, QStringLiteral("subtitle-shows"));
        const qint64 leftAt = playerSession(state)->property("position").toLongLong();

        // Escape leaves the player for the page it was opened from.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("playerScreen")));
        QVERIFY(waitShown(w, QStringLiteral("watchScreen")));
        shots.take(w, QStringLiteral("back-from-player"));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitShown(w, QStringLiteral("movieDetailsPage")));
        shots.take(w, QStringLiteral("title-page"));
        QTest::keyClick(w, Qt::Key_Escape);

        // Home: continue watching starts with the episode, at the position it was left at.
        QQuickItem *scroll = waitShown(w, QStringLiteral("home_scroll"));
        QVERIFY(scroll);
        QVERIFY(scrollUntilShown(w, scroll, scroll, QStringLiteral("cwCard0")));
        QQuickItem *first = waitShown(w, QStringLiteral("cwCard0"), kStepTimeoutMs, scroll);
        QVERIFY(first);
        QTRY_COMPARE(first->property("episodeLabel").toString(), QStringLiteral("ف 1 · ق 1"));
        QVERIFY2(seriesName.split(QLatin1Char('\n')).contains(first->property("title").toString()),
                 qPrintable(first->property("title").toString() + QStringLiteral(" / ") + seriesName));
        const double expected = double(leftAt) / (600.0 * 1000.0);
        QVERIFY2(qAbs(first->property("progress").toDouble() - expected) < 0.02,
                 qPrintable(QStringLiteral("progress %1, left at %2 ms").arg(first->property("progress").toDouble()).arg(leftAt)));
        shots.take(w, QStringLiteral("home-continue-watching"));
    }
};

QTEST_MAIN(TestJourneyWatching)
#include "test_journey_watching.moc"
